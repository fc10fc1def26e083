#!/bin/sh
# Builds the Debian package from a build folder, unpacks it into a throwaway root with dpkg -x and
# starts the installed programs from there.
# Usage: deb_test.sh BUILD_DIR VERSION
set -eu
build=$1
version=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

(cd "$build" && cpack -G DEB -B "$work/out") >"$work/cpack.log" 2>&1 || { cat "$work/cpack.log"; fail "cpack"; }
deb=$(ls "$work"/out/*.deb)
echo "package: $(basename "$deb")"
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
for lib in libqt6core6 libqt6widgets6 libisal2 libxxhash0 libc6; do
    echo "$depends" | grep -q "$lib" || fail "no $lib among the computed dependencies"
done
echo "$depends" | grep -q sonvera && fail "Sonvera is in the package, not a dependency"

root=$work/root
dpkg -x "$deb" "$root"
libdir=$(dirname "$(find "$root/usr/lib" -name 'libsonvera.so.1' | head -n 1)")
[ -n "$libdir" ] || fail "libsonvera.so.1 missing"
[ -L "$libdir/libsonvera.so.1" ] || fail "libsonvera.so.1 is not the SONAME link"
soname=$(readelf -d "$libdir/libsonvera.so.1" | sed -n 's/.*Library soname: \[\(.*\)\]/\1/p')
[ "$soname" = libsonvera.so.1 ] || fail "SONAME is '$soname'"
[ -f "$root/usr/include/sonvera.h" ] || fail "sonvera.h missing"
[ -f "$root/usr/share/kestrix/German.lng" ] || fail "language files missing"
[ -f "$root/usr/share/doc/kestrix/manual.html" ] || fail "manual.html missing"
[ -f "$root/usr/share/doc/kestrix/manual.de.html" ] || fail "manual.de.html missing"
[ -f "$root/usr/share/icons/hicolor/scalable/apps/kestrix.svg" ] || fail "icon missing"
grep -qx 'Exec=kestrix %F' "$root/usr/share/applications/kestrix.desktop" || fail "desktop entry"
ls "$root"/usr/share/metainfo/*.metainfo.xml >/dev/null || fail "metainfo missing"
if command -v appstreamcli >/dev/null; then
    appstreamcli validate --no-net "$root"/usr/share/metainfo/*.metainfo.xml || fail "metainfo invalid"
fi

out=$("$root/usr/bin/kestrix-cli" --version) || fail "installed kestrix-cli does not start"
[ "$out" = "Kestrix $version" ] || fail "kestrix-cli --version said '$out'"
echo "installed kestrix-cli --version: $out"

# The window program starts from the unpacked tree on a private home and keeps running.
home=$work/home
mkdir -p "$home/runtime"
chmod 700 "$home/runtime"
set +e
HOME=$home XDG_RUNTIME_DIR=$home/runtime XDG_CONFIG_HOME=$home/config XDG_DATA_HOME=$home/data \
    QT_QPA_PLATFORM=offscreen timeout 3 "$root/usr/bin/kestrix" >"$work/kestrix.log" 2>&1
status=$?
set -e
[ $status -eq 124 ] || { cat "$work/kestrix.log"; fail "installed kestrix ended with $status"; }
echo "installed kestrix ran until stopped"
