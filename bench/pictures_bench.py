#!/usr/bin/env python3
"""Picture mode on camera-size JPEG photographs, against findimagedupes and against decoding alone.

The corpus: the photographs of the Debian package mate-backgrounds (/usr/share/backgrounds/mate/
nature), each cut to 4:3 in a few places and saved by ImageMagick at camera sizes (4032 x 3024 and
3264 x 2448) and qualities (92, 80), then copied until there are FILES files; a copy costs as much
to decode as its original. In one run, on the same corpus and the same machine load, it times:

  decode      kestrix_picturedecode_bench: every file decoded at the scaled size, nothing else
  off         kestrix-cli --mode pictures without the checksum cache
  first       the same with an empty cache: decodes everything and fills the cache
  rescan      the same again: the cache answers for every file
  peer        findimagedupes -q -t 90% -R on the corpus (no fingerprint file)

and prints the ratios the goals name: off / peer at most 0.5, off / decode at most 1.5.

Usage: bench/pictures_bench.py [--files 10000] [--corpus /var/tmp/kestrix-pictures]
                               [--build build/release] [--threads N]
The build needs the bench programs: configure it with -DKESTRIX_BUILD_BENCH=ON.
"""

import argparse
import glob
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time

PHOTOS = "/usr/share/backgrounds/mate/nature"
# Where in the wallpaper a 4:3 cut is taken, and the camera size and quality it is saved at.
CUTS = [("center", "4032x3024", 92), ("west", "3264x2448", 80), ("east", "4032x3024", 80)]


def make_corpus(root, files):
    marker = os.path.join(root, ".complete-%d" % files)
    if os.path.exists(marker):
        return
    shutil.rmtree(root, ignore_errors=True)
    made_dir = os.path.join(root, "made")
    os.makedirs(made_dir)
    photos = sorted(glob.glob(os.path.join(PHOTOS, "*.jpg")))
    if not photos:
        sys.exit("mate-backgrounds is not installed: no photographs in " + PHOTOS)
    made = []
    for photo in photos:
        name = os.path.splitext(os.path.basename(photo))[0]
        for gravity, size, quality in CUTS:
            out = os.path.join(made_dir, "%s-%s-q%d.jpg" % (name, gravity, quality))
            width, height = size.split("x")
            subprocess.run(["convert", photo, "-gravity", gravity, "-resize", size + "^",
                            "-crop", "%sx%s+0+0" % (width, height), "+repage",
                            "-quality", str(quality), out], check=True)
            made.append(out)
            if len(made) == files:
                break
        if len(made) == files:
            break
    for i in range(len(made), files):
        folder = os.path.join(root, "copies", str(i // 1000))
        os.makedirs(folder, exist_ok=True)
        shutil.copyfile(made[i % len(made)], os.path.join(folder, "%d.jpg" % i))
    open(marker, "w").close()


def timed(args, env=None):
    start = time.monotonic()
    done = subprocess.run(args, env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    seconds = time.monotonic() - start
    if done.returncode != 0:
        sys.exit("%s failed (%d): %s" % (args[0], done.returncode, done.stderr[-2000:]))
    return seconds, done.stdout


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--files", type=int, default=10000)
    parser.add_argument("--corpus", default="/var/tmp/kestrix-pictures")
    parser.add_argument("--build", default="build/release")
    parser.add_argument("--threads", type=int, default=os.cpu_count())
    a = parser.parse_args()
    cli = os.path.join(a.build, "src/cli/kestrix-cli")
    decoder = os.path.join(a.build, "bench/kestrix_picturedecode_bench")
    for tool in (cli, decoder):
        if not os.access(tool, os.X_OK):
            sys.exit(tool + " is not built (the bench programs need -DKESTRIX_BUILD_BENCH=ON)")
    if not shutil.which("findimagedupes"):
        sys.exit("findimagedupes is not installed")
    corpus = os.path.join(a.corpus, str(a.files))
    make_corpus(corpus, a.files)

    work = tempfile.mkdtemp(prefix="kestrix-pictures-bench-")
    try:
        settings = os.path.join(work, "Kestrix.ini")
        open(settings, "w").close()
        env = dict(os.environ, XDG_CACHE_HOME=os.path.join(work, "cache"),
                   XDG_DATA_HOME=os.path.join(work, "data"))
        scan = [cli, "scan", "--settings", settings, "--mode", "pictures", "--no-skip-temp-files",
                "--threads", str(a.threads)]
        t = {}
        t["decode"], out = timed([decoder, corpus, str(a.threads)])
        decoded = json.loads(out)
        t["off"], _ = timed(scan + ["--cache", "off", corpus], env)
        t["first"], _ = timed(scan + [corpus], env)
        time.sleep(2)  # past the cache's window for files changed just before a search
        t["rescan"], _ = timed(scan + [corpus], env)
        t["peer"], _ = timed(["findimagedupes", "-q", "-t", "90%", "-R", corpus])
    finally:
        shutil.rmtree(work, ignore_errors=True)

    print("pictures, %d JPEG files at camera sizes, %d threads" % (a.files, a.threads))
    for key in ("decode", "off", "first", "rescan", "peer"):
        print("  %-7s %8.2f s" % (key, t[key]))
    if decoded["failed"]:
        print("  note: %d files could not be decoded" % decoded["failed"])
    print("kestrix / findimagedupes: %.2f (goal <= 0.5)" % (t["off"] / t["peer"]))
    print("kestrix / decoding alone: %.2f (goal <= 1.5)" % (t["off"] / t["decode"]))
    print("rescan / first search:    %.2f" % (t["rescan"] / t["first"]))


if __name__ == "__main__":
    main()
