#!/usr/bin/env bash
# Builds the packet framing fuzzer with clang in build-fuzz-postrel and runs it
# for a bounded time: fuzz/run-postrel.sh [SECONDS] [extra libFuzzer options...]
# Findings land in build-fuzz-postrel/fuzz-postrel/artifacts; each one becomes a
# row of the framing tests. The generous -timeout keeps a starved niced run on a
# busy machine from reporting false hangs.
set -euo pipefail
seconds=${1:-60}
shift || true
root=$(cd "$(dirname "$0")/.." && pwd)
build=${ORVANE_FUZZ_BUILD:-$root/build-fuzz-postrel}
work=$build/fuzz-postrel

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DORVANE_FUZZ=ON -DORVANE_TESTS=OFF >/dev/null
cmake --build "$build" --target fuzz_postrel -j2

mkdir -p "$work/corpus" "$work/artifacts" "$work/seeds"
printf '\x00a=1;GetValue;Value=Speed\r\n\r\nSetValue;Speed=3\n' >"$work/seeds/order"
printf '\x10destination=127.0.0.1:8700:Get,a=b\nGetVersion;Checksum=06\n' >"$work/seeds/routing"
printf '\x25\xc3\xa9\xff\x00\n0123456789012345678901234567890123456789\nok\n' >"$work/seeds/limits"
cd "$work"
status=0
nice -n 19 "$build/bin/fuzz_postrel" \
  -max_total_time="$seconds" -timeout=60 -rss_limit_mb=2048 -max_len=200000 \
  -dict="$root/fuzz/postrel/packet.dict" -artifact_prefix="$work/artifacts/" \
  "$@" "$work/corpus" "$work/seeds" || status=$?
echo "fuzz_postrel: $(ls "$work/corpus" | wc -l) corpus entries, $(ls "$work/artifacts" | wc -l) findings in $work/artifacts"
exit $status
