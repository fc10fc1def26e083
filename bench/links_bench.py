#!/usr/bin/env python3
"""Clones and hard links on a loop-mounted btrfs against duperemove and jdupes -L, in one run.

The corpus: --files files (default 10,000) of --size bytes (default 16 KiB) in 100 folders, in
pairs of equal content (each pair's bytes its own), written anew before every run on a btrfs
made in an image file and mounted through a loop device (needs root, losetup, mkfs.btrfs).

Cases, each tool run --runs times, interleaved, with the files in the page cache:
  clone     kestrix-cli scan --select oldest --action clone --apply (search, checks, journal, the
            kernel's FIDEDUPERANGE) vs duperemove -dr -b SIZE (hashing and dedupe)
  hardlink  kestrix-cli scan --select oldest --action hardlink --force-metadata --apply vs
            jdupes -r -L (search and links)
After each run the space given back (statvfs after syncfs) and, for links, the link counts are
checked, so that a tool that does less is seen. Prints the median wall time of every tool, every
run's time, and each Kestrix case's ratio to the faster peer of its case (goal: <= 1.5).

Usage: sudo bench/links_bench.py [--cli build/release/src/cli/kestrix-cli] [--work /var/tmp/kestrix-links]
                                 [--files 10000] [--size 16384] [--runs 3]
"""

GOAL = 1.5

import argparse
import os
import random
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from compare_bench import run_once, warm  # noqa: E402


def make_corpus(root, files, size):
    """Pairs of equal files; each pair's content is its own. Written, not copied (cp would reflink)."""
    if os.path.exists(root):
        shutil.rmtree(root)
    rng = random.Random(7)
    for n in range(files // 2):
        folder = os.path.join(root, "d%02d" % (n % 100))
        os.makedirs(folder, exist_ok=True)
        data = rng.randbytes(size)
        for copy in ("a", "b"):
            with open(os.path.join(folder, "f%05d%s" % (n, copy)), "wb") as f:
                f.write(data)
    os.sync()


def free_bytes(path):
    fd = os.open(path, os.O_RDONLY | os.O_DIRECTORY)
    try:
        os.sync()
        st = os.fstatvfs(fd)
        return st.f_bavail * st.f_frsize
    finally:
        os.close(fd)


def linked_files(root):
    return sum(1 for dirpath, _, names in os.walk(root) for n in names
               if os.lstat(os.path.join(dirpath, n)).st_nlink > 1)


class LoopBtrfs:
    def __init__(self, work, size_mb):
        self.image = os.path.join(work, "btrfs.img")
        self.mount = os.path.join(work, "mnt")
        os.makedirs(self.mount, exist_ok=True)
        with open(self.image, "wb") as f:
            f.truncate(size_mb << 20)
        subprocess.run(["mkfs.btrfs", "-q", "-f", self.image], check=True)
        subprocess.run(["mount", "-o", "loop", self.image, self.mount], check=True)

    def close(self):
        subprocess.run(["umount", self.mount], check=False)
        os.remove(self.image)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--cli", default="build/release/src/cli/kestrix-cli")
    parser.add_argument("--work", default="/var/tmp/kestrix-links")
    parser.add_argument("--files", type=int, default=10000)
    parser.add_argument("--size", type=int, default=16384)
    parser.add_argument("--runs", type=int, default=3)
    args = parser.parse_args()
    if os.geteuid() != 0:
        sys.exit("links_bench: needs root to mount a loop device")
    for tool in ("duperemove", "jdupes", "mkfs.btrfs"):
        if shutil.which(tool) is None:
            sys.exit("links_bench: %s is not installed" % tool)
    cli = os.path.abspath(args.cli)
    os.makedirs(args.work, exist_ok=True)
    image_mb = max(512, 4 * args.files * args.size >> 20)
    fs = LoopBtrfs(args.work, image_mb)
    home = tempfile.mkdtemp(prefix="kestrix-links-home-")
    settings = os.path.join(home, "Kestrix.ini")
    open(settings, "w").close()
    os.environ["HOME"] = home
    os.environ["XDG_DATA_HOME"] = os.path.join(home, "data")
    corpus = os.path.join(fs.mount, "corpus")
    kestrix = [cli, "scan", "--settings", settings, "--no-skip-temp-files", "--mode", "crc32", "--select", "oldest",
               "--apply"]
    tools = {
        "clone": [("kestrix-cli", kestrix + ["--action", "clone", corpus]),
                  # its blocks as large as the files: with the default 128 KiB it finds nothing
                  ("duperemove", ["duperemove", "-dr", "-b", str(max(4096, args.size)), corpus])],
        "hardlink": [("kestrix-cli", kestrix + ["--action", "hardlink", "--force-metadata", corpus]),
                     ("jdupes -L", ["jdupes", "-r", "-L", "-q", corpus])],
    }
    expected = args.files // 2 * args.size
    try:
        for case, runs in tools.items():
            times = {name: [] for name, _ in runs}
            for _ in range(args.runs):
                for name, argv in runs:
                    make_corpus(corpus, args.files, args.size)
                    warm(corpus)
                    before = free_bytes(fs.mount)
                    wall, cpu, rss, _ = run_once(argv, home)
                    freed = free_bytes(fs.mount) - before
                    linked = linked_files(corpus) if case == "hardlink" else None
                    times[name].append(wall)
                    print("%-9s %-12s %7.2f s  cpu %6.2f s  %6.1f MB  freed %6.1f of %6.1f MB%s" % (
                        case, name, wall, cpu, rss, freed / 2**20, expected / 2**20,
                        "" if linked is None else "  linked files %d" % linked), flush=True)
            medians = {name: statistics.median(t) for name, t in times.items()}
            peer = min(v for k, v in medians.items() if k != "kestrix-cli")
            ratio = medians["kestrix-cli"] / peer
            print("%-9s medians: %s; ratio to the faster peer %.2f (goal <= %.1f: %s)" % (
                case, ", ".join("%s %.2f s" % kv for kv in medians.items()), ratio, GOAL,
                "met" if ratio <= GOAL else "NOT met"), flush=True)
    finally:
        fs.close()
        shutil.rmtree(home, ignore_errors=True)


if __name__ == "__main__":
    main()
