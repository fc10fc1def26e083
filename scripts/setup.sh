#!/bin/sh
# Installs what Kestrix needs to build and test on Debian 12. Safe to run again.
set -e
PACKAGES="build-essential cmake ninja-build pkg-config qt6-base-dev qt6-base-dev-tools qt6-translations-l10n libqt6svg6 libgl-dev \
  libgtest-dev libicu-dev clang-format libxxhash-dev libisal-dev fdupes jdupes rmlint rdfind \
  ffmpeg lame flac vorbis-tools python3-mutagen clang libtag1-dev \
  xvfb xauth imagemagick xdotool libsodium-dev libboost-stacktrace-dev openssl dbus-daemon python3-markdown appstream desktop-file-utils dpkg-dev libxcb1-dev \
  libgmime-3.0-dev libxml2-dev libetpan-dev libgnutls28-dev dovecot-imapd"
missing=""
for p in $PACKAGES; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
[ -z "$missing" ] && exit 0
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO=sudo
$SUDO apt-get update
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends $missing
