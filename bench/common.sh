# shellcheck shell=bash
# Sourced by the benchmarks that install or download from the mirror.

source "$(dirname "${BASH_SOURCE[0]}")/../scripts/mirror.sh"

# build_release TARGET...
# Builds the targets in the release build folder of the benchmarks, $BUILD_DIR (default
# bench/build), and sets `build` to it, `mirror` to the mirror program and `work` to a new
# temporary folder for what the benchmark makes.
build_release() {
  build=${BUILD_DIR:-bench/build}
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "$build" --target "$@" >/dev/null
  mirror="$build/tools/liveupdate_mirror/velmar_liveupdate_mirror"
  work=$(mktemp -d "${TMPDIR:-/tmp}/velmar-bench.XXXXXX")
}

# small_files TREE COUNT SIZE
# Writes COUNT files of SIZE random bytes into TREE as setN/fileI.dat, a hundred to a folder (in
# one process: 20,000 files made one `head` at a time took a minute).
small_files() {
  python3 - "$1" "$2" "$3" <<'EOF'
import os
import sys

tree, count, size = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
for i in range(count):
    folder = f"{tree}/set{i // 100}"
    os.makedirs(folder, exist_ok=True)
    with open(f"{folder}/file{i}.dat", "wb") as file:
        file.write(os.urandom(size))
EOF
}

