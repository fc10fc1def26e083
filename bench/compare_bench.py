#!/usr/bin/env python3
"""Duplicate search against fdupes, jdupes, rmlint and rdfind on one corpus, in one run.

Builds the deterministic corpus of each scale (compare_corpus.py), then runs every tool `--runs`
times, interleaved so that all see the same machine load and each right after the whole corpus
was read into the page cache, and prints per tool
the median wall time, the median CPU time (user + system), the largest peak RSS, the groups and
files it found, and its wall-time ratio to Kestrix's CRC32 mode.

Usage: bench/compare_bench.py [--cli build/release/src/cli/kestrix-cli] [--scale small|large|both]
                              [--corpus /var/tmp/kestrix-compare] [--runs 5]
Without --cli the release preset is built first. Peers come from Debian: fdupes jdupes rmlint rdfind.
"""

import argparse
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import compare_corpus  # noqa: E402


def blank_line_groups(text):
    groups = [g for g in text.split(b"\n\n") if g.strip()]
    return [g.strip(b"\n").split(b"\n") for g in groups]


def rdfind_groups(path):
    ids = {}
    with open(path, "rb") as f:
        for line in f:
            if not line.startswith(b"#"):
                fields = line.rstrip(b"\n").split(b" ", 7)
                ids.setdefault(abs(int(fields[1])), []).append(fields[7])
    return list(ids.values())


def kestrix_groups(out, _):
    return [[os.fsencode(f["path"]) for f in g["files"]] for g in json.loads(out)["groups"]]


def tools(cli, settings, scratch):
    # Every tool with its own defaults, except that all of them look at hidden files and Kestrix
    # also searches below /var/tmp. Symbolic links are followed by none of them.
    kestrix = [cli, "scan", "--settings", settings, "--no-skip-temp-files", "--no-skip-hidden-files",
               "--format", "json"]
    rd_out = os.path.join(scratch, "rdfind.txt")
    rm_out = os.path.join(scratch, "rmlint.txt")
    return [
        ("kestrix crc32", lambda d: kestrix + ["--mode", "crc32", d], kestrix_groups),
        ("kestrix bytes", lambda d: kestrix + ["--mode", "bytes", d], kestrix_groups),
        ("fdupes", lambda d: ["fdupes", "-r", "-q", d], lambda out, _: blank_line_groups(out)),
        ("jdupes", lambda d: ["jdupes", "-r", "-q", d], lambda out, _: blank_line_groups(out)),
        ("rmlint", lambda d: ["rmlint", "-T", "df", "--hidden", "-o", "fdupes:" + rm_out, d],
         lambda out, _: blank_line_groups(open(rm_out, "rb").read())),
        ("rdfind", lambda d: ["rdfind", "-makeresultsfile", "true", "-outputname", rd_out, d],
         lambda out, _: rdfind_groups(rd_out)),
    ]


def warm(root):
    """Reads the whole corpus, so that every tool starts with it in the page cache. Done before each
    run: a machine may page out file data that has not been used for a few seconds."""
    buffer = bytearray(1 << 20)
    for dirpath, _, names in os.walk(os.fsencode(root)):
        for n in names:
            p = os.path.join(dirpath, n)
            if not os.path.islink(p):
                with open(p, "rb", buffering=0) as f:
                    while f.readinto(buffer):
                        pass


