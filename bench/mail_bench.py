#!/usr/bin/env python3
"""Scans a generated Maildir with kestrix-cli mail: seconds, messages per second and peak memory.

Usage: mail_bench.py KESTRIX_CLI [--messages N] [--attachment-every K] [--keep DIR] [--imap]
Every K-th message carries a 1 MB base64 attachment; a tenth of the messages are duplicated.
With --imap the same messages are also scanned over IMAP (STARTTLS) from a Dovecot of the bench's
own on 127.0.0.1, which serves the generated Maildir.
"""
import argparse, os, shutil, socket, subprocess, sys, tempfile, time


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


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def start_dovecot(work, home):
    """A Dovecot on loopback for user "bench" whose Maildir is home/Maildir. Returns (port, fingerprint)."""
    d = os.path.join(work, "dovecot")
    os.makedirs(os.path.join(d, "run"), exist_ok=True)
    os.makedirs(os.path.join(d, "state"), exist_ok=True)
    subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj",
                    "/CN=localhost", "-keyout", f"{d}/key.pem", "-out", f"{d}/cert.pem"],
                   check=True, capture_output=True)
    fp = subprocess.run(["openssl", "x509", "-noout", "-fingerprint", "-sha256", "-in", f"{d}/cert.pem"],
                        check=True, capture_output=True, text=True).stdout.split("=", 1)[1].strip()
    with open(f"{d}/passwd", "w") as fh:
        fh.write("bench:{PLAIN}bench-pass\n")
    port = free_port()
    if os.geteuid() == 0:
        users = "mail_uid = nobody\nmail_gid = nogroup\nfirst_valid_uid = 1\n"
        subprocess.run(["chown", "-R", "nobody:nogroup", home], check=True)
        subprocess.run(["chmod", "755", work, os.path.dirname(home)], check=True)
    else:
        import pwd
        me = pwd.getpwuid(os.geteuid()).pw_name
        users = f"default_internal_user = {me}\ndefault_login_user = {me}\n"
    conf = (f"base_dir = {d}/run\nstate_dir = {d}/state\nlog_path = {d}/dovecot.log\n"
            f"protocols = imap\nlisten = 127.0.0.1\nssl = required\nssl_cert = <{d}/cert.pem\n"
            f"ssl_key = <{d}/key.pem\nauth_mechanisms = plain login\nmail_location = maildir:~/Maildir\n{users}"
            f"passdb {{\n  driver = passwd-file\n  args = scheme=PLAIN username_format=%u {d}/passwd\n}}\n"
            f"userdb {{\n  driver = static\n  args = home={home}\n}}\n"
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
        p.returncode = os.waitstatus_to_exitcode(status)
        seconds = time.monotonic() - start
        if p.returncode != 0:
            err.seek(0)
            sys.exit(err.read().decode())
    return seconds, usage.ru_maxrss / 1024, out.decode()


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("cli")
    ap.add_argument("--messages", type=int, default=100_000)
    ap.add_argument("--attachment-every", type=int, default=1000)
    ap.add_argument("--keep")
    ap.add_argument("--imap", action="store_true")
    a = ap.parse_args()
    work = a.keep or tempfile.mkdtemp(prefix="kestrix-mailbench-")
    home = os.path.join(work, "home")
    root = os.path.join(home, "Maildir")
    if not os.path.isdir(root):
        make_maildir(root, a.messages, a.attachment_every)
    # Settings of its own (built-in values), so that the user's do not change the result.
    with open(os.path.join(work, "Kestrix.ini"), "wb") as fh:
        fh.write("\ufeff[Main]\r\n".encode("utf-16-le"))
    seconds, peak, out = run_measured([a.cli, "mail", "--maildir", root, "--format", "json", "--settings",
                                       os.path.join(work, "Kestrix.ini")])
    tail = out.rsplit('"totals"', 1)[1].strip()
    print(f"Maildir: messages {a.messages}, attachments every {a.attachment_every}: {seconds:.2f} s, "
          f"{a.messages / seconds:,.0f} messages/s, peak {peak:.0f} MB; totals{tail}")
    if a.imap:
        port, fp, d = start_dovecot(work, home)
        try:
            pw = os.path.join(work, "password")
            with open(pw, "w") as fh:
                fh.write("bench-pass\n")
            seconds, peak, out = run_measured([a.cli, "mail", "--imap", f"bench@127.0.0.1:{port}", "--starttls",
                                         "--password-file", pw, "--accept-fingerprint", fp, "--format", "json",
                                         "--settings", os.path.join(work, "Kestrix.ini")])
            tail = out.rsplit('"totals"', 1)[1].strip()
            print(f"IMAP (STARTTLS, loopback): {seconds:.2f} s, {a.messages / seconds:,.0f} messages/s, "
                  f"peak {peak:.0f} MB; totals{tail}")
        finally:
            subprocess.run(["doveadm", "-c", f"{d}/dovecot.conf", "stop"], capture_output=True)
    if not a.keep:
        shutil.rmtree(work)


if __name__ == "__main__":
    main()
