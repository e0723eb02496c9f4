#!/usr/bin/env bash
# Deploys examples/node-red-flow.json in a real Node-RED against the real panel and a
# real mosquitto, all on loopback, presses the flow's injects through Node-RED's
# admin API and checks what comes out: the panel's line set over TCP and over MQTT,
# the GetValue answer parsed, the panel's value on MQTT, and a button pressed over
# MQTT arriving at the flow's tcp in node. Node-RED comes from the npm registry,
# installed once into CACHE; without the registry the test fails.
#   node_red_test.sh SOURCE_DIR CACHE ORVANE ORVANE_SEND
set -euo pipefail
source=$1 cache=$2 orvane=$3 send=$4
# The newest major whose Node.js floor (18.5) Debian's nodejs meets.
node_red_version=4.1.18

work=$(mktemp -d "${TMPDIR:-/tmp}/orvane-node-red.XXXXXX")
pids=()
failed=1
cleanup() {
  for pid in "${pids[@]}"; do kill -TERM "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do
    for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -KILL "$pid" 2>/dev/null || true
  done
  if [ "$failed" = 0 ]; then rm -rf "$work"; else echo "The logs and files stay in $work" >&2; fi
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*" >&2
  for log in "$work"/*.log; do [ -f "$log" ] && { echo "--- ${log##*/}" >&2; tail -n 30 "$log" >&2; }; done
  exit 1
}

for tool in node npm curl mosquitto; do
  command -v "$tool" >/dev/null || fail "$tool is not installed (scripts/deps.sh lists it)"
done

red="$cache/node_modules/node-red"
# Written once npm is through: an install cut short is done again, not used.
stamp="$cache/installed-node-red-$node_red_version"
if [ ! -f "$stamp" ]; then
  rm -rf "$cache"
  mkdir -p "$cache"
  echo "Installing node-red@$node_red_version into $cache"
  npm install --prefix "$cache" --no-audit --no-fund --no-save --loglevel=error "node-red@$node_red_version" \
    >"$work/npm.log" 2>&1 || fail "npm could not install node-red@$node_red_version"
  touch "$stamp"
fi

