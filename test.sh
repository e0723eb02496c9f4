#!/usr/bin/env bash
# Installs what is missing, builds the sanitizer build in build-asan/ and runs every test.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/deps.sh
orvane_install_deps

cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DORVANE_SANITIZE=ON -DORVANE_WERROR=ON -DORVANE_TESTS=ON -DORVANE_BENCH=OFF >/dev/null
cmake --build build-asan -j"$(nproc)"
cd build-asan
ctest --output-on-failure -j"$(nproc)" "$@"
