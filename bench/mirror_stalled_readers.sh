#!/usr/bin/env bash
# What clients that never read cost the mirror in memory: CLIENTS connections each ask for a whole
# file of SIZE bytes with get_stream, offering gzip as the installer does, and read nothing of
# the reply, then all close at once. The
# mirror's memory is read from /proc/PID/status: VmRSS before the clients come, VmRSS and VmHWM
# while they hang, and VmRSS once they have gone.
#
#   bench/mirror_stalled_readers.sh [--clients N] [--size BYTES]    default 200 clients, 8 MB
#
# Goal: what the stalled clients hold stays within a few hundred KiB each (their replies wait in
# the socket, not in the mirror), and most of it is given back once they have gone.
set -euo pipefail

clients=200
size=8000000
usage() { echo "usage: bench/mirror_stalled_readers.sh [--clients N] [--size BYTES]" >&2; exit 2; }
while [ $# -gt 0 ]; do
  case "$1" in
    --clients) [[ "${2:-}" =~ ^[1-9][0-9]*$ ]] || usage; clients=$2; shift ;;
    --size) [[ "${2:-}" =~ ^[1-9][0-9]*$ ]] || usage; size=$2; shift ;;
    *) usage ;;
  esac
  shift
done
for tool in python3 cmake ninja; do
  command -v "$tool" >/dev/null || { echo "$tool is needed (scripts/setup)" >&2; exit 2; }
done
[ -r /proc/self/status ] || { echo "this needs /proc/PID/status (Linux)" >&2; exit 2; }

cd "$(dirname "$0")/.."
source bench/common.sh
build_release velmar_liveupdate_mirror
cleanup() {
  stop_mirror
  rm -rf "$work"
}
trap cleanup EXIT

mkdir "$work/tree"
head -c "$size" /dev/urandom > "$work/tree/large.bin"
start_mirror "$mirror" "$work/tree" "$work/mirror.out" \
  --max-connections "$clients" --max-per-client "$clients"

python3 - "$url" "$mirror_pid" "$clients" "$size" <<'EOF'
import socket
import sys
import time
from urllib.parse import urlsplit

url, pid, clients, size = urlsplit(sys.argv[1]), sys.argv[2], int(sys.argv[3]), sys.argv[4]
body = ('<?xml version="1.0" encoding="UTF-8"?><soap:Envelope '
        'xmlns:soap="http://schemas.xmlsoap.org/soap/envelope/"><soap:Body>'
        '<get_stream xmlns="http://tempuri.org/"><file_name>large.bin</file_name>'
        '<offset>0</offset><count>50000000</count></get_stream></soap:Body></soap:Envelope>'
        ).encode()
request = (f"POST {url.path} HTTP/1.1\r\nHost: {url.netloc}\r\n"
           f"Content-Type: text/xml; charset=utf-8\r\nAccept-Encoding: gzip, deflate\r\n"
           f"Content-Length: {len(body)}\r\n\r\n"
           ).encode() + body


def memory():
    with open(f"/proc/{pid}/status") as status:
        fields = dict(line.split(":", 1) for line in status)
    return {key: int(fields[key].split()[0]) // 1024 for key in ("VmRSS", "VmHWM")}


def settled():
    """The mirror's VmRSS once it has stayed put for a second (at most 20 s)."""
    last = memory()["VmRSS"]
    for _ in range(20):
        time.sleep(1)
        now = memory()["VmRSS"]
        if now == last:
            break
        last = now
    return last


before = settled()
sockets = []
for _ in range(clients):
    connection = socket.create_connection((url.hostname, url.port), timeout=10)
    connection.sendall(request)
    sockets.append(connection)
# Each reply's head comes first; peeking at it tells the request was taken up, and reads
# nothing off the socket.
for connection in sockets:
    if not connection.recv(12, socket.MSG_PEEK).startswith(b"HTTP/1.1 200"):
        sys.exit("a client was not answered 200")
stalled = settled()
peak = memory()["VmHWM"]
for connection in sockets:
    connection.close()
after = settled()
print(f"{clients} clients that never read the reply with a file of {size} bytes")
print(f"VmRSS before            {before:6} MiB")
print(f"VmRSS while they hang   {stalled:6} MiB  ({(stalled - before) * 1024 // clients} KiB a client)")
print(f"VmHWM                   {peak:6} MiB")
print(f"VmRSS after they close  {after:6} MiB")
EOF