def run_once(argv, cwd):
    """Wall seconds, CPU seconds (user + system) and peak RSS in MB of one run, and its output."""
    timing = os.path.join(cwd, "time.txt")
    start = time.perf_counter()
    proc = subprocess.run(["/usr/bin/time", "-o", timing, "-f", "%U %S %M"] + argv, cwd=cwd,
                          stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    wall = time.perf_counter() - start
    if proc.returncode != 0:
        raise RuntimeError("%s exited with %d" % (argv[0], proc.returncode))
    user, system, rss = open(timing).read().split()[-3:]
    return wall, float(user) + float(system), int(rss) / 1024.0, proc.stdout


def explain(files, reference, root):
    """What the files one tool grouped and the other did not have in common."""
    def kind(path):
        st = os.lstat(path)
        if st.st_size == 0:
            return "empty"
        if st.st_nlink > 1:
            return "hard-linked"
        if any(part.startswith(b".") for part in os.path.relpath(path, os.fsencode(root)).split(b"/")):
            return "hidden"
        return "other"
    parts = []
    for sign, paths in (("+", files - reference), ("-", reference - files)):
        counts = {}
        for p in paths:
            counts[kind(p)] = counts.get(kind(p), 0) + 1
        parts += ["%s%d %s" % (sign, n, k) for k, n in sorted(counts.items())]
    return ", ".join(parts) or "same files"


def bench_scale(scale, root, cli, runs):
    print("\n== %s corpus: %s at %s" % (scale, compare_corpus.build(scale, root), root), flush=True)
    scratch = tempfile.mkdtemp(prefix="kestrix-compare-")
    settings = os.path.join(scratch, "Kestrix.ini")  # missing: defaults only
    table = tools(cli, settings, scratch)
    results = {name: [] for name, _, _ in table}
    found = {}
    for r in range(runs + 1):
        for name, argv, parse in table:
            warm(root)
            wall, cpu, rss, out = run_once(argv(root), scratch)
            if r == 0:  # warm-up run: only its result counts
                found[name] = parse(out, scratch)
            else:
                results[name].append((wall, cpu, rss))
    shutil.rmtree(scratch)
    base = statistics.median(w for w, _, _ in results["kestrix crc32"])
    print("%-14s %8s %8s %8s %7s %7s %8s  %s" % ("tool", "wall s", "cpu s", "RSS MB", "groups", "files",
                                                "÷ crc32", "files grouped, against kestrix crc32"))
    reference = {os.path.abspath(f) for g in found["kestrix crc32"] for f in g}
    for name, _, _ in table:
        wall = statistics.median(w for w, _, _ in results[name])
        cpu = statistics.median(c for _, c, _ in results[name])
        rss = max(m for _, _, m in results[name])
        files = {os.path.abspath(f) for g in found[name] for f in g}
        print("%-14s %8.3f %8.3f %8.1f %7d %7d %8.2f  %s" % (name, wall, cpu, rss, len(found[name]), len(files),
                                                            wall / base, explain(files, reference, root)))
    peers = [statistics.median(w for w, _, _ in results[n]) for n in ("fdupes", "jdupes", "rmlint", "rdfind")]
    print("fastest peer / kestrix crc32: %.2f (goal at least 1.5); fastest peer / kestrix bytes: %.2f "
          "(goal at least 1.0)" % (min(peers) / base,
                                   min(peers) / statistics.median(w for w, _, _ in results["kestrix bytes"])))


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--cli")
    ap.add_argument("--scale", choices=["small", "large", "both"], default="both")
    ap.add_argument("--corpus", default="/var/tmp/kestrix-compare")
    ap.add_argument("--runs", type=int, default=5)
    args = ap.parse_args()
    cli = args.cli
    if not cli:
        top = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
        subprocess.run(["cmake", "--preset", "release"], cwd=top, check=True, stdout=subprocess.DEVNULL)
        subprocess.run(["cmake", "--build", "--preset", "release", "--target", "kestrix-cli"], cwd=top,
                       check=True, stdout=subprocess.DEVNULL)
        cli = os.path.join(top, "build", "release", "src", "cli", "kestrix-cli")
    for tool in ("fdupes", "jdupes", "rmlint", "rdfind"):
        if shutil.which(tool) is None:
            sys.exit("%s is missing: apt-get install fdupes jdupes rmlint rdfind" % tool)
    for scale in (["small", "large"] if args.scale == "both" else [args.scale]):
        bench_scale(scale, os.path.join(args.corpus, scale), os.path.abspath(cli), args.runs)


if __name__ == "__main__":
    main()
