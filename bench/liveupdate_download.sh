#!/usr/bin/env bash
# Downloads a large file through velmar_liveupdate_mirror on loopback in get_stream chunks of
# 50,000,000 bytes, once with the live-update client and once with curl posting the same SOAP
# requests (curl neither parses nor decodes), alternating, and reports the median times, their
# ratio and the client's peak resident memory.
#
#   bench/liveupdate_download.sh [SIZE_BYTES] [RUNS]
#
# SIZE_BYTES defaults to 1,000,000,000, RUNS to 3. Builds what it needs in the release build
# folder of the benchmarks, $BUILD_DIR (default bench/build).
#
# Goals: client time at most 1.25 x curl's; client peak memory under 100 MB.
set -euo pipefail

size=${1:-1000000000}
runs=${2:-3}
usage() { echo "usage: bench/liveupdate_download.sh [SIZE_BYTES] [RUNS]" >&2; exit 2; }
[[ "$size" =~ ^[1-9][0-9]*$ && "$runs" =~ ^[1-9][0-9]*$ ]] || usage
chunk=50000000
for tool in curl cmake ninja; do
  command -v "$tool" >/dev/null || { echo "$tool is needed (scripts/setup)" >&2; exit 2; }
done

cd "$(dirname "$0")/.."
source bench/common.sh
build_release velmar_liveupdate_mirror bench_liveupdate_download
client="$build/bench/liveupdate/bench_liveupdate_download"
cleanup() {
  stop_mirror
  rm -rf "$work"
}
trap cleanup EXIT

mkdir "$work/root"
head -c "$size" /dev/urandom > "$work/root/big.bin"

start_mirror "$mirror" "$work/root" "$work/mirror.out"

# The same requests the client sends: one per chunk, the last one at the end of the file.
requests=()
offset=0
while :; do
  body="$work/request-$offset.xml"
  {
    printf '<?xml version="1.0" encoding="UTF-8"?>'
    printf '<soap:Envelope xmlns:soap="http://schemas.xmlsoap.org/soap/envelope/"><soap:Body>'
    printf '<get_stream xmlns="http://tempuri.org/"><file_name>big.bin</file_name>'
    printf '<offset>%s</offset><count>%s</count>' "$offset" "$chunk"
    printf '</get_stream></soap:Body></soap:Envelope>'
  } > "$body"
  requests+=("$body")
  [ "$offset" -ge "$size" ] && break
  offset=$((offset + chunk))
done

now() { date +%s%N; }
curl_times=()
client_times=()
client_peaks=()
for run in $(seq "$runs"); do
  start=$(now)
  received=0
  for body in "${requests[@]}"; do
    got=$(curl -s -S -o /dev/null -w '%{size_download}' -H 'Content-Type: text/xml; charset=utf-8' \
      -H 'SOAPAction: "http://tempuri.org/get_stream"' --data-binary "@$body" "$url")
    received=$((received + got))
  done
  curl_times+=($(( ($(now) - start) / 1000000 )))

  line=$("$client" "$url" big.bin "$chunk" /dev/null)
  [[ "$line" == "bytes=$size "* ]] || { echo "client run $run failed: $line" >&2; exit 1; }
  seconds=$(sed -n 's/.*seconds=\([0-9.]*\).*/\1/p' <<<"$line")
  client_times+=($(awk -v s="$seconds" 'BEGIN { printf "%d", s * 1000 }'))
  client_peaks+=($(sed -n 's/.*peak_rss_kib=\([0-9]*\).*/\1/p' <<<"$line"))
  echo "run $run: curl ${curl_times[-1]} ms ($received bytes of replies)," \
    "client ${client_times[-1]} ms, client peak ${client_peaks[-1]} KiB"
done

curl_ms=$(median "${curl_times[@]}")
client_ms=$(median "${client_times[@]}")
peak_kib=$(printf '%s\n' "${client_peaks[@]}" | sort -n | tail -1)
mirror_kib=$(awk '/^VmHWM:/ { print $2 }' "/proc/$mirror_pid/status" 2>/dev/null || echo 0)
awk -v c="$curl_ms" -v l="$client_ms" -v p="$peak_kib" -v m="$mirror_kib" \
  -v s="$size" -v n="$runs" 'BEGIN {
  printf "file %d bytes, chunks of 50000000, median of %d runs\n", s, n
  printf "curl:   %d ms\nclient: %d ms\nratio:  %.2f (goal <= 1.25)\n", c, l, l / c
  printf "client peak memory: %.1f MB (goal < 100 MB)\n", p * 1024 / 1e6
  printf "mirror peak memory: %.1f MB\n", m * 1024 / 1e6
}'
