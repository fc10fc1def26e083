#!/usr/bin/env python3
"""Byte-mode scale cases and deep trees against jdupes and find, in one run.

Cases (each built once under --corpus, then every tool run --runs times, interleaved, with the
files in the page cache):
  tiny     100,000 seven-byte files of one size (few equal): bytes and crc32 vs jdupes
  tail     8,000 files of 512 KiB that differ only in their last byte: bytes and crc32 vs jdupes
  walk     the tiny tree walked: kestrix-cli in name mode (walk + name sort) vs find -printf
  million  1,000,000 seven-byte files in 1,000 folders (400,000 groups): crc32 vs jdupes and find,
           time and peak memory
  flat     the same 1,000,000 files in one folder: crc32 vs jdupes
  perfile  bytes of peak memory per file beyond its name (a UTF-16 copy), for the million and flat
           trees: (peak RSS of the crc32 search - peak RSS of a search of an empty folder) / files
  walkonly the walk alone (bench/kestrix_walk_bench) vs find -printf on the million tree, and its
           peak memory per file beyond the name for the million and flat trees
  corpus   the 50,000-file tree of compare_corpus.py: crc32 and bytes vs jdupes
  deep     20,000 nested folders under `ulimit -n 256` and a 1 MB stack, a file at 3 levels and
           a file at every level: every file found, and the peak RSS (paths held once: linear)
  goals    the million-file goals in one run: million, walkonly and perfile, then one line per
           goal with its measured ratio or size
Prints median wall time, every run's wall time, peak RSS, groups, each Kestrix run's ratio to its
peer, and the load average before and after each case (other work on the machine slows every tool
alike only when it leaves cores free: read the ratios with the load and the spread of the runs).

Usage: bench/identity_bench.py [--cli build/release/src/cli/kestrix-cli] [--corpus /var/tmp/kestrix-identity]
                               [--runs 3] [--big-runs 2] [--cases tiny,tail,walk,deep] [--tail-files 8000]
                               [--corpus50k /var/tmp/kestrix-compare/large]
All cases: --cases tiny,tail,walk,walkonly,million,flat,perfile,corpus,deep
"""

GOALS = {"crc32 time": 0.5, "crc32 peak": 1.0, "walk": 1.3, "bytes per file": 250}

import argparse
import json
import os
import random
import statistics
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from compare_bench import blank_line_groups, run_once, warm  # noqa: E402


def build_tiny(root):
    if os.path.exists(os.path.join(root, ".done")):
        return
    for d in range(100):
        folder = os.path.join(root, "d%03d" % d)
        os.makedirs(folder, exist_ok=True)
        for i in range(1000):
            with open(os.path.join(folder, "f%04d" % i), "wb") as f:
                # 1 in 50 files repeats an earlier content, the rest are unique
                n = d * 1000 + i
                f.write(b"%07d" % (n - 1 if n % 50 == 1 else n))
    open(os.path.join(root, ".done"), "w").close()


def build_million(root):
    """1,000,000 seven-byte files in 1,000 folders: 400,000 pairs and 200,000 unique files."""
    if os.path.exists(os.path.join(root, ".done")):
        return
    for d in range(1000):
        folder = os.path.join(root, "d%03d" % d)
        os.makedirs(folder, exist_ok=True)
        for i in range(1000):
            n = d * 1000 + i
            content = n // 2 if n < 800000 else n
            with open(os.path.join(folder, "f%03d" % i), "wb") as f:
                f.write(b"%07d" % content)
    open(os.path.join(root, ".done"), "w").close()


def build_flat(root):
    """The million tree's files in one folder."""
    if os.path.exists(os.path.join(root, ".done")):
        return
    os.makedirs(root, exist_ok=True)
    for n in range(1000000):
        content = n // 2 if n < 800000 else n
        with open(os.path.join(root, "f%06d" % n), "wb") as f:
            f.write(b"%07d" % content)
    open(os.path.join(root, ".done"), "w").close()


