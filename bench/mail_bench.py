#!/usr/bin/env python3
"""E-mail scan benchmark: kestrix-cli mail on a generated Maildir and over IMAP, in one run.

Usage: mail_bench.py KESTRIX_CLI [--messages N] [--attachment-every K] [--big-mb M] [--keep DIR]
                     [--no-imap] [--runs R]

Every K-th message carries a 1 MB base64 attachment; a tenth of the messages repeat the one before.
A second store holds one message with an M MB attachment (the memory figures).
Prints, each the best of R runs (the warm Maildir scan also as the median):
  - Maildir, warm page cache and cold (caches dropped when this user may write
    /proc/sys/vm/drop_caches, else the files' pages evicted with posix_fadvise, which leaves
    directory entries and inodes cached: said in the output): messages per second;
  - IMAP (STARTTLS, a Dovecot of the bench's own on 127.0.0.1 serving the same Maildir): the scan's
    time beyond the warm Maildir scan, against one batched `UID FETCH 1:* (BODY.PEEK[])` per folder
    from Python's imaplib, as a ratio; also for a scan that compares no body (headers only);
  - peak resident memory of a scan of the large message, on Maildir and over IMAP.
"""
import argparse, imaplib, os, shutil, socket, ssl, subprocess, sys, tempfile, time

FOLDERS = ["", ".Archive", ".Archive.2023", ".Projects"]


def make_maildir(root, count, attachment_every):
    for f in FOLDERS:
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
        folder = FOLDERS[i % len(FOLDERS)]
        with open(os.path.join(root, folder, "cur", f"{i}.bench.host:2,S"), "w") as fh:
            fh.write(msg)


def make_big(root, megabytes):
    """One message with a base64 attachment of about `megabytes` MB, and a small twin of its text."""
    for sub in ("cur", "new", "tmp"):
        os.makedirs(os.path.join(root, sub), exist_ok=True)
    head = "From: Ann <ann@example.org>\r\nTo: Bob <bob@example.org>\r\nSubject: Large\r\nMIME-Version: 1.0\r\n"
    with open(os.path.join(root, "cur", "big.bench.host:2,S"), "w") as fh:
        fh.write(head + "Content-Type: multipart/mixed; boundary=B\r\n\r\n--B\r\nContent-Type: text/plain\r\n\r\n"
                 "See the attachment.\r\n--B\r\nContent-Type: application/octet-stream\r\n"
                 "Content-Transfer-Encoding: base64\r\n\r\n")
        line = "B" * 76 + "\r\n"
        for _ in range(megabytes * 1024 * 1024 // len(line)):
            fh.write(line)
        fh.write("--B--\r\n")
    with open(os.path.join(root, "cur", "small.bench.host:2,S"), "w") as fh:
        fh.write(head + "\r\nSee the attachment.\r\n")


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


PASSWORD = "bench-pass"


def start_dovecot(work, users):
    """A Dovecot on loopback whose user U has the Maildir users/U/Maildir. Returns (port, fingerprint, dir)."""
    d = os.path.join(work, "dovecot")
    os.makedirs(os.path.join(d, "run"), exist_ok=True)
    os.makedirs(os.path.join(d, "state"), exist_ok=True)
    subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj",
                    "/CN=localhost", "-keyout", f"{d}/key.pem", "-out", f"{d}/cert.pem"],
                   check=True, capture_output=True)
    fp = subprocess.run(["openssl", "x509", "-noout", "-fingerprint", "-sha256", "-in", f"{d}/cert.pem"],
                        check=True, capture_output=True, text=True).stdout.split("=", 1)[1].strip()
    with open(f"{d}/passwd", "w") as fh:
        for u in ("bench", "big"):
            fh.write(f"{u}:{{PLAIN}}{PASSWORD}\n")
    port = free_port()
    if os.geteuid() == 0:
        ids = "mail_uid = nobody\nmail_gid = nogroup\nfirst_valid_uid = 1\n"
        subprocess.run(["chown", "-R", "nobody:nogroup", users], check=True)
        subprocess.run(["chmod", "755", work, users], check=True)
    else:
        import pwd
        me = pwd.getpwuid(os.geteuid()).pw_name
        ids = f"default_internal_user = {me}\ndefault_login_user = {me}\n"
    conf = (f"base_dir = {d}/run\nstate_dir = {d}/state\nlog_path = {d}/dovecot.log\n"
            f"protocols = imap\nlisten = 127.0.0.1\nssl = required\nssl_cert = <{d}/cert.pem\n"
            f"ssl_key = <{d}/key.pem\nauth_mechanisms = plain login\nmail_location = maildir:~/Maildir\n{ids}"
            f"passdb {{\n  driver = passwd-file\n  args = scheme=PLAIN username_format=%u {d}/passwd\n}}\n"
            f"userdb {{\n  driver = static\n  args = home={users}/%u\n}}\n"
            f"service imap-login {{\n  chroot =\n  inet_listener imap {{\n    address = 127.0.0.1\n"
            f"    port = {port}\n  }}\n  inet_listener imaps {{\n    port = 0\n  }}\n}}\n"
            f"service anvil {{\n  chroot =\n}}\n"
            f"namespace inbox {{\n  inbox = yes\n  separator = /\n}}\n")
    with open(f"{d}/dovecot.conf", "w") as fh:
        fh.write(conf)
    subprocess.run(["dovecot", "-c", f"{d}/dovecot.conf"], check=True)
    for _ in range(100):
        with socket.socket() as s:
            if s.connect_ex(("127.0.0.1", port)) == 0:
                return port, fp, d
        time.sleep(0.05)
    sys.exit("dovecot does not listen")


