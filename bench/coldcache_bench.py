#!/usr/bin/env python3
"""Cold-cache duplicate search: Kestrix against jdupes, rdfind, rmlint and a read floor.

Every run starts with the page cache dropped (echo 3 > /proc/sys/vm/drop_caches), so only root
can run it; elsewhere it says so and skips. The tools run interleaved, round after round, and the
medians are printed. The floor is readfloor.cpp: the walk and exactly the bytes a correct finder
must read (first blocks and tails of files that share a size, whole files only where those
match), at the best of several depths measured in the same run.

Sets: "corpus" is the 50,000-file, 2 GB tree of compare_corpus.py; "large" is 40 files of 256 MB
in 20 pairs of equal content; "million" is 1,000,000 seven-byte files in 1,000 folders, timed
against `find` (optional: it takes long to build and to run).

    sudo bench/coldcache_bench.py --cli build/release/src/cli/kestrix-cli [--sets corpus,large]
                                  [--root /var/tmp/kestrix-cold] [--runs 3] [--warm]
"""

import argparse
import collections
import hashlib
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import compare_corpus  # noqa: E402

BLOCK = 65521
TAIL = 4096
FLOOR_DEPTHS = (4, 16, 64)


def drop_caches():
    os.sync()
    with open("/proc/sys/vm/drop_caches", "w") as f:
        f.write("3\n")


