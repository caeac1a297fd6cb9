#!/usr/bin/env bash
# An unattended installation of a generated suite of 1 GB (one file of 600 MB, the rest in
# many small files) from velmar_liveupdate_mirror on loopback, beside curl fetching the same
# chunks with the same SOAP requests in the same run (curl neither decodes nor writes them).
# Reports both times, their ratio and the installer's peak resident memory.
#
#   bench/install.sh [SMALL_FILES] [RUNS]
#
# SMALL_FILES (default 2000) share the 400 MB beside the large file; RUNS (default 3) are
# alternated and their medians compared. Builds what it needs in the release build folder of the
# benchmarks, $BUILD_DIR (default bench/build). Everything generated goes to a temporary folder
# that is removed at the end.
#
# Goals: installer time at most 1.3 x curl's; installer peak memory under 100 MB.
set -euo pipefail

small_files=${1:-2000}
runs=${2:-3}
usage() { echo "usage: bench/install.sh [SMALL_FILES] [RUNS]" >&2; exit 2; }
[[ "$small_files" =~ ^[1-9][0-9]*$ && "$runs" =~ ^[1-9][0-9]*$ ]] || usage
large_size=600000000
small_total=400000000
for tool in curl /usr/bin/time cmake ninja; do
  command -v "$tool" >/dev/null || { echo "$tool is needed (scripts/setup)" >&2; exit 2; }
done

cd "$(dirname "$0")/.."
source bench/common.sh
build_release velmar_install_cli velmar_liveupdate_mirror
installer="$build/bin/velmar_install_cli"
cleanup() {
  stop_mirror
  rm -rf "$work"
}
trap cleanup EXIT

# The suite: the large file at the top, the small ones in folders of a hundred, and the
# language file an installation needs.
suite="$work/suite"
mkdir -p "$suite/Options/Languages/bg"
printf '[settings]\nlanguage=bg\n' > "$suite/Options/Languages/bg/information.ini"
head -c "$large_size" /dev/urandom > "$suite/large.bin"
small_size=$((small_total / small_files))
for ((i = 0; i < small_files; i++)); do
  mkdir -p "$suite/set$((i / 100))"
  head -c "$small_size" /dev/urandom > "$suite/set$((i / 100))/file$i.dat"
done

start_mirror "$mirror" "$suite" "$work/mirror.out"

# curl's share: the requests the installer sends, in batches of five per process: against
# this server a longer list of transfers in one curl process slows down (from about 2 ms to over
# 20 ms a transfer), and one process per request pays for starting curl each time; five was its
# fastest way here.
write_curl_requests "$url" "$work/batches" 5 installer
total_bytes=$(du -sb "$suite" | cut -f1)

now() { date +%s%N; }
curl_times=()
installer_times=()
installer_peaks=()
for run in $(seq "$runs"); do
  start=$(now)
  for config in "$work"/batches/*.config; do
    curl -s -S -K "$config"
  done
  curl_times+=($(( ($(now) - start) / 1000000 )))

  rm -rf "$work/program" "$work/installed"
  mkdir "$work/program"
  cp "$installer" "$work/program/"
  start=$(now)
  /usr/bin/time -f '%M' -o "$work/peak" "$work/program/velmar_install_cli" \
    --folder "$work/installed" --url "$url" > "$work/installer.out" 2>&1 \
    || { cat "$work/installer.out" >&2; exit 1; }
  installer_times+=($(( ($(now) - start) / 1000000 )))
  installer_peaks+=($(cat "$work/peak"))
  cmp -s "$suite/large.bin" "$work/installed/large.bin" \
    || { echo "run $run: the large file differs" >&2; exit 1; }
  echo "run $run: curl ${curl_times[-1]} ms, installer ${installer_times[-1]} ms," \
    "installer peak ${installer_peaks[-1]} KiB"
done

curl_ms=$(median "${curl_times[@]}")
installer_ms=$(median "${installer_times[@]}")
peak_kib=$(printf '%s\n' "${installer_peaks[@]}" | sort -n | tail -1)
awk -v c="$curl_ms" -v i="$installer_ms" -v p="$peak_kib" -v b="$total_bytes" \
  -v f="$small_files" -v r="$requests" -v runs="$runs" 'BEGIN {
  printf "suite %d bytes: one file of 600 MB and %d small ones; %d requests\n", b, f, r
  printf "median of %d runs\n", runs
  printf "curl:      %d ms\ninstaller: %d ms\nratio:     %.2f (goal <= 1.3)\n", c, i, i / c
  printf "installer peak memory: %.1f MB (goal < 100 MB)\n", p * 1024 / 1e6
}'
