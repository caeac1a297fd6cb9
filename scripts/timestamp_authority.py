#!/usr/bin/env python3
"""A time-stamp authority (RFC 3161 over HTTP) for the packaging test, answering with
`openssl ts -reply` and the key and certificate in FOLDER (tsa.key, tsa.pem, tsa.cnf).

    scripts/timestamp_authority.py FOLDER

Listens on 127.0.0.1 on a free port, prints "listening on URL", and ends after half an hour
without a request (the packaging it serves builds first, which takes minutes on a cold
machine)."""

import http.server
import os
import subprocess
import sys
import tempfile

FOLDER = sys.argv[1]
LARGEST_QUERY = 64 * 1024


class Handler(http.server.BaseHTTPRequestHandler):
    def do_POST(self):
        length = int(self.headers.get("Content-Length") or 0)
        if not 0 < length <= LARGEST_QUERY:
            self.send_error(400)
            return
        query = self.rfile.read(length)
        with tempfile.TemporaryDirectory() as work:
            query_file = os.path.join(work, "query.tsq")
            reply_file = os.path.join(work, "reply.tsr")
            with open(query_file, "wb") as file:
                file.write(query)
            made = subprocess.run(
                ["openssl", "ts", "-reply", "-config", "tsa.cnf", "-queryfile", query_file,
                 "-inkey", "tsa.key", "-signer", "tsa.pem", "-out", reply_file],
                cwd=FOLDER, capture_output=True, timeout=30)
            if made.returncode != 0:
                self.send_error(500)
                return
            with open(reply_file, "rb") as file:
                reply = file.read()
        self.send_response(200)
        self.send_header("Content-Type", "application/timestamp-reply")
        self.send_header("Content-Length", str(len(reply)))
        self.end_headers()
        self.wfile.write(reply)

    def log_message(self, *arguments):
        pass


class Server(http.server.HTTPServer):
    timeout = 30 * 60
    idle = False

    def handle_timeout(self):
        self.idle = True


server = Server(("127.0.0.1", 0), Handler)
print(f"listening on http://127.0.0.1:{server.server_address[1]}/", flush=True)
while not server.idle:
    server.handle_request()
