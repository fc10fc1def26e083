#!/bin/bash
# Walk speed against find on a tree of 1,000,000 empty or small files, both timed in one run
# with a warm cache. Usage: bench/walk_bench.sh [CORPUS_DIR] [FILES]
set -euo pipefail
cd "$(dirname "$0")/.."
corpus=${1:-/var/tmp/kestrix-walk-corpus}
files=${2:-1000000}
runs=5

cmake --preset release -DKESTRIX_BUILD_BENCH=ON >/dev/null && cmake --build --preset release --target kestrix_walk_bench >/dev/null

if [ ! -f "$corpus/.complete-$files" ]; then
  echo "building $files files under $corpus ..."
  rm -rf "$corpus" && mkdir -p "$corpus"
  python3 - "$corpus" "$files" <<'PY'
import os, sys, random
root, total = sys.argv[1], int(sys.argv[2])
rng = random.Random(42)
per_dir = 1000
for i in range(0, total, per_dir):
    d = os.path.join(root, "d%03d" % (i // (per_dir * 10)), "s%02d" % ((i // per_dir) % 10))
    os.makedirs(d, exist_ok=True)
    for j in range(min(per_dir, total - i)):
        name = os.path.join(d, "file_%07d_%s.dat" % (i + j, "x" * rng.randrange(0, 20)))
        fd = os.open(name, os.O_CREAT | os.O_WRONLY, 0o644)
        if rng.random() < 0.5:
            os.write(fd, b"k" * rng.randrange(1, 64))
        os.close(fd)
open(os.path.join(root, ".complete-%d" % total), "w").close()
PY
fi

median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
find "$corpus" -type f > /dev/null # warm the cache

# Wall and CPU (user + system) seconds, interleaved so that both see the same machine load.
: > /tmp/kestrix-walk-find.txt
: > /tmp/kestrix-walk-kestrix.txt
for _ in $(seq $runs); do
  /usr/bin/time -o /tmp/kestrix-walk-t -f '%e %U %S' find "$corpus" -type f -printf '%s %T@ %p\n' >/dev/null
  awk '{print $1, $2 + $3}' /tmp/kestrix-walk-t >> /tmp/kestrix-walk-find.txt
  /usr/bin/time -o /tmp/kestrix-walk-t -f '%e %U %S' build/release/bench/kestrix_walk_bench "$corpus" 1 >/dev/null
  awk '{print $1, $2 + $3}' /tmp/kestrix-walk-t >> /tmp/kestrix-walk-kestrix.txt
done
build/release/bench/kestrix_walk_bench "$corpus" 1 --memory | head -1
fw=$(cut -d' ' -f1 /tmp/kestrix-walk-find.txt | median); fc=$(cut -d' ' -f2 /tmp/kestrix-walk-find.txt | median)
kw=$(cut -d' ' -f1 /tmp/kestrix-walk-kestrix.txt | median); kc=$(cut -d' ' -f2 /tmp/kestrix-walk-kestrix.txt | median)
printf '%-10s %10s %10s\n' tool "wall s" "cpu s"
printf '%-10s %10s %10s\n' find "$fw" "$fc" kestrix "$kw" "$kc"
awk -v kw="$kw" -v fw="$fw" -v kc="$kc" -v fc="$fc" \
  'BEGIN { printf "ratio kestrix / find: wall %.2f, cpu %.2f (goal: at most 1.5)\n", kw / fw, kc / fc }'
