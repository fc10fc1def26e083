#!/usr/bin/env python3
"""Scans a generated Maildir with kestrix-cli mail: seconds, messages per second and peak memory.

Usage: mail_bench.py KESTRIX_CLI [--messages N] [--attachment-every K] [--keep DIR]
Every K-th message carries a 1 MB base64 attachment; a tenth of the messages are duplicated.
"""
import argparse, os, resource, shutil, subprocess, sys, tempfile, time


def make_maildir(root, count, attachment_every):
    folders = ["", ".Archive", ".Archive.2023", ".Projects"]
    for f in folders:
        for sub in ("cur", "new", "tmp"):
            os.makedirs(os.path.join(root, f, sub), exist_ok=True)
    blob = ("A" * 76 + "\r\n") * (1024 * 1024 // 78)
    for i in range(count):
        n = i - 1 if i % 10 == 0 and i > 0 else i  # every tenth repeats the message before it
        body = f"Hello {n}\r\n" + "lorem ipsum dolor sit amet " * (2 + n % 39) + "\r\n"
        head = (f"From: Sender {n % 997} <s{n % 997}@example.org>\r\nTo: Team <team@example.org>\r\n"
                f"Subject: Report {n}\r\nMessage-ID: <{i}@bench>\r\n")
        if attachment_every and i % attachment_every == 0:
            msg = (head + "MIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=B\r\n\r\n--B\r\n"
                   "Content-Type: text/plain\r\n\r\n" + body + "--B\r\nContent-Type: application/octet-stream\r\n"
                   "Content-Transfer-Encoding: base64\r\n\r\n" + blob + "--B--\r\n")
        else:
            msg = head + "\r\n" + body
        folder = folders[i % len(folders)]
        with open(os.path.join(root, folder, "cur", f"{i}.bench.host:2,S"), "w") as fh:
            fh.write(msg)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("cli")
    ap.add_argument("--messages", type=int, default=100_000)
    ap.add_argument("--attachment-every", type=int, default=1000)
    ap.add_argument("--keep")
    a = ap.parse_args()
    work = a.keep or tempfile.mkdtemp(prefix="kestrix-mailbench-")
    root = os.path.join(work, "Maildir")
    if not os.path.isdir(root):
        make_maildir(root, a.messages, a.attachment_every)
    start = time.monotonic()
    p = subprocess.run([a.cli, "mail", "--maildir", root, "--format", "json", "--settings", os.devnull],
                       stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    seconds = time.monotonic() - start
    peak_kb = resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss
    if p.returncode != 0:
        sys.exit(p.stderr.decode())
    tail = p.stdout.decode().rsplit('"totals"', 1)[1].strip()
    print(f"messages {a.messages}, attachments every {a.attachment_every}: {seconds:.2f} s, "
          f"{a.messages / seconds:,.0f} messages/s, peak {peak_kb / 1024:.0f} MB; totals{tail}")
    if not a.keep:
        shutil.rmtree(work)


if __name__ == "__main__":
    main()
