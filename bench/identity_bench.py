#!/usr/bin/env python3
"""Byte-mode scale cases and deep trees against jdupes and find, in one run.

Cases (each built once under --corpus, then every tool run --runs times, interleaved, with the
files in the page cache):
  tiny     100,000 seven-byte files of one size (few equal): bytes and crc32 vs jdupes
  tail     8,000 files of 512 KiB that differ only in their last byte: bytes and crc32 vs jdupes
  walk     the tiny tree walked: kestrix-cli in name mode (walk + name sort) vs find -printf
  million  1,000,000 seven-byte files in 1,000 folders (400,000 groups): crc32 vs jdupes and find
  deep     20,000 nested folders under `ulimit -n 256` and a 1 MB stack: every file found
Prints median wall time, peak RSS, groups, and each Kestrix run's ratio to its peer.

Usage: bench/identity_bench.py [--cli build/release/src/cli/kestrix-cli] [--corpus /var/tmp/kestrix-identity]
                               [--runs 3] [--cases tiny,tail,walk,deep] [--tail-files 8000]
"""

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


def build_deep(root, levels):
    if os.path.exists(os.path.join(root, ".done")):
        return
    os.makedirs(root, exist_ok=True)
    fd = os.open(root, os.O_RDONLY)
    for level in range(levels):
        os.mkdir("d", dir_fd=fd)
        nxt = os.open("d", os.O_RDONLY, dir_fd=fd)
        os.close(fd)
        fd = nxt
        if level in (0, levels // 2, levels - 1):
            f = os.open("file", os.O_WRONLY | os.O_CREAT, 0o644, dir_fd=fd)
            os.write(f, b"deep")
            os.close(f)
    os.close(fd)
    open(os.path.join(root, ".done"), "w").close()


def kestrix(cli, settings, mode, root):
    return [cli, "scan", "--settings", settings, "--no-skip-temp-files", "--no-skip-hidden-files",
            "--mode", mode, "--format", "json", root]


def groups_of(name, out):
    if name.startswith("kestrix"):
        return len(json.loads(out)["groups"])
    if name == "jdupes":
        return len(blank_line_groups(out))
    return out.count(b"\n")  # find: lines


def bench(title, runs, root, tools, ratios):
    print("\n== %s (%s)" % (title, root))
    results = {name: [] for name, _ in tools}
    outs = {}
    for _ in range(runs):
        for name, argv in tools:
            warm(root)
            wall, cpu, rss, out = run_once(argv, tempfile.gettempdir())
            results[name].append((wall, cpu, rss))
            outs[name] = out
    med = {}
    print("%-16s %8s %8s %8s %9s" % ("tool", "wall s", "cpu s", "RSS MB", "groups"))
    for name, _ in tools:
        walls = [r[0] for r in results[name]]
        med[name] = statistics.median(walls)
        print("%-16s %8.2f %8.2f %8.0f %9d" % (name, med[name], statistics.median(r[1] for r in results[name]),
                                               max(r[2] for r in results[name]), groups_of(name, outs[name])))
    for ours, peer in ratios:
        print("ratio %s / %s = %.2f" % (ours, peer, med[ours] / med[peer]))


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--cli", default="build/release/src/cli/kestrix-cli")
    ap.add_argument("--corpus", default="/var/tmp/kestrix-identity")
    ap.add_argument("--runs", type=int, default=3)
    ap.add_argument("--cases", default="tiny,tail,walk,deep")
    ap.add_argument("--tail-files", type=int, default=8000)
    args = ap.parse_args()
    cli = os.path.abspath(args.cli)
    cases = args.cases.split(",")
    settings = os.path.join(tempfile.mkdtemp(), "Kestrix.ini")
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
    if "million" in cases:
        million = os.path.join(args.corpus, "million")
        build_million(million)
        bench("1,000,000 seven-byte files", args.runs, million,
              [("kestrix crc32", kestrix(cli, settings, "crc32", million)),
               ("jdupes", ["jdupes", "-r", "-q", million]),
               ("find", ["find", million, "-type", "f", "-printf", "%s %T@ %p\\n"])],
              [("kestrix crc32", "jdupes"), ("kestrix crc32", "find")])
    if "deep" in cases:
        deep = os.path.join(args.corpus, "deep20000")
        build_deep(deep, 20000)
        script = 'ulimit -n 256 && ulimit -s 1024 && exec "$0" "$@"'
        proc = subprocess.run(["/bin/sh", "-c", script] + kestrix(cli, settings, "crc32", deep),
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        doc = json.loads(proc.stdout) if proc.returncode == 0 else {}
        print("\n== 20,000 levels, ulimit -n 256, 1 MB stack: exit %d, files scanned %s, groups %s, errors %s"
              % (proc.returncode, doc.get("totals", {}).get("filesScanned"), len(doc.get("groups", [])),
                 len(doc.get("errors", []))))


if __name__ == "__main__":
    main()
