#!/usr/bin/env bash
# Builds the Release benchmarks and runs bench_e2e beside redis, then
# bench_responsive on a private X server. Installs redis-server and redis-tools
# (redis-benchmark), xvfb and xauth when missing; run.sh and test.sh do not need
# them. Pass ORVANE_BENCH_PREVIOUS=/path/to/an/older/orvane to measure another
# build beside this one, ORVANE_BENCH_MEMORY_PACKETS to shorten the memory run.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/deps.sh
orvane_install_deps redis-server redis-tools xvfb xauth
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=true
cmake -S . -B build-bench -G Ninja -DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache \
  -DCMAKE_BUILD_TYPE=Release -DORVANE_TESTS=OFF -DORVANE_BENCH=ON >/dev/null
cmake --build build-bench -j"$(nproc)" --target bench_e2e bench_responsive
# The packaged redis starts its own service; the benchmark runs a private one on a free loopback port.
build-bench/bench/bench_e2e "$@"
# The window's lateness under the same floods, on a real X server of its own.
exec xvfb-run -a -s "-screen 0 1280x2400x24" build-bench/bench/bench_responsive