def build_tail(root, count):
    if os.path.exists(os.path.join(root, ".done")):
        return
    body = bytes(random.Random(3).getrandbits(8) for _ in range(512 * 1024 - 4))
    for i in range(count):
        folder = os.path.join(root, "d%02d" % (i // 1000))
        os.makedirs(folder, exist_ok=True)
        with open(os.path.join(folder, "f%05d" % i), "wb") as f:
            f.write(body + i.to_bytes(4, "big"))
    open(os.path.join(root, ".done"), "w").close()


def build_deep(root, levels, every_level=False):
    """A chain of `levels` nested folders; a file at three depths, or one at every depth with a
    content of its own (one size, so every file is read, and no group to print)."""
    if os.path.exists(os.path.join(root, ".done")):
        return
    os.makedirs(root, exist_ok=True)
    fd = os.open(root, os.O_RDONLY)
    for level in range(levels):
        os.mkdir("d", dir_fd=fd)
        nxt = os.open("d", os.O_RDONLY, dir_fd=fd)
        os.close(fd)
        fd = nxt
        if every_level or level in (0, levels // 2, levels - 1):
            f = os.open("file", os.O_WRONLY | os.O_CREAT, 0o644, dir_fd=fd)
            os.write(f, b"%07d" % level if every_level else b"deep")
            os.close(f)
    os.close(fd)
    open(os.path.join(root, ".done"), "w").close()


def kestrix(cli, settings, mode, root):
    return [cli, "scan", "--settings", settings, "--no-skip-temp-files", "--no-skip-hidden-files",
            "--mode", mode, "--format", "json", root]


def groups_of(name, out):
    if name == "kestrix walk":
        return -1  # the walk alone forms no groups
    if name.startswith("kestrix"):
        return len(json.loads(out)["groups"])
    if name == "jdupes":
        return len(blank_line_groups(out))
    return out.count(b"\n")  # find: lines


def bench(title, runs, root, tools, ratios):
    print("\n== %s (%s), load %.1f" % (title, root, os.getloadavg()[0]), flush=True)
    results = {name: [] for name, _ in tools}
    outs = {}
    for _ in range(runs):
        for name, argv in tools:
            warm(root)
            wall, cpu, rss, out = run_once(argv, tempfile.gettempdir())
            results[name].append((wall, cpu, rss))
            outs[name] = out
    med = {}
    peak = {}
    print("%-16s %8s %8s %8s %9s  %s" % ("tool", "wall s", "cpu s", "RSS MB", "groups", "each run's wall s"))
    for name, _ in tools:
        walls = [r[0] for r in results[name]]
        med[name] = statistics.median(walls)
        peak[name] = max(r[2] for r in results[name])
        print("%-16s %8.2f %8.2f %8.0f %9d  %s" % (name, med[name], statistics.median(r[1] for r in results[name]),
                                                   peak[name], groups_of(name, outs[name]),
                                                   " ".join("%.2f" % w for w in walls)))
    for ours, peer in ratios:
        print("ratio %s / %s = %.2f (time), %.2f (peak memory)" % (ours, peer, med[ours] / med[peer],
                                                                   peak[ours] / peak[peer]))
    print("load after: %.1f" % os.getloadavg()[0], flush=True)
    return med, peak


def per_file_bytes(cli, settings, root, files, name_chars):
    """Peak memory of a crc32 search per file beyond the name's own UTF-16 bytes."""
    empty = tempfile.mkdtemp()
    base = max(run_once(kestrix(cli, settings, "crc32", empty), tempfile.gettempdir())[2] for _ in range(2))
    os.rmdir(empty)
    warm(root)
    rss = run_once(kestrix(cli, settings, "crc32", root), tempfile.gettempdir())[2]
    value = (rss - base) * 1024 * 1024 / files - 2 * name_chars
    print("%s: peak %.0f MB, empty-folder search %.0f MB: %.0f bytes per file beyond its name"
          % (root, rss, base, value), flush=True)
    return value


def print_goals(summary):
    print("\n== million-file goals, load %.1f" % os.getloadavg()[0])
    lines = [("1M crc32 time / jdupes", "crc32 time", "at most"),
             ("1M crc32 peak memory / jdupes", "crc32 peak", "at most"),
             ("walk alone / find -printf", "walk", "at most"),
             ("bytes per file, 1,000 folders", "bytes nested", "below"),
             ("bytes per file, one folder", "bytes flat", "below")]
    for title, key, how in lines:
        if key in summary:
            goal = GOALS["bytes per file" if key.startswith("bytes") else key]
            met = summary[key] < goal if how == "below" else summary[key] <= goal
            print("%-32s %8.2f  (goal: %s %g) %s" % (title, summary[key], how, goal, "met" if met else "NOT MET"))


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--cli", default="build/release/src/cli/kestrix-cli")
    ap.add_argument("--corpus", default="/var/tmp/kestrix-identity")
    ap.add_argument("--runs", type=int, default=3)
    ap.add_argument("--cases", default="tiny,tail,walk,deep")
    ap.add_argument("--tail-files", type=int, default=8000)
    ap.add_argument("--big-runs", type=int, default=2, help="runs of the million-file cases")
    ap.add_argument("--corpus50k", default="/var/tmp/kestrix-compare/large")
    args = ap.parse_args()
    cli = os.path.abspath(args.cli)
    cases = args.cases.split(",")
    if "goals" in cases:
        cases += ["million", "walkonly", "perfile"]
    summary = {}
    settings = os.path.join(tempfile.mkdtemp(), "Kestrix.ini")
    open(settings, "w").close()  # the defaults; the CLI wants the file to exist
    tiny = os.path.join(args.corpus, "tiny")
    if "tiny" in cases or "walk" in cases:
        build_tiny(tiny)
    if "tiny" in cases:
        bench("100,000 seven-byte files", args.runs, tiny,
              [("kestrix bytes", kestrix(cli, settings, "bytes", tiny)),
               ("kestrix crc32", kestrix(cli, settings, "crc32", tiny)), ("jdupes", ["jdupes", "-r", "-q", tiny])],
              [("kestrix bytes", "jdupes"), ("kestrix crc32", "jdupes")])
    if "tail" in cases:
        tail = os.path.join(args.corpus, "tail%d" % args.tail_files)
        build_tail(tail, args.tail_files)
        bench("%d files of 512 KiB differing in the last byte" % args.tail_files, args.runs, tail,
              [("kestrix bytes", kestrix(cli, settings, "bytes", tail)),
               ("kestrix crc32", kestrix(cli, settings, "crc32", tail)), ("jdupes", ["jdupes", "-r", "-q", tail])],
              [("kestrix bytes", "jdupes"), ("kestrix crc32", "jdupes")])
    if "walk" in cases:
        bench("walk of 100,000 files", args.runs, tiny,
              [("kestrix name", kestrix(cli, settings, "name", tiny)),
               ("find", ["find", tiny, "-type", "f", "-printf", "%s %T@ %p\\n"])], [("kestrix name", "find")])
    million = os.path.join(args.corpus, "million")
    flat = os.path.join(args.corpus, "flat")
    if "million" in cases or "perfile" in cases or "walkonly" in cases:
        build_million(million)
    if "flat" in cases or "perfile" in cases or "walkonly" in cases:
        build_flat(flat)
    if "million" in cases:
        med, peak = bench("1,000,000 seven-byte files in 1,000 folders", args.big_runs, million,
              [("kestrix crc32", kestrix(cli, settings, "crc32", million)),
               ("jdupes", ["jdupes", "-r", "-q", million]),
               ("find", ["find", million, "-type", "f", "-printf", "%s %T@ %p\\n"])],
              [("kestrix crc32", "jdupes"), ("kestrix crc32", "find")])
        summary["crc32 time"] = med["kestrix crc32"] / med["jdupes"]
        summary["crc32 peak"] = peak["kestrix crc32"] / peak["jdupes"]
    if "flat" in cases:
        bench("1,000,000 seven-byte files in one folder", args.big_runs, flat,
              [("kestrix crc32", kestrix(cli, settings, "crc32", flat)),
               ("jdupes", ["jdupes", "-r", "-q", flat])], [("kestrix crc32", "jdupes")])
    if "walkonly" in cases:
        walker = os.path.join(os.path.dirname(cli), "..", "..", "bench", "kestrix_walk_bench")
        med, _ = bench("walk alone of 1,000,000 files in 1,000 folders", args.big_runs, million,
                       [("kestrix walk", [walker, million, "1"]),
                        ("find", ["find", million, "-type", "f", "-printf", "%s %T@ %p\\n"])],
                       [("kestrix walk", "find")])
        summary["walk"] = med["kestrix walk"] / med["find"]
        for root in (million, flat):
            warm(root)
            out = subprocess.run([walker, root, "1", "--memory"], stdout=subprocess.PIPE, check=True).stdout
            print("%s: %s" % (root, out.decode().splitlines()[0]), flush=True)
    if "perfile" in cases:
        print("\n== bytes per file, load %.1f" % os.getloadavg()[0])
        summary["bytes nested"] = per_file_bytes(cli, settings, million, 1000000, 4)
        summary["bytes flat"] = per_file_bytes(cli, settings, flat, 1000000, 7)
    if "corpus" in cases:
        sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
        import compare_corpus  # noqa: E402
        compare_corpus.build("large", args.corpus50k)
        bench("50,000-file corpus", args.runs, args.corpus50k,
              [("kestrix crc32", kestrix(cli, settings, "crc32", args.corpus50k)),
               ("kestrix bytes", kestrix(cli, settings, "bytes", args.corpus50k)),
               ("jdupes", ["jdupes", "-r", "-q", args.corpus50k])],
              [("kestrix crc32", "jdupes"), ("kestrix bytes", "jdupes")])
    if "deep" in cases:
        for name, every_level in (("deep20000", False), ("deep20000-every", True)):
            deep = os.path.join(args.corpus, name)
            build_deep(deep, 20000, every_level)
            timing = os.path.join(tempfile.mkdtemp(), "time.txt")
            script = 'ulimit -n 256 && ulimit -s 1024 && exec /usr/bin/time -o "%s" -f %%M "$0" "$@"' % timing
            proc = subprocess.run(["/bin/sh", "-c", script] + kestrix(cli, settings, "crc32", deep),
                                  stdout=subprocess.PIPE, stderr=subprocess.PIPE)
            doc = json.loads(proc.stdout) if proc.returncode == 0 else {}
            rss = int(open(timing).read().split()[-1]) / 1024.0 if os.path.exists(timing) else -1
            print("\n== 20,000 levels, a file %s, ulimit -n 256, 1 MB stack: exit %d, files scanned %s, "
                  "groups %s, errors %s, peak RSS %.1f MB"
                  % ("at every level" if every_level else "at 3 levels", proc.returncode,
                     doc.get("totals", {}).get("filesScanned"), len(doc.get("groups", [])),
                     len(doc.get("errors", [])), rss), flush=True)
    if summary:
        print_goals(summary)


if __name__ == "__main__":
    main()
