#!/usr/bin/env python3
"""HTTPS server for the update and error-log tests: serves files of a folder on 127.0.0.1 with a
given certificate, plus a few routes that misbehave on purpose. Prints its port, then serves until
its standard input closes."""
import http.server
import os
import socketserver
import ssl
import sys
import threading
import time
import urllib.parse

ROOT = sys.argv[1]


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def send_body(self, code, body, length=None):
        self.send_response(code)
        self.send_header("Content-Length", str(len(body) if length is None else length))
        self.end_headers()
        self.wfile.write(body)
        self.wfile.flush()

    def do_GET(self):
        path = urllib.parse.urlparse(self.path).path
        if path.startswith("/redirect/"):
            self.send_response(302)
            self.send_header("Location", path[len("/redirect"):])
            self.send_header("Content-Length", "0")
            self.end_headers()
            return
        if path.startswith("/truncated/"):
            # Announces twice what it sends, then drops the connection.
            body = self.read_file(path[len("/truncated"):])
            self.send_body(200, body[: len(body) // 2], length=len(body))
            self.close_connection = True
            return
        if path.startswith("/slow/"):
            body = self.read_file(path[len("/slow"):])
            self.send_response(200)
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            for at in range(0, len(body), 4096):
                try:
                    self.wfile.write(body[at : at + 4096])
                    self.wfile.flush()
                except OSError:
                    return
                time.sleep(0.05)
            return
        if path.startswith("/drip/"):
            self.drip(self.read_file(path[len("/drip"):]) or b"")
            return
        body = self.read_file(path)
        if body is None:
            self.send_body(404, b"not found")
        else:
            self.send_body(200, body)

    def drip(self, body):
        # A byte every 0.2 s, never more than 30 s in all: a client's idle timeout never fires.
        self.send_response(200)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        for at in range(min(len(body), 150)):
            try:
                self.wfile.write(body[at : at + 1])
                self.wfile.flush()
            except OSError:
                return
            time.sleep(0.2)

    def do_POST(self):
        length = int(self.headers.get("Content-Length", "0"))
        body = self.rfile.read(length)
        path = urllib.parse.urlparse(self.path).path
        if path.startswith("/drip"):
            self.drip(b"x" * 150)
            return
        if path.startswith("/link"):
            self.send_body(200, b'Thanks. <a href="https://example.invalid/">Open this</a> <b>bold</b>')
            return
        fields = urllib.parse.parse_qs(body.decode("ascii"), keep_blank_values=True, strict_parsing=True)
        with open(os.path.join(ROOT, "posted.txt"), "wb") as out:
            out.write(fields["ErrorLog"][0].encode("utf-8"))
        with open(os.path.join(ROOT, "posted-type.txt"), "w") as out:
            out.write(self.headers.get("Content-Type", ""))
        self.send_body(200, b"Thank you, report 42 received.")

    def read_file(self, path):
        full = os.path.realpath(os.path.join(ROOT, path.lstrip("/")))
        if not full.startswith(os.path.realpath(ROOT) + os.sep) or not os.path.isfile(full):
            return None
        with open(full, "rb") as f:
            return f.read()


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True


def main():
    server = Server(("127.0.0.1", 0), Handler)
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(sys.argv[2], sys.argv[3])
    server.socket = context.wrap_socket(server.socket, server_side=True)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    print(server.server_address[1], flush=True)
    sys.stdin.read()
    server.shutdown()


if __name__ == "__main__":
    main()