def build_large(root):
    """40 files of 256 MB: 20 pairs, each pair of one content, every pair's content its own."""
    marker = os.path.join(root, ".complete")
    if os.path.exists(marker):
        return
    shutil.rmtree(root, ignore_errors=True)
    os.makedirs(root)
    chunk = 1 << 20
    for pair in range(20):
        seed = hashlib.sha256(b"pair %d" % pair).digest()
        block = (seed * (chunk // len(seed) + 1))[:chunk]
        for copy in ("a", "b"):
            with open(os.path.join(root, "pair%02d-%s.bin" % (pair, copy)), "wb") as f:
                for i in range(256):
                    f.write(i.to_bytes(4, "little") + block[4:])
    open(marker, "w").close()


def build_million(root):
    marker = os.path.join(root, ".complete")
    if os.path.exists(marker):
        return
    shutil.rmtree(root, ignore_errors=True)
    for d in range(1000):
        folder = os.path.join(root, "d%03d" % d)
        os.makedirs(folder)
        for i in range(1000):
            with open(os.path.join(folder, "f%03d" % i), "wb") as f:
                f.write(b"%07d" % ((d * 1000 + i) % 50000))
    open(marker, "w").close()


def must_read(root):
    """The reads a correct finder must make, as readfloor's list: size groups of two or more
    files (hard links counted once) need the first block (and the last 4 KiB from two blocks on);
    the rest only where first block and tail match another file's."""
    by_size = collections.defaultdict(list)
    seen = set()
    for dirpath, _, names in os.walk(os.fsencode(root)):
        for n in names:
            p = os.path.join(dirpath, n)
            st = os.lstat(p)
            if not os.path.isfile(p) or os.path.islink(p) or st.st_size == 0:
                continue
            if (st.st_dev, st.st_ino) in seen:
                continue
            seen.add((st.st_dev, st.st_ino))
            by_size[st.st_size].append(p)
    reads = []
    total = 0
    for size, paths in by_size.items():
        if len(paths) < 2:
            continue
        keys = collections.defaultdict(list)
        for p in paths:
            with open(p, "rb") as f:
                head = f.read(BLOCK)
                tail = b""
                if size >= 2 * BLOCK:
                    f.seek(size - TAIL)
                    tail = f.read(TAIL)
            reads.append((1, 0, min(size, BLOCK), p))
            total += min(size, BLOCK)
            if size >= 2 * BLOCK:
                reads.append((1, size - TAIL, TAIL, p))
                total += TAIL
            keys[(hashlib.sha1(head).digest(), hashlib.sha1(tail).digest())].append(p)
        if size > BLOCK:
            for same in keys.values():
                if len(same) > 1:
                    for p in same:
                        reads.append((2, BLOCK, size - BLOCK, p))
                        total += size - BLOCK
    return reads, total


def write_reads(reads, path):
    with open(path, "wb") as f:
        for phase, offset, length, p in reads:
            f.write(b"%d\0%d\0%d\0" % (phase, offset, length) + p + b"\0")


def timed(argv, cwd):
    start = time.perf_counter()
    proc = subprocess.run(argv, cwd=cwd, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    wall = time.perf_counter() - start
    if proc.returncode != 0:
        raise RuntimeError("%s exited with %d: %s" % (argv[0], proc.returncode, proc.stderr[-500:]))
    return wall


def tools(cli, settings, scratch, floor, reads, include_peers, extra, before):
    # Without the checksum cache: with it, every run after the first answers from the cache and
    # reads next to nothing, which is not what this measures.
    def kestrix(binary):
        return [binary, "scan", "--settings", settings, "--no-skip-temp-files", "--no-skip-hidden-files",
                "--mode", "crc32", "--cache", "off", "--format", "json", "--output", os.path.join(scratch, "k.json")]
    table = [("kestrix", lambda d: kestrix(cli) + extra + [d])]
    if before:
        table.append(("kestrix before", lambda d: kestrix(before) + [d]))
    for depth in FLOOR_DEPTHS:
        table.append(("floor depth %d" % depth, lambda d, depth=depth: [floor, str(depth), d, reads]))
    if include_peers:
        rd_out = os.path.join(scratch, "rdfind.txt")
        rm_out = os.path.join(scratch, "rmlint.txt")
        table += [
            ("jdupes", lambda d: ["jdupes", "-r", "-q", "-o", "name", d]),
            ("rdfind", lambda d: ["rdfind", "-makeresultsfile", "true", "-outputname", rd_out, d]),
            ("rmlint", lambda d: ["rmlint", "-T", "df", "--hidden", "-o", "fdupes:" + rm_out, d]),
        ]
    return table


def warm_read(root):
    buffer = bytearray(1 << 20)
    for dirpath, _, names in os.walk(os.fsencode(root)):
        for n in names:
            p = os.path.join(dirpath, n)
            if os.path.isfile(p) and not os.path.islink(p):
                with open(p, "rb", buffering=0) as f:
                    while f.readinto(buffer):
                        pass


def bench(name, root, cli, floor, runs, warm, extra, before, peers=True, find=False):
    scratch = tempfile.mkdtemp(prefix="kestrix-cold-")
    reads, total = must_read(root)
    reads_file = os.path.join(scratch, "reads")
    write_reads(reads, reads_file)
    settings = os.path.join(scratch, "Kestrix.ini")
    open(settings, "w").close()  # empty: the defaults
    table = tools(cli, settings, scratch, floor, reads_file, peers, extra, before)
    if find:
        table.append(("find", lambda d: ["find", d, "-printf", "%s\n"]))
    times = {t: [] for t, _ in table}
    warm_times = {t: [] for t, _ in table}
    for _ in range(runs):
        for tool, argv in table:
            drop_caches()
            times[tool].append(timed(argv(root), scratch))
            if warm and not tool.startswith("floor"):
                warm_read(root)
                warm_times[tool].append(timed(argv(root), scratch))
    shutil.rmtree(scratch)
    med = {t: statistics.median(v) for t, v in times.items()}
    best_floor = min(v for t, v in med.items() if t.startswith("floor"))
    print("\n== %s: %s, %d runs, cold (page cache dropped before every run); a correct finder reads "
          "%.1f MB" % (name, root, runs, total / 1e6))
    print("%-16s %9s %9s  %s" % ("tool", "median s", "÷ floor", "all runs"))
    for tool, _ in table:
        print("%-16s %9.3f %9.2f  %s" % (tool, med[tool], med[tool] / best_floor,
                                         " ".join("%.2f" % v for v in times[tool])))
    if peers:
        print("jdupes / kestrix cold: %.2f (goal at least 3); kestrix / floor: %.2f (goal at most 1.3)"
              % (med["jdupes"] / med["kestrix"], med["kestrix"] / best_floor))
    if find:
        print("kestrix / find cold: %.2f (goal at most 3)" % (med["kestrix"] / med["find"]))
    if warm:
        wmed = {t: statistics.median(v) for t, v in warm_times.items() if v}
        print("warm medians: " + ", ".join("%s %.3f" % (t, v) for t, v in wmed.items()))
        if "jdupes" in wmed:
            print("jdupes / kestrix warm: %.2f (goal at least 2)" % (wmed["jdupes"] / wmed["kestrix"]))
    return med, total


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--cli", required=True)
    ap.add_argument("--sets", default="corpus,large")
    ap.add_argument("--root", default="/var/tmp/kestrix-cold")
    ap.add_argument("--runs", type=int, default=3)
    ap.add_argument("--warm", action="store_true", help="also time each tool warm, after a full read")
    ap.add_argument("--io-depth", type=int, default=0, help="passed to Kestrix when above 0")
    ap.add_argument("--skip-peers", action="store_true", help="time Kestrix and the floor only")
    ap.add_argument("--before", help="an earlier kestrix-cli, timed alongside with its own defaults")
    args = ap.parse_args()
    if os.geteuid() != 0:
        print("coldcache_bench: not root, so the page cache cannot be dropped between runs: skipped.")
        return
    print("Runs as root: the page cache is dropped (echo 3 > /proc/sys/vm/drop_caches) before every run.")
    for tool in ("jdupes", "rdfind", "rmlint", "g++"):
        if shutil.which(tool) is None:
            sys.exit("%s is missing" % tool)
    floor = os.path.join(tempfile.gettempdir(), "kestrix-readfloor")
    here = os.path.dirname(os.path.abspath(__file__))
    subprocess.run(["g++", "-O2", "-std=c++20", "-pthread", os.path.join(here, "readfloor.cpp"), "-o", floor],
                   check=True)
    cli = os.path.abspath(args.cli)
    extra = ["--io-depth", str(args.io_depth)] if args.io_depth > 0 else []
    before = os.path.abspath(args.before) if args.before else None
    sets = args.sets.split(",")
    if "corpus" in sets:
        root = os.path.join(args.root, "corpus")
        compare_corpus.build("large", root)
        bench("50,000-file corpus", root, cli, floor, args.runs, args.warm, extra, before, not args.skip_peers)
    if "large" in sets:
        root = os.path.join(args.root, "large")
        build_large(root)
        med, total = bench("40 files of 256 MB in 20 pairs", root, cli, floor, args.runs, False, extra, before,
                         not args.skip_peers)
        # The disk's sequential rate: one 256 MB file read cold, alone.
        drop_caches()
        one = os.path.join(root, "pair00-a.bin")
        start = time.perf_counter()
        with open(one, "rb", buffering=0) as f:
            buffer = bytearray(8 << 20)
            while f.readinto(buffer):
                pass
        rate = (256 << 20) / (time.perf_counter() - start)
        print("sequential read of one file: %.0f MB/s; kestrix read %.0f MB/s, %.0f %% of it (goal at "
              "least 90 %%)" % (rate / 1e6, total / med["kestrix"] / 1e6, 100 * total / med["kestrix"] / rate))
    if "million" in sets:
        root = os.path.join(args.root, "million")
        build_million(root)
        bench("1,000,000 files of 7 bytes", root, cli, floor, args.runs, False, extra, before, peers=False,
              find=True)


if __name__ == "__main__":
    main()
