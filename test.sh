#!/usr/bin/env bash
# Installs what is missing, checks the layout of the sources, builds the sanitizer
# build in build-asan/ and runs every test.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/deps.sh
orvane_install_deps
# The layout check comes first: it takes a second and names the files to fix.
scripts/format.sh --check
# ccache keys on paths relative to the tree, so another clone reuses the objects.
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=true

cmake -S . -B build-asan -G Ninja -DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_BUILD_TYPE=Debug \
  -DORVANE_SANITIZE=ON -DORVANE_WERROR=ON -DORVANE_TESTS=ON -DORVANE_BENCH=OFF >/dev/null
cmake --build build-asan -j"$(nproc)"
cd build-asan
# Qt and the font libraries keep caches to the end of the run; leak reports of
# those would drown real faults, which the address checks still catch.
export ASAN_OPTIONS="detect_leaks=0:abort_on_error=0:detect_stack_use_after_return=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
ctest --output-on-failure -j"$(nproc)" "$@"

# Once more as a German desktop in another time zone: a test that leans on the
# machine's locale or clock fails here. Qt reads the locale from the variables,
# with or without the system's locale files. The package is the same either way.
echo "Again under LANG=de_DE.UTF-8, TZ=Europe/Berlin:"
env -u LC_ALL -u LC_NUMERIC -u LC_TIME -u LC_MONETARY -u LC_MESSAGES -u LANGUAGE \
  LANG=de_DE.UTF-8 TZ=Europe/Berlin \
  ctest --output-on-failure -j"$(nproc)" -E '^Packaging\.DebianPackage' "$@"
