#!/usr/bin/env bash
# Context switches of an idle panel, all its threads, over 5 s: offscreen, the
# window shown, a listener on a free port, with its log file off and on.
# Usage: bench/idle-wakeups.sh [ORVANE [PREVIOUS_ORVANE]]; three runs each, in turn.
set -euo pipefail
cd "$(dirname "$0")/.."
this=${1:-build-bench/bin/orvane}
previous=${2:-}
switches() {
  local n=0 f
  for f in /proc/"$1"/task/*/status; do
    n=$((n + $(awk '/^voluntary_ctxt_switches|^nonvoluntary_ctxt_switches/ {s += $2} END {print s}' "$f")))
  done
  echo "$n"
}
config() { # logging on (true/false), log file
  cat <<ARX
<?xml version="1.0" encoding="iso-8859-1" standalone="yes"?>
<ARX name="Orvane">
  <NTP_INT name="NoOfLines" value="5"/>
  <NTP_BOOL name="ConfirmClose" value="false"/>
  <ARX name="NexoCmdProtocol5">
    <NTP_INT name="Mode" value="0"/>
    <NTP_TXT name="ListenPort" value="0"/>
    <NTP_BOOL name="Logging" value="$1"/>
    <NTP_TXT name="LogFileName" value="$2"/>
  </ARX>
</ARX>
ARX
}
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
for run in 1 2 3; do
  for binary in "$this" ${previous:+"$previous"}; do
    for log in false true; do
      config "$log" "$dir/panel.log" >"$dir/panel.arx"
      QT_QPA_PLATFORM=offscreen "$binary" "$dir/panel.arx" >/dev/null 2>&1 &
      pid=$!
      sleep 3 # started, the window shown
      before=$(switches "$pid")
      sleep 5
      after=$(switches "$pid")
      kill "$pid"
      wait "$pid" 2>/dev/null || true
      echo "run $run  $binary  log file $log: $((after - before)) context switches in 5 s"
    done
  done
done
