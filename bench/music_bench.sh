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
# Best wall time of 3 runs of a music-mode search with the given threads; the output goes to a file.
best() {
  python3 - "$build/src/cli/kestrix-cli" "$settings" "$corpus" "$1" <<'PY'
import subprocess, sys, time
cli, settings, corpus, threads = sys.argv[1:]
times = []
for _ in range(3):
    with open(f"{settings}/out-{threads}.json", "wb") as out:
        start = time.perf_counter()
        subprocess.run([cli, "scan", "--settings", f"{settings}/Kestrix.ini", "--mode", "music",
                        "--no-skip-temp-files", "--threads", threads, "--format", "json", corpus],
                       stdout=out, check=True)
        times.append(time.perf_counter() - start)
print(f"{min(times):.3f}")
PY
}
one=$(best 1)
all=$(best "$(nproc)")
cmp -s "$settings/out-1.json" "$settings/out-$(nproc).json" && same=yes || same=NO
printf 'music-mode search: 1 thread %.3f s, all threads (%d cores) %.3f s; identical output: %s\n' \
  "$one" "$(nproc)" "$all" "$same"
python3 -c "import sys; t, o, a = map(float, sys.argv[1:]); print(f'ratio to TagLib tag reading alone ({t:.3f} s): '
  f'1 thread {o / t:.2f}, all threads {a / t:.2f} (goal: at most 1.0)')" "$taglib" "$one" "$all"
