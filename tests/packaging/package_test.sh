#!/bin/sh
# Builds the Debian package with ./package.sh, exactly as a user does, unpacks it
# into a temporary folder and runs the programs from there with no library path:
# a library missing from the package or a run path that does not lead to it fails
# here. The folder is kept when a check fails.
#   package_test.sh SOURCE_DIR VERSION
set -eu
source=$1 version=$2
# package.sh builds for /usr; nothing from a build folder may help the programs.
prefix=/usr
unset LD_LIBRARY_PATH

work=$(mktemp -d "${TMPDIR:-/tmp}/orvane-package.XXXXXX")
panel=
fail() {
  echo "FAIL: $*; the package and its unpacked files stay in $work" >&2
  exit 1
}
# A panel left running by a failed check would outlive the test.
trap '[ -z "$panel" ] || kill -KILL "$panel" 2>/dev/null || true' EXIT

"$source/package.sh" >"$work/package.log" 2>&1 || { tail -n 40 "$work/package.log" >&2; fail "package.sh"; }
deb="$source/build-deb/orvane_${version}_$(dpkg --print-architecture).deb"
[ "$(tail -n 1 "$work/package.log")" = "$deb" ] \
  || fail "package.sh did not end by naming $deb: $(tail -n 1 "$work/package.log")"
cp "$deb" "$work/"
dpkg-deb -x "$deb" "$work/root" || fail "dpkg-deb -x"

# The library folder is the one the build chose for /usr (multiarch on Debian).
libdir=$(sed -n 's/^CMAKE_INSTALL_LIBDIR:[A-Z]*=//p' "$source/build-deb/CMakeCache.txt")
[ -n "$libdir" ] || fail "no CMAKE_INSTALL_LIBDIR in build-deb/CMakeCache.txt"
root="$work/root$prefix"
for f in bin/orvane bin/orvane-send bin/orvane-record \
  "$libdir/orvane/libarborix.so" "$libdir/orvane/libnumira.so" "$libdir/orvane/libpostrel.so" \
  "$libdir/orvane/libchronikview.so" "$libdir/orvane/libnexocmdprotocol5page.so" "$libdir/orvane/libtabulon2xmodel.so" \
  "$libdir/orvane/libnumiramodel.so" \
  lib/systemd/user/orvane-headless@.service \
  share/applications/orvane.desktop share/icons/hicolor/scalable/apps/orvane.svg \
  share/orvane/help/Orvane.html share/orvane/help/screenshots/web-desktop.png share/orvane/orvane-classes.reg \
  share/metainfo/example.orvane.Orvane.metainfo.xml \
  share/man/man1/orvane.1.gz share/man/man1/orvane-send.1.gz; do
  [ -f "$root/$f" ] || fail "$prefix/$f is not in the package"
done
# Every library the class registrations name is where they say.
sed -n 's/^@="\(.*\)"\r*$/\1/p' "$root/share/orvane/orvane-classes.reg" >"$work/registered"
[ -s "$work/registered" ] || fail "orvane-classes.reg names no library"
while read -r lib; do
  [ -f "$work/root$lib" ] || fail "orvane-classes.reg names $lib, which is not in the package"
done <"$work/registered"

depends=$(dpkg-deb -f "$deb" Depends)
for d in libqt6widgets6 libqt6network6 libqt6svg6 libqt6sql6-sqlite; do
  case "$depends" in *"$d"*) ;; *) fail "Depends lacks $d: $depends" ;; esac
done
case "$depends" in *orvane*) fail "Depends names the package's own libraries: $depends" ;; esac

# Each program and library finds every library it needs, each of the package's own
# from the package: a library's neighbours must be found through its own run path,
# since a program's run path does not serve the libraries it loads.
find "$work/root" -type f | sort >"$work/files"
elves=0
while read -r f; do
  [ "$(od -An -tx1 -N4 "$f" | tr -d ' ')" = 7f454c46 ] || continue
  elves=$((elves + 1))
  ldd "$f" >"$work/ldd.out" 2>&1 || fail "ldd ${f#"$work/root"}: $(cat "$work/ldd.out")"
  ! grep -q 'not found' "$work/ldd.out" \
    || fail "${f#"$work/root"} does not find $(awk '/not found/ { printf "%s ", $1 }' "$work/ldd.out")"
  while read -r name arrow path _; do
    if [ "$arrow" != "=>" ] || [ ! -f "$root/$libdir/orvane/$name" ]; then continue; fi
    [ "$(readlink -f "$path")" = "$(readlink -f "$root/$libdir/orvane/$name")" ] \
      || fail "${f#"$work/root"} takes $name from $path, not from the package"
  done <"$work/ldd.out"
done <"$work/files"
[ "$elves" -ge 4 ] || fail "only $elves ELF files in the package"

version_line=$("$root/bin/orvane" --version) || fail "orvane --version"
case "$version_line" in "Version "*) ;; *) fail "orvane --version printed '$version_line'" ;; esac
"$root/bin/orvane-send" --help | grep -q -- --port || fail "orvane-send --help"
# The recording's reader is a Qt Core and Qt Sql program.
{ "$root/bin/orvane-record" 2>&1 || true; } | grep -q 'usage: orvane-record info' || fail "orvane-record without arguments"
! ldd "$root/bin/orvane-record" | grep -q 'libQt6\(Widgets\|Gui\|Network\)' \
  || fail "orvane-record links more than Qt Core and Qt Sql: $(ldd "$root/bin/orvane-record" | grep libQt6)"
