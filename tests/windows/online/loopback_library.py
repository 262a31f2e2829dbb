#!/usr/bin/env python3
"""A stand-in of the online LUT library on 127.0.0.1, over HTTPS.

Makes a CA and a server certificate for 127.0.0.1 with the openssl command
in FOLDER, listens on a free port of 127.0.0.1 and prints two lines:
"PORT <port>" and "CA <path of the CA certificate>". Then it answers the
library's endpoints until it is killed.

Every request is appended to FOLDER/requests.jsonl (method, path, query,
headers, body as hex) before it is answered. Before each answer the file
FOLDER/behaviour.json is read (when present): an object whose keys are
endpoint names ("lutlogin.php", ...) or "*" for all, each value an object:
  "action": "answer" (default), "stall" (never answer), "refuse" (close the
            connection without a word), "truncate" (announce the whole body,
            send half of it, close), "slow" (slow but steady: with "seconds",
            the headers at once, then the body in ten pieces spread over
            that time; else the body "chunk" bytes at a time, "interval"
            seconds apart)
  "status": the status code (default 200)
  "headers": more reply header lines {name: value} (a "Location", say)
  "body" or "body_hex": the reply body in place of the default one
  "body_size": a body of that many "x" bytes
  "cases": a list of such objects, each with "query": {name: value}; the
           first whose names all have those values in the request's query
           is merged over the rest
  "sequence": a list of such objects, the n-th request to the endpoint
           taking the n-th (the last one for every request after); the
           count starts again whenever behaviour.json changes
Without that file the endpoints answer as a small library would (see
DEFAULTS); the login accepts user@example.com / secret.

By hand:  python3 loopback_library.py /tmp/lib --key KEY
then set the program's library address to https://127.0.0.1:<port>/ and
trust <folder>/ca.pem (only the tests can pass a CA file to the client).
"""
import argparse
import hashlib
import hmac
import http.server
import json
import os
import ssl
import subprocess
import sys
import threading
import time
import urllib.parse

GUEST = "AzklHrwukrt"
SESSION = "S3ss10n-of-the-loopback"


