#!/usr/bin/env python3
"""Rescans with the checksum cache: first search, warm and cold rescan, against no cache and the walk.

On each corpus (the 50,000-file, 2 GB corpus of compare_corpus.py and a tree of one million small
files) and in one run, interleaved so that all see the same machine load, it times `--runs` times:

  find            find -type f with sizes and times: the walk of a tree by the system's tool
  walk            kestrix-cli in name mode: its own walk, sorting by name and grouping
  off             CRC32 mode without the cache (--cache off)
  first           CRC32 mode with an emptied cache: reads everything and writes the cache
  rescan          CRC32 mode with the cache of the previous run, nothing changed

each with the page cache warm and, where the machine lets it drop the page cache (root and a
writable /proc/sys/vm/drop_caches), cold; elsewhere "cold" evicts the files' data from the page
cache (posix_fadvise) and keeps the inodes, which the report says. Then it prints the medians, the
ratios the goals name (rescan / walk at most 1.5, first / off at most 1.1), the groups of every
variant against those without a cache, and the database's bytes per file.

Usage: bench/cache_bench.py [--cli build/release/src/cli/kestrix-cli] [--scale large|million|both]
                            [--corpus /var/tmp/kestrix-cache] [--runs 3]
"""

import argparse
import json
import os
import random
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import compare_corpus  # noqa: E402