# The panel without a screen is built without the widget and painting libraries.
[ -x "$root/bin/orvane-headless" ] || fail "no orvane-headless in the package"
! ldd "$root/bin/orvane-headless" | grep -q 'libQt6\(Widgets\|Gui\)' \
  || fail "orvane-headless links Qt Widgets or Qt Gui: $(ldd "$root/bin/orvane-headless" | grep libQt6)"

# The user unit: systemd finds nothing to object to once its programs point into the
# unpacked folder, it starts the package's own program and a user session wants it.
unit="$root/lib/systemd/user/orvane-headless@.service"
mkdir -m 700 "$work/run" "$work/units"
instance=panel.arx
sed "s|^\(Exec[A-Za-z]*=[-@:+!]*\)$prefix/|\1$root/|" "$unit" >"$work/units/orvane-headless@$instance.service"
XDG_RUNTIME_DIR="$work/run" systemd-analyze verify --user --man=no \
  "$work/units/orvane-headless@$instance.service" >"$work/verify.log" 2>&1 \
  || fail "systemd-analyze verify: $(cat "$work/verify.log")"
[ ! -s "$work/verify.log" ] || fail "systemd-analyze verify: $(cat "$work/verify.log")"
exec_start=$(sed -n 's/^ExecStart=//p' "$unit")
case "$exec_start" in "$prefix/bin/orvane-headless "*) ;; *) fail "ExecStart does not start $prefix/bin/orvane-headless: $exec_start" ;; esac
grep -qx 'WantedBy=default.target' "$unit" || fail "the unit is not wanted by a user session's default.target"

# A port nobody on this machine uses now, from a bounded range.
port_in_use() {
  awk -v p="$(printf ':%04X' "$1")" 'substr($2, length($2) - 4) == p { found = 1 } END { exit !found }' \
    /proc/net/tcp /proc/net/tcp6 2>/dev/null
}
port=
candidate=$((20000 + $$ % 20000))
for _ in $(seq 200); do
  port_in_use "$candidate" || { port=$candidate; break; }
  candidate=$((candidate + 1))
done
[ -n "$port" ] || fail "no free loopback port"

# The unit's own command line, expanded as systemd does, serves a small panel.
config="$work/config"
mkdir -p "$config/orvane"
cat >"$config/orvane/$instance" <<EOF
<?xml version="1.0" encoding="iso-8859-1" standalone="yes"?>
<ARX name="Orvane">
  <NTP_INT name="NoOfLines" value="1"/>
  <NTP_BOOL name="ConfirmClose" value="false"/>
  <NTP_BOOL name="SendSetValueOKCmdResponse" value="true"/>
  <ARX name="NexoCmdProtocol5">
    <NTP_INT name="Mode" value="0"/>
    <NTP_TXT name="ListenPort" value="$port"/>
  </ARX>
  <ARX name="CaptionsTabulon">
    <ARX name="Tabulon2X">
      <ARX name="Item1">
        <NTP_TXT name="Key" value="Speed"/>
        <NTP_TXT name="Value" value="km/h"/>
      </ARX>
    </ARX>
  </ARX>
  <ARX name="FormatStringsTabulon">
    <ARX name="Tabulon2X">
      <ARX name="Item1">
        <NTP_TXT name="Key" value="Speed"/>
        <NTP_TXT name="Value" value="%6.1f"/>
      </ARX>
    </ARX>
  </ARX>
</ARX>
EOF
command_line=$(printf '%s\n' "$exec_start" | sed "s|^$prefix/|$root/|; s|%E|$config|g; s|%I|$instance|g")
set -f
# shellcheck disable=SC2086 # the unit's words, split as systemd splits an unquoted line
(cd "$work" && exec env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM XDG_CONFIG_HOME="$config" \
  $command_line) >"$work/panel.log" 2>&1 &
panel=$!
set +f

expected="SetValueResponse;Speed=OK;
GetValueResponse;Speed=  12.5;"
answer=
for _ in $(seq 100); do
  kill -0 "$panel" 2>/dev/null || fail "the headless panel ended early: $(cat "$work/panel.log")"
  answer=$("$root/bin/orvane-send" --port "$port" --timeout 0.5 'SetValue;Speed=12.5' 'GetValue;Value=Speed' 2>&1) \
    && [ "$answer" = "$expected" ] && break
  sleep 0.2
done
[ "$answer" = "$expected" ] || fail "the headless panel on port $port answered '$answer'"

kill -TERM "$panel"
for _ in $(seq 150); do
  kill -0 "$panel" 2>/dev/null || break
  sleep 0.2
done
kill -0 "$panel" 2>/dev/null && fail "the headless panel did not end on SIGTERM"
status=0
wait "$panel" || status=$?
panel=
[ "$status" -eq 0 ] || fail "the headless panel ended with $status: $(cat "$work/panel.log")"
grep -q "name=\"ListenPort\" value=\"$port\"" "$config/orvane/$instance" \
  || fail "the close-time save lost the panel's port"

rm -rf "$work"
echo "orvane --version from the unpacked package: $version_line"