QUIET = dict(check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
EC = ["-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1"]


def make_ca(folder, name):
    key = os.path.join(folder, name + ".key")
    cert = os.path.join(folder, name + ".pem")
    subprocess.run(["openssl", "req", "-x509"] + EC + ["-nodes", "-days", "2",
                    "-keyout", key, "-out", cert, "-subj", "/CN=Loopback test CA " + name], **QUIET)
    return cert, key


def make_server_cert(folder, name, ca, ca_key, alt):
    key = os.path.join(folder, name + ".key")
    csr = os.path.join(folder, name + ".csr")
    cert = os.path.join(folder, name + ".pem")
    ext = os.path.join(folder, name + ".ext")
    subprocess.run(["openssl", "req"] + EC + ["-nodes", "-keyout", key,
                    "-out", csr, "-subj", "/CN=" + alt.split(":", 1)[1]], **QUIET)
    with open(ext, "w") as f:
        f.write("subjectAltName=" + alt + "\nbasicConstraints=CA:FALSE\n")
    subprocess.run(["openssl", "x509", "-req", "-in", csr, "-CA", ca, "-CAkey", ca_key,
                    "-CAcreateserial", "-days", "2", "-out", cert, "-extfile", ext], **QUIET)
    return cert, key


def make_certificates(folder):
    ca, ca_key = make_ca(folder, "ca")
    other_ca, other_key = make_ca(folder, "other-ca")
    return (ca, make_server_cert(folder, "server", ca, ca_key, "IP:127.0.0.1"),
            make_server_cert(folder, "untrusted", other_ca, other_key, "IP:127.0.0.1"),
            make_server_cert(folder, "otherhost", ca, ca_key, "DNS:library.example"))


class Library:
    def __init__(self, folder, key):
        self.folder = folder
        self.key = key.encode("utf-8")
        self.lock = threading.Lock()
        self.seen = None
        self.counts = {}

    def sign(self, message):
        return hmac.new(self.key, message.encode("utf-8"), hashlib.sha512).hexdigest()

    def record(self, handler, path, query, body):
        entry = {"method": handler.command, "path": path, "query": query,
                 "headers": {k: v for k, v in handler.headers.items()},
                 "body_hex": body.hex()}
        with self.lock:
            with open(os.path.join(self.folder, "requests.jsonl"), "a") as f:
                f.write(json.dumps(entry) + "\n")

    def behaviour(self, endpoint, query):
        try:
            with open(os.path.join(self.folder, "behaviour.json")) as f:
                text = f.read()
            all_ = json.loads(text)
        except (OSError, ValueError):
            return {}
        b = all_.get(endpoint, all_.get("*", {}))
        if "sequence" in b and b["sequence"]:
            with self.lock:
                if text != self.seen:
                    self.seen = text
                    self.counts = {}
                n = self.counts.get(endpoint, 0)
                self.counts[endpoint] = n + 1
            b = b["sequence"][min(n, len(b["sequence"]) - 1)]
        q = {k: v[0] for k, v in urllib.parse.parse_qs(query, keep_blank_values=True).items()}
        for case in b.get("cases", []):
            if all(q.get(k) == v for k, v in case.get("query", {}).items()):
                merged = {k: v for k, v in b.items() if k != "cases"}
                merged.update({k: v for k, v in case.items() if k != "query"})
                return merged
        return b

    # The answers of a small library: (status, body bytes).
    def default(self, endpoint, query, form):
        q = {k: v[0] for k, v in urllib.parse.parse_qs(query, keep_blank_values=True).items()}
        if endpoint == "lutlogin.php":
            if form.get("email") == "user@example.com" and form.get("password") == "secret":
                return 200, json.dumps({"result": "2", "session": SESSION,
                                        "folder1": "Alpha", "folder2": "Beta"}, separators=(",", ":")).encode()
            return 200, b'{"result":"-2"}' if form.get("email") != "user@example.com" else b'{"result":"-1"}'
        if endpoint == "lutbrowse.php":
            folder = q.get("folder", "")
            email = q.get("email", "")
            good = {self.sign(GUEST + folder), self.sign(SESSION + folder)}
            if q.get("session") not in good or (email and q.get("session") != self.sign(SESSION + folder)):
                return 200, b"ACCESS DENIED"
            return 200, ('[{"id":"7","lutname":"' + folder.replace('"', "") +
                         ' look","authorname":"A","usecount":"3"}]').encode("utf-8")
        if endpoint == "luticon.php":
            return 200, b"\x89PNG\r\n\x1a\n" + b"\0" * 64
        if endpoint == "lutload.php":
            if q.get("method") == "delete":
                return 200, b"1\n"
            if q.get("preset") == "1":
                return 200, b"KRMP" + b"\0" * 60
            return 200, b"KRBl" + b"\0" * 60
        if endpoint == "mobileimage.php":
            return 200, b"\xff\xd8\xff\xe0" + b"\0" * 1496
        if endpoint == "lutuse.php":
            return 200, b"{}"
        if endpoint == "lutsubmit.php":
            return 200, b"17\n"
        return 404, b"Not found"


def handler_for(library):
    class Handler(http.server.BaseHTTPRequestHandler):
        def log_message(self, *args):
            pass

        def answer(self):
            parsed = urllib.parse.urlsplit(self.path)
            endpoint = parsed.path.rsplit("/", 1)[-1]
            length = int(self.headers.get("Content-Length", "0") or "0")
            body = self.rfile.read(length) if length > 0 else b""
            library.record(self, parsed.path, parsed.query, body)
            b = library.behaviour(endpoint, parsed.query)
            action = b.get("action", "answer")
            if action == "stall":
                while True:
                    time.sleep(3600)
            if action == "refuse":
                self.close_connection = True
                self.connection.close()
                return
            form = {}
            if self.command == "POST" and "urlencoded" in self.headers.get("Content-Type", ""):
                form = {k: v[0] for k, v in urllib.parse.parse_qs(body.decode("utf-8", "replace"),
                                                                  keep_blank_values=True).items()}
            status, reply = library.default(endpoint, parsed.query, form)
            if "status" in b:
                status = int(b["status"])
            if "body_hex" in b:
                reply = bytes.fromhex(b["body_hex"])
            elif "body" in b:
                reply = b["body"].encode("utf-8")
            elif "body_size" in b:
                reply = b"x" * int(b["body_size"])
            self.send_response(status)
            self.send_header("Content-Type", "application/octet-stream")
            self.send_header("Content-Length", str(len(reply)))
            self.send_header("Connection", "close")
            for name, value in b.get("headers", {}).items():
                self.send_header(name, value)
            self.end_headers()
            if action == "slow":
                if "seconds" in b:
                    pause = float(b["seconds"]) / 10
                    step = max(1, (len(reply) + 9) // 10)
                    for start in range(0, max(len(reply), 1), step):
                        time.sleep(pause)
                        self.wfile.write(reply[start:start + step])
                        self.wfile.flush()
                    return
                chunk = int(b.get("chunk", 1024))
                for i in range(0, len(reply), chunk):
                    self.wfile.write(reply[i:i + chunk])
                    self.wfile.flush()
                    time.sleep(float(b.get("interval", 0.01)))
                return
            if action == "truncate":
                self.wfile.write(reply[: len(reply) // 2])
                self.wfile.flush()
                self.close_connection = True
                self.connection.close()
                return
            self.wfile.write(reply)

        def do_GET(self):
            self.answer()

        def do_POST(self):
            self.answer()

    return Handler


class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True

    def __init__(self, address, handler, context):
        super().__init__(address, handler)
        self.context = context

    def get_request(self):
        sock, addr = self.socket.accept()
        # The handshake happens in the handler's thread.
        return self.context.wrap_socket(sock, server_side=True, do_handshake_on_connect=False), addr

    def handle_error(self, request, client_address):
        pass


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("folder")
    parser.add_argument("--key", default="")
    args = parser.parse_args()
    os.makedirs(args.folder, exist_ok=True)
    ca, good, untrusted, otherhost = make_certificates(args.folder)
    library = Library(args.folder, args.key)
    servers = []
    for cert, key in (good, untrusted, otherhost):
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(cert, key)
        servers.append(Server(("127.0.0.1", 0), handler_for(library), context))
    server = servers[0]
    print("PORT %d" % servers[0].server_address[1])
    print("UNTRUSTED %d" % servers[1].server_address[1])
    print("OTHERHOST %d" % servers[2].server_address[1])
    print("CA %s" % ca)
    sys.stdout.flush()
    for other in servers[1:]:
        threading.Thread(target=other.serve_forever, daemon=True).start()
    parent = os.getppid()

    def watch_parent():
        # Ends with the test program, even when that one crashed.
        while os.getppid() == parent:
            time.sleep(0.5)
        os._exit(0)

    threading.Thread(target=watch_parent, daemon=True).start()
    server.serve_forever()


if __name__ == "__main__":
    main()