# suite_files TREE
# Writes 48 MiB of files like a suite's programs into TREE, the same every time (a fixed seed):
# five executables and libraries of 2 to 6 MiB in Bin, 120 files of up to 8 KiB in
# Options/Templates, and files of 20 to 600 KB in Bin/Modules, Reports, Help and Pictures for the
# rest. A third of the bytes, in blocks of 64 KiB here and there, are random, as the compressed
# pictures and resources inside programs are; the others take ten byte values of their file's,
# which gzip -1 takes to about half.
suite_files() {
  python3 - "$1" <<'EOF'
import math
import os
import random
import sys

tree = sys.argv[1]
total = 48 << 20
block = 64 << 10
rng = random.Random(48)

files = [("Bin/VelmarERP.exe", 6 << 20), ("Bin/VelmarServer.exe", 4 << 20),
         ("Bin/VelmarCore.dll", 3 << 20), ("Bin/VelmarReports.dll", 5 << 19),
         ("Bin/VelmarGrid.dll", 2 << 20)]
files += [(f"Options/Templates/template{i:03}.ini", rng.randint(200, 8192)) for i in range(120)]
folders = [("Bin/Modules/module", "dll"), ("Reports/report", "fr3"), ("Help/topic", "htm"),
           ("Pictures/picture", "png")]
counts = [0] * len(folders)
left = total - sum(size for _, size in files)
while left > 0:
    folder = rng.randrange(len(folders))
    size = min(left, round(math.exp(rng.uniform(math.log(20000), math.log(600000)))))
    stem, extension = folders[folder]
    files.append((f"{stem}{counts[folder]:03}.{extension}", size))
    counts[folder] += 1
    left -= size

blocks = [(index, min(block, size - offset))
          for index, (_, size) in enumerate(files) for offset in range(0, size, block)]
drawn = list(range(len(blocks)))
rng.shuffle(drawn)
random_blocks = set()
random_bytes = 0
for b in drawn:
    if random_bytes >= total // 3:
        break
    random_blocks.add(b)
    random_bytes += blocks[b][1]

# A table that turns a random byte into one of the file's ten values.
tables = []
for _ in files:
    values = rng.sample(range(256), 10)
    tables.append(bytes(values[byte * 10 // 256] for byte in range(256)))
contents = [bytearray() for _ in files]
for b, (index, length) in enumerate(blocks):
    data = rng.randbytes(length)
    contents[index] += data if b in random_blocks else data.translate(tables[index])
for (name, _), data in zip(files, contents):
    os.makedirs(os.path.dirname(f"{tree}/{name}"), exist_ok=True)
    with open(f"{tree}/{name}", "wb") as file:
        file.write(data)
EOF
}

# The median of the numbers given as arguments.
median() { printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# curl_transfer URL ACTION BODY REPLY
# Prints the curl configuration of one transfer as the installer makes it: the SOAP request
# with BODY posted to the service at URL with the action ACTION, the reply written to REPLY
# ("-" for standard output). The request is written into the configuration, escaped for it, not
# into a file of its own: a tree of 20,000 files would take 40,000 of those, and removing them
# took longer than the benchmark.
curl_transfer() {
  local request="<?xml version=\"1.0\" encoding=\"UTF-8\"?><soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body>$3</soap:Body></soap:Envelope>"
  request=${request//\\/\\\\}
  request=${request//\"/\\\"}
  echo "url = \"$1\""
  echo "header = \"Content-Type: text/xml; charset=utf-8\""
  echo "header = \"SOAPAction: \\\"http://tempuri.org/$2\\\"\""
  echo "data-binary = \"$request\""
  echo "output = \"$4\""
}

# listed_files URL
# Prints the files the service at URL lists, "FILE_NAME<TAB>LENGTH" a line with the name as
# XML text, in the order the installer fetches them: a folder's files in listing order, then
# its folders in listing order, each of them the same way. The listing comes from the service
# itself, with the installer's request: neither the disk's order nor the XML's (which puts a
# folder's folders before its files) is the installer's.
listed_files() {
  curl -s -S --fail -K <(curl_transfer "$1" get_install_files_information \
    '<get_install_files_information xmlns="http://tempuri.org/"/>' -) | python3 -c '
import sys
import xml.etree.ElementTree as ET
from xml.sax.saxutils import escape

ns = {"t": "http://tempuri.org/"}

def walk(folder):
    for file in folder.iterfind("t:files/t:file_information", ns):
        print(escape(file.findtext("t:file_name", "", ns)), file.findtext("t:length", "", ns),
              sep="\t")
    for subfolder in folder.iterfind("t:directories/t:dir_info", ns):
        walk(subfolder)

listing = ET.parse(sys.stdin).getroot().find(".//t:get_install_files_informationResult", ns)
if listing is None:
    sys.exit("the service sent no listing")
walk(listing)
'
}

# write_curl_requests URL DIR PER_CONFIG naive|installer [REPLIES]
# Writes the requests of an installation from the service at URL as curl configuration files
# DIR/NNNNN.config of PER_CONFIG transfers each (replies to /dev/null, or each to a file of its
# own in the folder REPLIES): the listing, then for every file in the installer's order its
# get_stream chunks of 50,000,000 bytes. The naive requests end every file with the empty
# chunk at its end that confirms it; the installer's send that one only when no chunk shorter
# than 50,000,000 bytes has already ended the file at its listed length, that is for an empty
# file or one of a whole number of chunks. Sets `requests` to their number.
write_curl_requests() {
  local service=$1 dir=$2 per_config=$3 kind=$4 replies=${5:-}
  local chunk=50000000 name length offset offsets
  case "$kind" in
    naive | installer) ;;
    *) echo "write_curl_requests: naive or installer, not $kind" >&2; return 2 ;;
  esac
  mkdir -p "$dir"
  requests=0
  curl_request() { # action body
    local reply=/dev/null config
    printf -v config '%s/%05d.config' "$dir" $((requests / per_config))
    [ -z "$replies" ] || reply="$replies/$requests.xml"
    {
      [ $((requests % per_config)) = 0 ] || echo "next"
      curl_transfer "$service" "$1" "$2" "$reply"
    } >> "$config"
    requests=$((requests + 1))
  }
  curl_request get_install_files_information \
    '<get_install_files_information xmlns="http://tempuri.org/"/>'
  listed_files "$service" > "$dir/listing"
  while IFS=$'\t' read -r name length; do
    offsets=()
    for ((offset = 0; offset < length; offset += chunk)); do
      offsets+=("$offset")
    done
    if [ "$kind" = naive ] || [ $((length % chunk)) = 0 ]; then
      offsets+=("$length")
    fi
    for offset in "${offsets[@]}"; do
      curl_request get_stream "<get_stream xmlns=\"http://tempuri.org/\"><file_name>$name</file_name><offset>$offset</offset><count>$chunk</count></get_stream>"
    done
  done < "$dir/listing"
}

# start_delay_proxy PROGRAM PORT DELAY_MS OUTPUT [OPTION...]
# Starts bench_delay_proxy in front of PORT on 127.0.0.1 with DELAY_MS one way and its further
# options (--mbit MBIT); sets proxy_pid and proxy_port. stop_delay_proxy ends it, if it runs;
# then `carried out|back OUTPUT` prints the bytes it carried towards PORT or back.
proxy_pid=""
proxy_port=""
start_delay_proxy() {
  "$1" --target "$2" --delay "$3" "${@:5}" > "$4" &
  proxy_pid=$!
  proxy_port=$(listening_address "$4")
  proxy_port=${proxy_port#127.0.0.1:}
  [ -n "$proxy_port" ] || { echo "the delay proxy did not start" >&2; return 1; }
}

stop_delay_proxy() {
  if [ -n "$proxy_pid" ]; then
    kill "$proxy_pid" 2>/dev/null || true
    wait "$proxy_pid" 2>/dev/null || true
    proxy_pid=""
  fi
}

carried() { sed -n "s/^carried $1: \([0-9]*\) bytes\$/\1/p" "$2"; }

# start_count_proxy COUNT_FILE OUTPUT
# Starts bench/count_proxy.py in front of the mirror that start_mirror started, counting the
# bytes it sends back into COUNT_FILE; sets counter_pid and counted_url, the mirror's endpoint
# through the proxy. counted_bytes prints the count so far; stop_count_proxy ends the proxy, if
# it runs.
counter_pid=""
counted_url=""
count_file=""
start_count_proxy() {
  local port address
  port=$(sed -E 's|^[a-z]+://[^:/]+:([0-9]+)/.*|\1|' <<<"$url")
  count_file=$1
  python3 "$(dirname "${BASH_SOURCE[0]}")/count_proxy.py" "$port" "$count_file" > "$2" &
  counter_pid=$!
  address=$(listening_address "$2")
  [ -n "$address" ] || { echo "the counting proxy did not start" >&2; return 1; }
  counted_url=$(sed -E "s|127.0.0.1:$port/|$address/|" <<<"$url")
}

counted_bytes() { cat "$count_file" 2>/dev/null || echo 0; }

stop_count_proxy() {
  if [ -n "$counter_pid" ]; then
    kill "$counter_pid" 2>/dev/null || true
    wait "$counter_pid" 2>/dev/null || true
    counter_pid=""
  fi
}
