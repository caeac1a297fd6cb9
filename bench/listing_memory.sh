#!/usr/bin/env bash
# The peak memory of reading the service's listing (get_install_files_information) sent in gzip,
# as the installer reads it (bench_listing_memory), against the largest listing it accepts
# (LiveUpdateClient::MaxListingSize, 64 MiB once inflated):
#
#   small       a listing of ten files: what the process takes for anything
#   blanks      a name of 70 MiB of blanks
#   comment     a comment of 70 MiB
#   files       500,000 files, some 54 MiB, accepted
#   past-bound  1,000,000 files, some 109 MiB, refused at the bound
#
#   bench/listing_memory.sh
#
# Builds what it needs in the release build folder of the benchmarks, $BUILD_DIR (default
# bench/build). A small server of its own, on 127.0.0.1, answers every request with the listing.
#
# Goal: a listing's peak stays within twice the bound above the small one's.
set -euo pipefail

for tool in cmake ninja python3; do
  command -v "$tool" >/dev/null || { echo "$tool is needed (scripts/setup)" >&2; exit 2; }
done

cd "$(dirname "$0")/.."
source bench/common.sh
build_release bench_listing_memory
server_pid=""
trap '[ -z "$server_pid" ] || kill "$server_pid" 2>/dev/null || true; rm -rf "$work"' EXIT
program="$build/bench/bench_listing_memory"

# serve KIND: starts the server of the listing of KIND in the background and sets `url`.
serve() {
  python3 - "$1" > "$work/server" <<'PY' &
import gzip
import http.server
import sys
import threading

kind = sys.argv[1]
head = ('<?xml version="1.0" encoding="utf-8"?><soap:Envelope '
        'xmlns:soap="http://schemas.xmlsoap.org/soap/envelope/"><soap:Body>'
        '<get_install_files_informationResponse xmlns="http://tempuri.org/">'
        '<get_install_files_informationResult>')
tail = ('</get_install_files_informationResult></get_install_files_informationResponse>'
        '</soap:Body></soap:Envelope>')
files = {"small": 10, "files": 500000, "past-bound": 1000000}.get(kind, 0)
parts = [head, "<name>", " " * (70 << 20) if kind == "blanks" else "root", "</name>"]
parts += ["<!--", "c" * (70 << 20), "-->"] if kind == "comment" else []
parts += ["<files>"]
parts += [f"<file_information><file_name>Bin\\Modules\\module_{i:07}.dll</file_name>"
          f"<length>{i * 37 % 9000000}</length></file_information>" for i in range(files)]
parts += ["</files>", tail]
body = gzip.compress("".join(parts).encode(), 6)
del parts


class Handler(http.server.BaseHTTPRequestHandler):
    def do_POST(self):
        self.rfile.read(int(self.headers.get("Content-Length", 0)))
        self.send_response(200)
        self.send_header("Content-Type", "text/xml; charset=utf-8")
        self.send_header("Content-Encoding", "gzip")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, *args):
        pass


server = http.server.HTTPServer(("127.0.0.1", 0), Handler)
# Ends itself should the benchmark not end it.
threading.Timer(300, server.shutdown).start()
print(f"listening on http://127.0.0.1:{server.server_port}"
      "/ComunicationService/liveUpdate.asmx", flush=True)
server.serve_forever()
PY
  server_pid=$!
  url=$(listening_address "$work/server")
  [ -n "$url" ] || { echo "the listing's server did not start" >&2; exit 1; }
}

for kind in small blanks comment files past-bound; do
  serve "$kind"
  printf '%-11s %s\n' "$kind" "$("$program" "$url" | cut -c1-150)"
  kill "$server_pid" 2>/dev/null || true
  wait "$server_pid" 2>/dev/null || true
  server_pid=""
done
echo "goal: each listing's peak_kib within 2 x 65536 KiB above the small one's"