# Free loopback ports, each held by a listener until all are chosen.
read -r panel_port peer_port broker_port red_port < <(node -e '
  const net = require("net");
  const servers = [0, 1, 2, 3].map(() => net.createServer());
  let ready = 0;
  for (const s of servers)
    s.listen(0, "127.0.0.1", () => {
      if (++ready === servers.length) {
        console.log(servers.map(x => x.address().port).join(" "));
        servers.forEach(x => x.close());
      }
    });')

# Waits up to $1 tenths of a second for the command that follows to succeed.
wait_for() {
  local tries=$1
  shift
  for _ in $(seq "$tries"); do
    "$@" >/dev/null 2>&1 && return 0
    sleep 0.1
  done
  return 1
}
listening() { (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }
holds() { [ -f "$1" ] && grep -qxF -- "$2" "$1"; }
ask() { "$send" --host 127.0.0.1 --port "$panel_port" "$1"; }
answers() { [ "$(ask "$1")" = "$2" ]; }

cat >"$work/mosquitto.conf" <<CONF
listener $broker_port 127.0.0.1
allow_anonymous true
persistence false
user root
CONF
mosquitto -c "$work/mosquitto.conf" >"$work/mosquitto.log" 2>&1 &
pids+=($!)
wait_for 100 listening "$broker_port" || fail "mosquitto does not listen on $broker_port"

# The demo panel's lines and buttons, its peer the flow's tcp in node, its bridge on.
item() { printf '      <ARX name="Item%s">\r\n        <NTP_TXT name="Key" value="%s"/>\r\n        <NTP_TXT name="Value" value="%s"/>\r\n      </ARX>\r\n' "$@"; }
grid() { printf '  <ARX name="%s">\r\n    <ARX name="Tabulon2X">\r\n' "$1"; cat; printf '    </ARX>\r\n  </ARX>\r\n'; }
{
  printf '<?xml version="1.0" encoding="iso-8859-1" standalone="yes"?>\r\n<ARX name="Orvane">\r\n'
  printf '  <NTP_INT name="NoOfLines" value="2"/>\r\n  <NTP_INT name="NoOfButtons" value="2"/>\r\n'
  printf '  <NTP_BOOL name="ConfirmClose" value="false"/>\r\n  <NTP_BOOL name="AutoSave" value="false"/>\r\n'
  printf '  <NTP_BOOL name="SendSetValueOKCmdResponse" value="true"/>\r\n'
  printf '  <ARX name="NexoCmdProtocol5">\r\n    <NTP_INT name="Mode" value="0"/>\r\n'
  printf '    <NTP_TXT name="ListenPort" value="%s"/>\r\n' "$panel_port"
  printf '    <NTP_TXT name="PortParametres" value="127.0.0.1:%s"/>\r\n  </ARX>\r\n' "$peer_port"
  { item 1 Speed 'km/h'; item 2 Torque Nm; } | grid CaptionsTabulon
  { item 1 Speed '%6.1f'; item 2 Torque '%7.2f'; } | grid FormatStringsTabulon
  { item 1 Start 'Start;Stand=3'; item 2 Stop 'Stop;Stand=3'; } | grid ButtonsTabulon
  printf '  <ARX name="MqttBridge">\r\n    <NTP_BOOL name="Enabled" value="true"/>\r\n'
  printf '    <NTP_TXT name="Host" value="127.0.0.1"/>\r\n    <NTP_INT name="Port" value="%s"/>\r\n' "$broker_port"
  printf '    <NTP_TXT name="TopicPrefix" value="orvane/stand3/"/>\r\n    <NTP_INT name="KeepAlive" value="5"/>\r\n  </ARX>\r\n'
  printf '</ARX>\r\n'
} >"$work/stand3.arx"
"$orvane" --headless "$work/stand3.arx" >"$work/orvane.log" 2>&1 &
pids+=($!)
wait_for 300 answers 'GetValue;Value=Speed' 'GetValueResponse;Speed=-;' || fail "the panel does not answer on $panel_port"

mkdir -p "$work/user" "$work/results"
node "$source/tests/integrations/flow_for_test.js" "$source/examples/node-red-flow.json" "$work/user/flows.json" \
  "$work/results" "$panel_port" "$peer_port" "$broker_port" >"$work/injects" || fail "the example flow cannot be rewritten"
inject() { sed -n "s/^$1=//p" "$work/injects"; }
cat >"$work/settings.js" <<JS
module.exports = {
    uiHost: "127.0.0.1",
    uiPort: $red_port,
    userDir: "$work/user",
    flowFile: "flows.json",
    credentialSecret: false,
    editorTheme: { projects: { enabled: false }, tours: false },
    telemetry: { enabled: false },
    diagnostics: { enabled: false, ui: false },
    externalModules: { autoInstall: false, palette: { allowInstall: false } },
    logging: { console: { level: "info" } },
};
JS
# Its log is read below, so in English whatever the desktop's language.
env -u LC_ALL -u LC_MESSAGES -u LANGUAGE LANG=C.UTF-8 \
  node "$red/red.js" --settings "$work/settings.js" >"$work/node-red.log" 2>&1 &
pids+=($!)
wait_for 600 grep -q 'Started flows' "$work/node-red.log" || fail "Node-RED did not start the flow"
# A node that warns or fails says so under its own name.
node_trouble() { grep -E '\[(error|warn)\] \[' "$work/node-red.log"; }
! node_trouble >/dev/null || fail "a node of the flow warns or fails: $(node_trouble)"
wait_for 100 listening "$peer_port" || fail "the flow's tcp in node does not listen on $peer_port"

press() { curl -sf -X POST "http://127.0.0.1:$red_port/inject/$(inject "$1")" >/dev/null || fail "inject $1 refused"; }

# SetValue over the kept connection: answered, and the line shows it.
press set
wait_for 200 holds "$work/results/set-answers.txt" '|SetValueResponse;Speed=OK;' || fail "no SetValue answer reached the flow"
answers 'GetValue;Value=Speed' 'GetValueResponse;Speed=  12.5;' || fail "the panel's Speed is $(ask 'GetValue;Value=Speed')"
# GetValue, parsed into a number for the caption.
press get
wait_for 200 holds "$work/results/parsed.txt" 'Speed|12.5' || fail "the GetValue answer was not parsed to Speed|12.5"
# The panel publishes the value it shows; reaching the flow, it tells that Node-RED's session is up.
wait_for 300 holds "$work/results/values.txt" 'orvane/stand3/value/Speed|12.5' || fail "the panel's value did not reach the flow over MQTT"
press mqttset
wait_for 200 answers 'GetValue;Value=Speed' 'GetValueResponse;Speed=   7.0;' || fail "set/Speed from the flow did not reach the panel"
wait_for 200 holds "$work/results/values.txt" 'orvane/stand3/value/Speed|7.0' || fail "the new value did not come back over MQTT"
# The headless panel's button 1, pressed over MQTT, sends its command to the flow's tcp in node.
press press
wait_for 200 holds "$work/results/buttons.txt" 'orvane/button|Start;Stand=3' || fail "the pressed button's command did not reach the tcp in node"
[ "$(grep -c . "$work/results/buttons.txt")" = 1 ] || fail "one press sent $(grep -c . "$work/results/buttons.txt") commands"

! node_trouble >/dev/null || fail "a node of the flow warns or fails: $(node_trouble)"
failed=0
echo "Node-RED $node_red_version: set, get, MQTT set and value, and a button press all reached their nodes"
