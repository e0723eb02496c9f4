# Sourced by run.sh and test.sh: installs the Debian packages the build needs.
ORVANE_PACKAGES=(
  cmake ninja-build g++ pkg-config
  qt6-base-dev qt6-base-dev-tools libgl-dev
  # The trend window's plot; its CMake package needs the OpenGL one, which it does not pull in.
  qt6-charts-dev libqt6opengl6-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  # The recorder's file: Qt Sql's SQLite driver.
  libqt6sql6-sqlite
  fonts-dejavu-core libqt6svg6 ccache
  netcat-openbsd
  # A private session bus for the desktop notification's test.
  dbus-daemon
  # test.sh checks the sources against .clang-format; scripts/format.sh applies it.
  clang-format
  # The MQTT bridge's client library, and the broker, tools and certificates its tests use.
  libmosquitto-dev mosquitto mosquitto-clients openssl
  # The recorder's InfluxDB writer is tested against the real server.
  influxdb
  # The browser view's HTTP server and WebSockets; promtool checks its metrics.
  qt6-httpserver-dev qt6-websockets-dev prometheus
  # The package and the checks of its desktop entry, metainfo, user unit and man pages.
  dpkg-dev file desktop-file-utils appstream systemd groff-base
  # Fonts an ordinary desktop has, so a test that leans on the machine's fonts fails
  # here too; time zones for test.sh's second run.
  fonts-urw-base35 fonts-liberation2 tzdata
  # An X server and a window manager that frames every window, for the window's
  # end-to-end tests on X11; the X client library they ask the server with.
  xvfb twm libxcb1-dev
  # The Node-RED test: Node-RED itself comes from the npm registry, driven over curl.
  nodejs npm curl
  # The browser test of the web view's page: headless Chromium driven over WebDriver.
  chromium chromium-driver python3-selenium
)

orvane_install_deps() {
  local missing=() provided
  # What installed packages provide counts too: a nodejs from elsewhere brings its own npm.
  provided=$(dpkg-query -W -f='${db:Status-Abbrev}|${Provides}\n' 2>/dev/null | sed -n 's/^ii *|//p' |
    tr ',' '\n' | sed 's/ *(.*//; s/^ *//')
  for p in "${ORVANE_PACKAGES[@]}" "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' ||
      grep -qxF -- "$p" <<<"$provided" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  local sudo=()
  [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  "${sudo[@]}" apt-get update -qq
  # The servers the tests start themselves (the broker, InfluxDB, Prometheus) come with
  # system services that would listen beyond this machine: none is started while
  # installing (a policy-rc.d that says no, unless the machine has its own), and those
  # installed here are left disabled.
  local policy=/usr/sbin/policy-rc.d own_policy=
  if [ ! -e "$policy" ]; then
    printf '#!/bin/sh\nexit 101\n' | "${sudo[@]}" tee "$policy" >/dev/null && "${sudo[@]}" chmod 755 "$policy" &&
      own_policy=1
  fi
  local rc=0
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" || rc=$?
  [ -z "$own_policy" ] || "${sudo[@]}" rm -f "$policy"
  local services=()
  for p in "${missing[@]}"; do
    case "$p" in mosquitto | influxdb | prometheus) services+=("$p") ;; esac
  done
  if [ ${#services[@]} -gt 0 ] && [ -d /run/systemd/system ]; then
    "${sudo[@]}" systemctl disable --now "${services[@]}" >/dev/null 2>&1 || true
  fi
  return $rc
}
