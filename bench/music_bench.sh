#!/bin/bash
# A whole music-mode search (walk + tags + sort + grouping) with kestrix-cli on the Sonvera bench's
# corpus of 10,000 audio files, with 1 thread and with all, as a ratio to TagLib reading the same
# files' tags in one thread (goal: at most 1.0). Warm cache, best of 3.
# Usage: bench/music_bench.sh [CORPUS_DIR] [FILES] [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
corpus=${1:-/var/tmp/kestrix-sonvera-corpus}
files=${2:-10000}
build=${3:-build/sonvera-bench}

# Builds the Release tree with TagLib, makes the corpus if needed and times TagLib.
taglib_line=$(bench/sonvera_bench.sh "$corpus" "$files" "$build" | tee /dev/stderr | grep -m1 '^Sonvera ')
taglib=$(sed -E 's/.*TagLib ([0-9.]+) s.*/\1/' <<<"$taglib_line")
cmake --build "$build" -j2 --target kestrix-cli sonvera >/dev/null

settings=$(mktemp -d)
trap 'rm -rf "$settings"' EXIT
best() {
  local threads=$1 bestTime=1e9 t
  for _ in 1 2 3; do
    local start end
    start=$(date +%s.%N)
    "$build/src/cli/kestrix-cli" scan --settings "$settings/Kestrix.ini" --mode music --no-skip-temp-files \
      --threads "$threads" --format json "$corpus" >"$settings/out-$threads.json"
    end=$(date +%s.%N)
    t=$(echo "$end - $start" | bc -l)
    bestTime=$(echo "if ($t < $bestTime) $t else $bestTime" | bc -l)
  done
  echo "$bestTime"
}
one=$(best 1)
all=$(best 0)
cmp -s "$settings/out-1.json" "$settings/out-0.json" && same=yes || same=NO
printf 'music-mode search: 1 thread %.3f s, all threads (%d cores) %.3f s; identical output: %s\n' \
  "$one" "$(nproc)" "$all" "$same"
printf 'ratio to TagLib tag reading alone (%.3f s): 1 thread %.2f, all threads %.2f (goal: at most 1.0)\n' \
  "$taglib" "$(echo "$one / $taglib" | bc -l)" "$(echo "$all / $taglib" | bc -l)"
