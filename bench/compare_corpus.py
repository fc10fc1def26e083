"""Deterministic corpus for the duplicate-search benchmark (used by compare_bench.py).

A realistic tree: many small unique files, large files, many files of one size with different
content, sets equal in their first 64 KiB and different later, duplicate groups of 2 to 5 copies
across folders, empty files, hidden files and folders, symbolic links, hard links, and odd names
(spaces, quotes, a leading dash, non-ASCII and non-UTF-8 bytes). The same scale always gives the
same tree, byte for byte.
"""

import math
import os
import random
import shutil

SCALES = {
    "small": {"files": 5000, "bytes": 300 << 20, "seed": 5},
    "large": {"files": 50000, "bytes": 2000 << 20, "seed": 50},
}
POOL_SIZE = 32 << 20
ODD_NAMES = ["with space", "quote's", 'dq"uote', "-leading-dash", "naïve café", "日本語ファイル",
             "emoji 😀", "tab\there", "semi;colon", "a" * 180, "UPPER lower", "Ünïcödé"]


class Corpus:
    def __init__(self, scale):
        p = SCALES[scale]
        self.rng = random.Random(p["seed"])
        self.target_files, self.target_bytes = p["files"], p["bytes"]
        self.folders = []
        self.files = []  # (relative path as bytes, size, content key)
        self.links = []  # ("hard" | "sym", relative target, relative link)
        self.next_id = 0

    def log_size(self, lo, hi):
        return int(math.exp(self.rng.uniform(math.log(lo), math.log(hi))))

    def new_id(self):
        self.next_id += 1
        return self.next_id

    def make_folders(self):
        count = max(20, self.target_files // 40)
        self.folders = [b""]
        for i in range(count):
            parent = self.rng.choice(self.folders) if i > 4 else b""
            if parent.count(b"/") >= 5:
                parent = b""
            name = b"dir%04d" % i
            if i % 25 == 7:
                name = b".hidden-%d" % i
            elif i % 25 == 13:
                name = (self.rng.choice(ODD_NAMES) + " %d" % i).encode()
            self.folders.append(parent + name + b"/")

    def add(self, size, key, name=None, folder=None):
        folder = self.rng.choice(self.folders) if folder is None else folder
        name = name or b"f%06d.bin" % len(self.files)
        self.files.append((folder + name, size, key))

    def plan(self):
        rng, n = self.rng, self.target_files
        self.make_folders()
        # Duplicate groups of 2 to 5 copies, spread over folders; a few of them large.
        for _ in range(n * 22 // 100 // 3):
            size = self.log_size(4 << 20, 16 << 20) if rng.random() < 0.002 else self.log_size(100, 400 << 10)
            key = ("u", self.new_id())
            for _ in range(rng.randint(2, 5)):
                self.add(size, key)
        # Equal in the first 64 KiB (and a little more), different later.
        for _ in range(n // 100 // 2):
            size, head = self.log_size(70 << 10, 1 << 20), self.new_id()
            for _ in range(rng.randint(2, 3)):
                self.add(size, ("p", head, self.new_id()))
        # Many files of one size, each with its own content.
        for size in (4096, 16384, 65521, 65522, 65536, 131072, 262144):
            for _ in range(n * 5 // 100 // 7):
                self.add(size, ("u", self.new_id()))
        for _ in range(n * 2 // 100):  # empty files
            self.add(0, ("u", 0))
        for i in range(n * 2 // 100):  # hidden files, half of them copies of others
            key = rng.choice(self.files)[1:] if i % 2 else (self.log_size(10, 100 << 10), ("u", self.new_id()))
            self.add(key[0], key[1], name=b".hidden%05d" % i)
        for i in range(n * 3 // 100):  # odd names, some copies
            name = ("%s %d.txt" % (rng.choice(ODD_NAMES), i)).encode()
            if i % 10 == 3:
                name = b"latin1-\xe9\xe8-%d.txt" % i  # not UTF-8
            key = rng.choice(self.files)[1:] if i % 3 == 0 else (self.log_size(10, 50 << 10), ("u", self.new_id()))
            self.add(key[0], key[1], name=name)
        links = n * 2 // 100
        while len(self.files) < n - links:  # small unique files
            self.add(self.log_size(10, 128 << 10), ("u", self.new_id()))
        # Large unique files make up the bytes; every third one shares its size with another.
        total = sum(f[1] for f in self.files)
        while total < self.target_bytes:
            size = min(self.log_size(8 << 20, 64 << 20), self.target_bytes - total + 1)
            for _ in range(2 if len(self.files) % 3 == 0 else 1):
                self.add(size, ("u", self.new_id()))
                total += size
        regular = [f for f in self.files if f[1] > 0]
        for i in range(links):
            target = rng.choice(regular)[0]
            kind = "hard" if i % 2 else "sym"
            self.links.append((kind, target, rng.choice(self.folders) + b"link%05d" % i))
        self.links.append(("sym", self.folders[3], b"link-to-folder"))

    def content(self, pool, size, key):
        if size == 0:
            return b""
        if key[0] == "p":  # shared head, own tail
            head = self.block(pool, key[1], min(size, 65536 + 4096))
            return head + self.block(pool, key[2], size - len(head))
        return self.block(pool, key[1], size)

    @staticmethod
    def block(pool, ident, size):
        if size <= 0:
            return b""
        tag = ident.to_bytes(8, "little")
        if size <= 8:
            return tag[:size]
        start = (ident * 2654435761) % (len(pool) - size) if size < len(pool) else 0
        data = tag + pool[start:start + size - 8]
        while len(data) < size:  # files larger than the pool
            data += pool[: size - len(data)]
        return data

    def write(self, root):
        pool = random.Random(1).randbytes(POOL_SIZE)
        if os.path.exists(root):
            shutil.rmtree(root)
        for folder in self.folders:
            os.makedirs(os.path.join(root.encode(), folder), exist_ok=True)
        for path, size, key in self.files:
            with open(os.path.join(root.encode(), path), "wb") as f:
                f.write(self.content(pool, size, key))
        for kind, target, link in self.links:
            full = os.path.join(root.encode(), link)
            if kind == "hard":
                os.link(os.path.join(root.encode(), target), full)
            else:
                os.symlink(os.path.relpath(os.path.join(root.encode(), target), os.path.dirname(full)), full)


def build(scale, root):
    """Builds the corpus of a scale under root unless it is already complete there."""
    marker = os.path.join(root, ".complete")
    corpus = Corpus(scale)
    corpus.plan()
    stamp = "%d files, %d bytes\n" % (len(corpus.files) + len(corpus.links), sum(f[1] for f in corpus.files))
    if os.path.exists(marker) and open(marker).read() == stamp:
        return stamp.strip()
    corpus.write(root)
    with open(marker, "w") as f:
        f.write(stamp)
    return stamp.strip()