def build_million(root, total=1_000_000):
    """One million files of 1 to 4,096 bytes, a third of them copies, 1,000 to a folder."""
    marker = os.path.join(root, ".complete-%d" % total)
    if os.path.exists(marker):
        return "%d files" % total
    shutil.rmtree(root, ignore_errors=True)
    rng = random.Random(1_000_000)
    contents = []
    for i in range(total):
        if i % 1000 == 0:
            folder = os.path.join(root, "d%03d" % (i // 100_000), "s%03d" % (i // 1000 % 100))
            os.makedirs(folder, exist_ok=True)
        if contents and rng.random() < 0.33:
            data = rng.choice(contents)
        else:
            data = rng.randbytes(rng.randrange(1, 4097))
            if len(contents) < 50_000:
                contents.append(data)
        with open(os.path.join(folder, "f%07d.dat" % i), "wb") as f:
            f.write(data)
    open(marker, "w").close()
    return "%d files" % total


def can_drop_caches():
    try:
        with open("/proc/sys/vm/drop_caches", "w") as f:
            f.write("3\n")
        return True
    except OSError:
        return False


def make_cold(root, drop):
    os.sync()
    if drop:
        with open("/proc/sys/vm/drop_caches", "w") as f:
            f.write("3\n")
        return
    for dirpath, _, names in os.walk(root):
        for n in names:
            p = os.path.join(dirpath, n)
            if os.path.islink(p):
                continue
            try:
                fd = os.open(p, os.O_RDONLY)
            except OSError:
                continue
            os.posix_fadvise(fd, 0, 0, os.POSIX_FADV_DONTNEED)
            os.close(fd)


def make_warm(root):
    buffer = bytearray(1 << 20)
    for dirpath, _, names in os.walk(root):
        for n in names:
            p = os.path.join(dirpath, n)
            if not os.path.islink(p):
                with open(p, "rb", buffering=0) as f:
                    while f.readinto(buffer):
                        pass


def timed(argv, env):
    start = time.perf_counter()
    proc = subprocess.run(argv, env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    wall = time.perf_counter() - start
    if proc.returncode != 0:
        raise RuntimeError("%s exited with %d: %s" % (" ".join(argv[:3]), proc.returncode, proc.stderr[-500:]))
    return wall, proc.stdout


def groups_of(out):
    doc = json.loads(out)
    return sorted(sorted(f["path"] for f in g["files"]) for g in doc["groups"]), doc["totals"]["filesFromCache"]


def bench(name, root, cli, runs, drop):
    scratch = tempfile.mkdtemp(prefix="kestrix-cache-bench-")
    settings = os.path.join(scratch, "Kestrix.ini")
    open(settings, "w").close()
    env = dict(os.environ, XDG_CACHE_HOME=os.path.join(scratch, "cache"), HOME=scratch)
    scan = [cli, "scan", "--settings", settings, "--no-skip-temp-files", "--no-skip-hidden-files", "--format",
            "json"]
    variants = {
        "find": lambda: ["find", root, "-type", "f", "-printf", "%s %T@ %p\n"],
        "walk": lambda: scan + ["--mode", "name", "--cache", "off", root],
        "off": lambda: scan + ["--mode", "crc32", "--cache", "off", root],
        "first": lambda: scan + ["--mode", "crc32", "--cache", "on", root],
        "rescan": lambda: scan + ["--mode", "crc32", "--cache", "on", root],
    }
    clear = [cli, "cache", "--settings", settings, "--clear"]
    times = {(v, t): [] for v in variants for t in ("warm", "cold")}
    groups = {}
    answered = {}
    for r in range(runs):
        for temperature in ("warm", "cold"):
            for v, argv in variants.items():
                if v == "first":
                    subprocess.run(clear, env=env, check=True, stdout=subprocess.DEVNULL)
                if temperature == "warm":
                    make_warm(root)
                else:
                    make_cold(root, drop)
                wall, out = timed(argv(), env)
                times[(v, temperature)].append(wall)
                if v not in ("find", "walk"):
                    groups[(v, temperature, r)], answered[(v, temperature, r)] = groups_of(out)
    stats = subprocess.run([cli, "cache", "--settings", settings, "--stats"], env=env, check=True,
                           stdout=subprocess.PIPE, text=True).stdout
    shutil.rmtree(scratch)

    med = {k: statistics.median(v) for k, v in times.items()}
    cold = "cold (page cache dropped)" if drop else "cold (file data evicted, inodes cached)"
    print("%-8s %10s %10s" % ("variant", "warm s", "cold s"))
    for v in variants:
        print("%-8s %10.3f %10.3f" % (v, med[(v, "warm")], med[(v, "cold")]))
    for t, label in (("warm", "warm"), ("cold", cold)):
        print("%s: rescan / walk %.2f, rescan / find %.2f (goal: at most 1.5); first / off %.2f (goal: at most "
              "1.1); rescan / off %.2f" % (label, med[("rescan", t)] / med[("walk", t)],
                                          med[("rescan", t)] / med[("find", t)],
                                          med[("first", t)] / med[("off", t)], med[("rescan", t)] / med[("off", t)]))
    reference = groups[("off", "warm", 0)]
    same = all(g == reference for g in groups.values())
    print("groups: %d, every variant the same as without the cache: %s" % (len(reference), "yes" if same else "NO"))
    print("files answered from the cache by the rescans: %s" %
          sorted({a for (v, _, _), a in answered.items() if v == "rescan"}))
    entries = bytes_ = 0
    for line in stats.splitlines():
        if line.startswith("Entries:"):
            entries = int(line.split()[1])
        if line.startswith("Size:"):
            bytes_ = int(line.split()[1])
    print("cache: %d entries, %d bytes, %.0f bytes per entry (goal: at most 150)" %
          (entries, bytes_, bytes_ / entries if entries else 0))


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--cli")
    ap.add_argument("--scale", choices=["large", "million", "both"], default="both")
    ap.add_argument("--corpus", default="/var/tmp/kestrix-cache")
    ap.add_argument("--runs", type=int, default=3)
    args = ap.parse_args()
    cli = args.cli
    if not cli:
        top = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
        subprocess.run(["cmake", "--preset", "release"], cwd=top, check=True, stdout=subprocess.DEVNULL)
        subprocess.run(["cmake", "--build", "--preset", "release", "--target", "kestrix-cli"], cwd=top,
                       check=True, stdout=subprocess.DEVNULL)
        cli = os.path.join(top, "build", "release", "src", "cli", "kestrix-cli")
    drop = can_drop_caches()
    if args.scale in ("large", "both"):
        root = os.path.join(args.corpus, "large")
        print("\n== 50,000 files: %s at %s" % (compare_corpus.build("large", root), root), flush=True)
        bench("large", root, os.path.abspath(cli), args.runs, drop)
    if args.scale in ("million", "both"):
        root = os.path.join(args.corpus, "million")
        print("\n== one million small files: %s at %s" % (build_million(root), root), flush=True)
        bench("million", root, os.path.abspath(cli), args.runs, drop)


if __name__ == "__main__":
    main()
