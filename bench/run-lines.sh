#!/usr/bin/env bash
# Builds bench_visible_lines here and from an older commit (default: main), and
# runs both in turn on one private X server tall enough for 500 lines, printing
# their figures side by side. The older tree gets this tree's benchmark source,
# so both measure the same way.
# Usage: bench/run-lines.sh [commit] [seconds per run] [rounds]
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/deps.sh
orvane_install_deps xvfb xauth
previous=${1:-main}
export CCACHE_NOHASHDIR=true
configure() {
  CCACHE_BASEDIR="$1" cmake -S "$1" -B "$1/build-bench" -G Ninja -DCMAKE_CXX_COMPILER_LAUNCHER=ccache \
    -DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_BUILD_TYPE=Release -DORVANE_TESTS=OFF -DORVANE_BENCH=ON >/dev/null
  CCACHE_BASEDIR="$1" cmake --build "$1/build-bench" -j"${ORVANE_BENCH_JOBS:-$(nproc)}" --target bench_visible_lines
}
configure "$PWD"
old=$(mktemp -d)
trap 'rm -rf "$old"' EXIT
git archive "$previous" | tar -x -C "$old"
cp bench/lines/VisibleLinesBench.cpp bench/lines/CMakeLists.txt "$old/bench/lines/"
cp bench/support/FrameProbes.h "$old/bench/support/"
configure "$old"
exec xvfb-run -a -s "-screen 0 800x17000x24" build-bench/bench/bench_visible_lines \
  --previous "$old/build-bench/bench/bench_visible_lines" "${2:-3}" "${3:-3}"
