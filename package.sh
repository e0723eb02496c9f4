#!/usr/bin/env bash
# Installs what is missing, builds the optimised program for /usr in build-deb/ and
# packs it into build-deb/orvane_<version>_<arch>.deb:
#   ./package.sh && sudo apt install ./build-deb/orvane_*.deb
# CMAKE_BUILD_PARALLEL_LEVEL, when set, bounds the build's jobs (the packaging test
# runs this beside other builds).
set -euo pipefail
cd "$(dirname "$0")"
source scripts/deps.sh
orvane_install_deps
# ccache keys on paths relative to the tree, so the objects of ./run.sh's build are reused.
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=true

cmake -S . -B build-deb -G Ninja -DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache \
  -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr -DORVANE_TESTS=OFF >/dev/null
cmake --build build-deb -j"${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"
cd build-deb
cpack -G DEB
ls "$PWD"/orvane_*.deb
