#!/bin/bash
# Tag reading of 10,000 files through Sonvera against TagLib (libtag1-dev), both timed in one
# run with a warm cache. Usage: bench/sonvera_bench.sh [CORPUS_DIR] [FILES] [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
corpus=${1:-/var/tmp/kestrix-sonvera-corpus}
files=${2:-10000}
build=${3:-build/sonvera-bench}

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKESTRIX_BUILD_TESTS=OFF \
  -DKESTRIX_BUILD_BENCH=ON -DKESTRIX_BENCH_TAGLIB=ON >/dev/null
cmake --build "$build" -j2 --target sonvera_bench >/dev/null

if [ ! -f "$corpus/.complete-v2-$files" ]; then
  echo "building $files audio files under $corpus ..."
  rm -rf "$corpus" && mkdir -p "$corpus/templates"
  t="$corpus/templates"
  ffmpeg -loglevel error -f lavfi -i "sine=frequency=440:duration=5" -ac 2 "$t/tone.wav"
  ffmpeg -loglevel error -f lavfi -i color=c=blue:s=64x64 -frames:v 1 "$t/cover.png"
  lame --quiet -b 128 --add-id3v2 --tt "Title" --ta "Artist" --tl "Album" --ty 2001 --tn 3/12 --tg Rock \
    "$t/tone.wav" "$t/cbr.mp3"
  lame --quiet -V 4 --id3v2-only --id3v2-utf16 --tt "Titel" --ta "Künstler" --tl "Album" --tn 5 \
    "$t/tone.wav" "$t/vbr.mp3"
  lame --quiet -b 96 --id3v1-only --tt "Old" --ta "Band" --tn 7 --tg Jazz "$t/tone.wav" "$t/v1.mp3"
  oggenc -Q -q 3 -c TITLE=Title -c ARTIST=Artist -c ALBUM=Album -c TRACKNUMBER=4 -c DATE=2003 \
    -o "$t/tone.ogg" "$t/tone.wav"
  flac --silent --picture="$t/cover.png" -T TITLE=Title -T ARTIST=Artist -T ALBUM=Album -T DATE=2004 \
    -o "$t/tone.flac" "$t/tone.wav" 2>/dev/null
  ffmpeg -loglevel error -i "$t/tone.wav" -c:a wmav2 -b:a 128k -metadata title=Title -metadata artist=Artist \
    -metadata album=Album "$t/tone.wma"
  # A comment packet that spans pages: a cover picture of about 100 kB before the texts.
  oggenc -Q -q 3 -o "$t/cover.ogg" "$t/tone.wav"
  { printf 'METADATA_BLOCK_PICTURE='; head -c 75000 /dev/zero | base64 -w0; printf '\nTITLE=Title\nARTIST=Artist\n'; } \
    > "$t/comments.txt"
  vorbiscomment -w -c "$t/comments.txt" "$t/cover.ogg"
  rm -f "$t/comments.txt"
  python3 - "$corpus" "$files" <<'PY'
import os, shutil, sys
root, total = sys.argv[1], int(sys.argv[2])
templates = sorted(os.path.join(root, "templates", n) for n in os.listdir(os.path.join(root, "templates"))
                   if not n.endswith((".wav", ".png")))
for i in range(total):
    source = templates[i % len(templates)]
    folder = os.path.join(root, "d%02d" % (i // 1000))
    os.makedirs(folder, exist_ok=True)
    shutil.copyfile(source, os.path.join(folder, "f%05d%s" % (i, os.path.splitext(source)[1])))
open(os.path.join(root, ".complete-v2-%d" % total), "w").close()
PY
  rm -f "$t"/*.mp3 "$t"/*.ogg "$t"/*.flac "$t"/*.wma
fi

"$build/bench/sonvera_bench" "$corpus" 5
