#!/bin/sh
# Installs what Kestrix needs on Debian 12. Safe to run again.
#   sh scripts/setup.sh          what building and running the programs need
#   sh scripts/setup.sh --tests  that, and the tools the tests, CI and the benchmarks use
# qt6-image-formats-plugins: the WebP and TIFF readers of the picture mode.
# mate-backgrounds: real photographs the picture tests make their test set from; findimagedupes:
# the picture benchmark's peer.
set -e
PACKAGES="build-essential cmake ninja-build pkg-config qt6-base-dev qt6-base-dev-tools qt6-translations-l10n libqt6svg6 libgl-dev libxcb1-dev \
  qt6-image-formats-plugins \
  libicu-dev libxxhash-dev libisal-dev libsodium-dev libboost-stacktrace-dev \
  libgmime-3.0-dev libsqlite3-dev libxml2-dev libetpan-dev libgnutls28-dev qtkeychain-qt6-dev python3-markdown"
TEST_PACKAGES="libgtest-dev clang clang-format xvfb xauth imagemagick xdotool openssl dbus-daemon \
  appstream desktop-file-utils dpkg-dev dovecot-imapd ffmpeg lame flac vorbis-tools python3-mutagen \
  fdupes jdupes rmlint rdfind libtag1-dev openbox strace btrfs-progs xfsprogs duperemove mate-backgrounds \
  findimagedupes"
case "${1:-}" in
  "") ;;
  --tests) PACKAGES="$PACKAGES $TEST_PACKAGES" ;;
  *) echo "usage: sh scripts/setup.sh [--tests]" >&2; exit 2 ;;
esac
missing=""
for p in $PACKAGES; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
[ -z "$missing" ] && exit 0
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO=sudo
$SUDO apt-get update
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends $missing
