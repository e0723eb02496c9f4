#!/bin/sh
# Builds the Debian package from a build folder, unpacks it into a temporary folder
# and runs the programs from there: a library missing from the package or a wrong
# run path fails here. The folder is kept when a check fails.
#   package_test.sh CPACK BUILD_DIR INSTALL_PREFIX INSTALL_LIBDIR VERSION
set -eu
cpack=$1 build=$2 prefix=$3 libdir=$4 version=$5

work=$(mktemp -d "${TMPDIR:-/tmp}/orvane-package.XXXXXX")
fail() {
  echo "FAIL: $*; the package and its unpacked files stay in $work" >&2
  exit 1
}

"$cpack" --config "$build/CPackConfig.cmake" -G DEB -B "$work/out" >"$work/cpack.log" 2>&1 \
  || { cat "$work/cpack.log" >&2; fail "cpack"; }
deb="$work/out/orvane_${version}_$(dpkg --print-architecture).deb"
[ -f "$deb" ] || fail "no $(basename "$deb") among: $(ls "$work/out")"
dpkg-deb -x "$deb" "$work/root" || fail "dpkg-deb -x"

root="$work/root$prefix"
for f in bin/orvane bin/orvane-send \
  "$libdir/orvane/libarborix.so" "$libdir/orvane/libnumira.so" "$libdir/orvane/libpostrel.so" \
  lib/systemd/user/orvane-headless@.service \
  share/applications/orvane.desktop share/icons/hicolor/scalable/apps/orvane.svg \
  share/orvane/help/Orvane.html share/orvane/orvane-classes.reg \
  share/metainfo/example.orvane.Orvane.metainfo.xml \
  share/man/man1/orvane.1.gz share/man/man1/orvane-send.1.gz; do
  [ -f "$root/$f" ] || fail "$prefix/$f is not in the package"
done

depends=$(dpkg-deb -f "$deb" Depends)
for d in libqt6widgets6 libqt6network6 libqt6svg6; do
  case "$depends" in *"$d"*) ;; *) fail "Depends lacks $d: $depends" ;; esac
done
case "$depends" in *orvane*) fail "Depends names the package's own libraries: $depends" ;; esac

# No library path from the build: the programs find their libraries through their own run path.
version_line=$(env -u LD_LIBRARY_PATH "$root/bin/orvane" --version) || fail "orvane --version"
case "$version_line" in "Version "*) ;; *) fail "orvane --version printed '$version_line'" ;; esac
env -u LD_LIBRARY_PATH "$root/bin/orvane-send" --help | grep -q -- --port || fail "orvane-send --help"

rm -rf "$work"
echo "orvane --version from the unpacked package: $version_line"
