#!/bin/bash
# Picture mode on camera-size JPEG photographs: kestrix-cli's first search without the checksum
# cache, its first search filling the cache and the rescan answered from it, against findimagedupes
# (Debian package) on the same folder in the same run (goal: kestrix at most 0.5 x the peer).
# The corpus: the photographs of mate-backgrounds (1280 to 2560 pixels wide), each saved at a few
# qualities and crops, copied until FILES files; decoding costs the same for every copy.
# Usage: bench/pictures_bench.sh [CORPUS_DIR] [FILES] [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
corpus=${1:-/var/tmp/kestrix-pictures-corpus}
files=${2:-10000}
build=${3:-build/dev}
cli=$build/src/cli/kestrix-cli
command -v findimagedupes >/dev/null || { echo "findimagedupes is not installed" >&2; exit 1; }

if [ "$(find "$corpus" -name '*.jpg' 2>/dev/null | wc -l)" -ne "$files" ]; then
  rm -rf "$corpus" && mkdir -p "$corpus/made"
  for photo in /usr/share/backgrounds/mate/nature/*.jpg; do
    name=$(basename "$photo" .jpg)
    for q in 70 85 95; do
      convert "$photo" -quality $q "$corpus/made/$name-q$q.jpg"
      convert "$photo" -gravity center -crop 98%x98%+0+0 +repage -quality $q "$corpus/made/$name-c$q.jpg"
    done
  done
  made=("$corpus"/made/*.jpg)
  for ((i = ${#made[@]}; i < files; i++)); do
    mkdir -p "$corpus/copies/$((i / 1000))"
    cp "${made[i % ${#made[@]}]}" "$corpus/copies/$((i / 1000))/$i.jpg"
  done
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
: >"$work/Kestrix.ini"
export XDG_CACHE_HOME=$work/cache
seconds() { /usr/bin/time -f %e "$@" 2>&1 >/dev/null | tail -1; }
scan=("$cli" scan --settings "$work/Kestrix.ini" --mode pictures --no-skip-temp-files)
nocache=$(seconds "${scan[@]}" --cache off "$corpus")
first=$(seconds "${scan[@]}" "$corpus")
sleep 2 # past the cache's window for files changed just before a search
rescan=$(seconds "${scan[@]}" "$corpus")
peer=$(seconds findimagedupes -q -t 90% -R "$corpus")
printf 'pictures, %d JPEG files: kestrix %s s (filling the cache %s s, rescan %s s); findimagedupes %s s\n' \
  "$files" "$nocache" "$first" "$rescan" "$peer"
python3 -c "import sys; k, p = map(float, sys.argv[1:]); print(f'ratio to findimagedupes: {k / p:.2f} (goal <= 0.5)')" \
  "$nocache" "$peer"
