#!/usr/bin/env bash
# Builds the bag reader's fuzzer with clang in build-fuzz and runs it for a
# bounded time: fuzz/run-arborix.sh [SECONDS] [extra libFuzzer options...]
# Findings land in build-fuzz/fuzz-arborix/artifacts; each one becomes a test row.
set -euo pipefail
seconds=${1:-60}
shift || true
root=$(cd "$(dirname "$0")/.." && pwd)
build=${ORVANE_FUZZ_BUILD:-$root/build-fuzz}
work=$build/fuzz-arborix

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DORVANE_FUZZ=ON -DORVANE_TESTS=OFF >/dev/null
cmake --build "$build" --target fuzz_arborix -j2

mkdir -p "$work/corpus" "$work/artifacts"
cd "$work"
status=0
nice -n 19 "$build/bin/fuzz_arborix" \
  -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=65536 \
  -dict="$root/fuzz/arborix/arx.dict" -artifact_prefix="$work/artifacts/" \
  "$@" "$work/corpus" "$root/tests/components/arborix/fixtures" || status=$?
echo "fuzz_arborix: $(ls "$work/corpus" | wc -l) corpus entries, $(ls "$work/artifacts" | wc -l) findings in $work/artifacts"
exit $status