def run_measured(cmd):
    """Runs cmd; returns (seconds, peak resident MB of that process alone, stdout)."""
    start = time.monotonic()
    with tempfile.TemporaryFile() as err:
        p = subprocess.Popen(cmd, stdout=subprocess.PIPE, stderr=err)
        out = p.stdout.read()
        _, status, usage = os.wait4(p.pid, 0)
        seconds = time.monotonic() - start
        if os.waitstatus_to_exitcode(status) != 0:
            err.seek(0)
            sys.exit(f"{cmd[0]} failed: " + err.read().decode())
    return seconds, usage.ru_maxrss / 1024, out.decode()


def best(runs, cmd):
    results = [run_measured(cmd) for _ in range(runs)]
    return min(results, key=lambda r: r[0])


def best_and_median(runs, cmd):
    """As best(), and the median time of the runs (a busy machine spreads them widely)."""
    results = sorted((run_measured(cmd) for _ in range(runs)), key=lambda r: r[0])
    return results[0], results[len(results) // 2][0]


def totals(out):
    return out.rsplit('"totals"', 1)[1].strip().rstrip("}").strip()


def drop_caches(paths):
    """Empties the page cache; returns how."""
    subprocess.run(["sync"], check=True)
    try:
        with open("/proc/sys/vm/drop_caches", "w") as fh:
            fh.write("3\n")
        return "caches dropped"
    except OSError:
        for root in paths:
            for dirpath, _, files in os.walk(root):
                for f in files:
                    fd = os.open(os.path.join(dirpath, f), os.O_RDONLY)
                    os.posix_fadvise(fd, 0, 0, os.POSIX_FADV_DONTNEED)
                    os.close(fd)
        return "file pages evicted with posix_fadvise; inodes and directories stay cached"


def imaplib_fetch(port):
    """Seconds for Python's imaplib to fetch every message whole, one UID FETCH per folder."""
    ctx = ssl.create_default_context()
    ctx.check_hostname = False
    ctx.verify_mode = ssl.CERT_NONE
    start = time.monotonic()
    m = imaplib.IMAP4("127.0.0.1", port)
    m.starttls(ctx)
    m.login("bench", PASSWORD)
    fetched = 0
    for name in ["INBOX"] + [f.lstrip(".").replace(".", "/") for f in FOLDERS if f]:
        m.select(f'"{name}"', readonly=True)
        typ, data = m.uid("FETCH", "1:*", "(BODY.PEEK[])")
        fetched += sum(1 for d in data if isinstance(d, tuple))
    m.logout()
    return time.monotonic() - start, fetched


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("cli")
    ap.add_argument("--messages", type=int, default=21_000)
    ap.add_argument("--attachment-every", type=int, default=1000)
    ap.add_argument("--big-mb", type=int, default=100)
    ap.add_argument("--keep")
    ap.add_argument("--no-imap", action="store_true")
    ap.add_argument("--runs", type=int, default=3)
    a = ap.parse_args()
    work = a.keep or tempfile.mkdtemp(prefix="kestrix-mailbench-")
    users = os.path.join(work, "users")
    root = os.path.join(users, "bench", "Maildir")
    big = os.path.join(users, "big", "Maildir")
    if not os.path.isdir(root):
        make_maildir(root, a.messages, a.attachment_every)
    if not os.path.isdir(big):
        make_big(big, a.big_mb)
    # Settings of its own (built-in values), so that the user's do not change the result.
    ini = os.path.join(work, "Kestrix.ini")
    with open(ini, "wb") as fh:
        fh.write("\ufeff[Main]\r\n".encode("utf-16-le"))
    maildir = [a.cli, "mail", "--maildir", root, "--format", "json", "--settings", ini]
    headers_only = ["--fields", "from,to,subject"]
    n = a.messages

    # Cold first (one run: a second would be warm), then warm.
    how = drop_caches([root])
    cold, _, out = run_measured(maildir)
    (warm, peak, out), warm_median = best_and_median(a.runs, maildir)
    warm_headers, _, _ = best(a.runs, maildir + headers_only)
    print(f"messages {n}, a 1 MB attachment every {a.attachment_every}; totals {totals(out)}")
    print(f"Maildir cold ({how}): {cold:.2f} s, {n / cold:,.0f} messages/s")
    print(f"Maildir warm: {warm:.2f} s, {n / warm:,.0f} messages/s (median of {a.runs}: {warm_median:.2f} s, "
          f"{n / warm_median:,.0f} messages/s), peak {peak:.0f} MB; "
          f"headers only {warm_headers:.2f} s, {n / warm_headers:,.0f} messages/s")
    _, big_maildir, _ = run_measured([a.cli, "mail", "--maildir", big, "--format", "json", "--settings", ini])
    print(f"Large message ({a.big_mb} MB attachment), Maildir: peak {big_maildir:.0f} MB")

    if a.no_imap:
        if not a.keep:
            shutil.rmtree(work)
        return
    port, fp, d = start_dovecot(work, users)
    try:
        pw = os.path.join(work, "password")
        with open(pw, "w") as fh:
            fh.write(PASSWORD + "\n")

        def imap(user):
            return [a.cli, "mail", "--imap", f"{user}@127.0.0.1:{port}", "--starttls", "--password-file", pw,
                    "--accept-fingerprint", fp, "--format", "json", "--settings", ini]

        imaplib_fetch(port)  # Dovecot builds its indexes and caches once, for every client after
        runs = [imaplib_fetch(port) for _ in range(a.runs)]
        plain, fetched = min(runs)
        if fetched != n:
            sys.exit(f"imaplib fetched {fetched} of {n} messages")
        seconds, peak, out = best(a.runs, imap("bench"))
        hseconds, _, hout = best(a.runs, imap("bench") + headers_only)
        print(f"imaplib, one UID FETCH 1:* (BODY.PEEK[]) per folder: {plain:.2f} s")
        print(f"IMAP scan: {seconds:.2f} s, {n / seconds:,.0f} messages/s, peak {peak:.0f} MB; totals {totals(out)}")
        print(f"IMAP beyond Maildir / imaplib fetch: ({seconds:.2f} - {warm:.2f}) / {plain:.2f} = "
              f"{(seconds - warm) / plain:.2f} (goal <= 1.5)")
        print(f"IMAP headers only: {hseconds:.2f} s; beyond Maildir headers only / imaplib fetch: "
              f"{(hseconds - warm_headers) / plain:.2f}; totals {totals(hout)}")
        _, big_imap, _ = run_measured(imap("big"))
        print(f"Large message ({a.big_mb} MB attachment), IMAP: peak {big_imap:.0f} MB "
              f"(Maildir {big_maildir:.0f} MB; goal <= 60 MB both)")
    finally:
        subprocess.run(["doveadm", "-c", f"{d}/dovecot.conf", "stop"], capture_output=True)
    if not a.keep:
        shutil.rmtree(work)


if __name__ == "__main__":
    main()
