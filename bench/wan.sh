#!/usr/bin/env bash
# How close an unattended installation comes to what the link allows: velmar_install_cli
# beside curl posting the same SOAP requests (curl neither decodes nor writes them), each run
# once, in the same run of the script.
#
#   bench/wan.sh [--rounds K]              through bench_delay_proxy, a link of 50 ms round
#                                          trip: 200 files of 50 KB and one of 20 MB
#   bench/wan.sh --loopback [--rounds K]   straight to the mirror: one file of 600 MB, 400 of
#                                          1 MB and a few small ones (1 GB)
#
# Prints a table: the installer with 1, 4 and 8 connections (wall time, peak resident memory;
# "n/a" while the program has no --connections option), curl over one kept-alive connection
# and curl with 8 transfers in flight; on loopback also curl over one connection storing each
# reply in a file, which shows what writing to this machine's disk costs beside a transfer
# that stores nothing. Each of them runs once a round, the rounds one after the
# other (K, default 3), so that a slow moment of the machine falls on all of them alike; the
# table gives the median wall time and the highest peak memory. Builds what it needs in a release build folder,
# $BUILD_DIR (default bench/build). Everything generated goes to a temporary folder that is
# removed at the end.
#
# Goals: through the link, the installer at most 1.25 x curl with 8 transfers in flight; on
# loopback, at most 1.1 x curl over one connection; peak memory under 64 MB in both.
set -euo pipefail

mode=wan
rounds=3
usage() { echo "usage: bench/wan.sh [--loopback] [--rounds K]" >&2; exit 2; }
while [ $# -gt 0 ]; do
  case "$1" in
    --loopback) mode=loopback ;;
    --rounds) [[ "${2:-}" =~ ^[1-9][0-9]*$ ]] || usage; rounds=$2; shift ;;
    *) usage ;;
  esac
  shift
done
for tool in curl /usr/bin/time cmake ninja; do
  command -v "$tool" >/dev/null || { echo "$tool is needed (scripts/setup)" >&2; exit 2; }
done

cd "$(dirname "$0")/.."
build=${BUILD_DIR:-bench/build}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target velmar_install_cli velmar_liveupdate_mirror bench_delay_proxy \
  >/dev/null
mirror="$build/tools/liveupdate_mirror/velmar_liveupdate_mirror"
installer="$build/bin/velmar_install_cli"
proxy="$build/bench/delay_proxy/bench_delay_proxy"

work=$(mktemp -d "${TMPDIR:-/tmp}/velmar-bench.XXXXXX")
source bench/common.sh
cleanup() {
  stop_delay_proxy
  stop_mirror
  rm -rf "$work"
}
trap cleanup EXIT

# The tree, with the language file an installation needs; `check` is compared after each
# installation.
tree="$work/tree"
mkdir -p "$tree/Options/Languages/bg"
printf '[settings]\nlanguage=bg\n' > "$tree/Options/Languages/bg/information.ini"
small() { # count size
  for ((i = 0; i < $1; i++)); do
    mkdir -p "$tree/set$((i / 100))"
    head -c "$2" /dev/urandom > "$tree/set$((i / 100))/file$i.dat"
  done
}
if [ "$mode" = wan ]; then
  head -c 20000000 /dev/urandom > "$tree/large.bin"
  small 200 50000
  described="200 files of 50 KB and one of 20 MB, through a link of 50 ms round trip"
else
  head -c 600000000 /dev/urandom > "$tree/large.bin"
  small 400 1000000
  mkdir -p "$tree/Doc"
  for name in readme.txt licence.txt notes.txt; do
    head -c 3000 /dev/urandom > "$tree/Doc/$name"
  done
  described="one file of 600 MB, 400 of 1 MB and a few small ones, on loopback"
fi
check="$tree/set1/file150.dat"

start_mirror "$mirror" "$tree" "$work/mirror.out"
if [ "$mode" = wan ]; then
  mirror_port=$(sed -E 's|^[a-z]+://[^:/]+:([0-9]+)/.*|\1|' <<<"$url")
  start_delay_proxy "$proxy" "$mirror_port" 25 "$work/proxy.out"
  url=$(sed -E "s|:$mirror_port/|:$proxy_port/|" <<<"$url")
fi

write_curl_requests "$tree" "$url" "$work/curl" 1000000
[ "$mode" = wan ] || write_curl_requests "$tree" "$url" "$work/curl-stored" 1000000 "$work/replies"
total_bytes=$(du -sb "$tree" | cut -f1)

now() { date +%s%N; }
declare -A times peaks
measure() { # work milliseconds [peak-KiB]
  times[$1]+="$2 "
  if [ -n "${3:-}" ] && [ "$3" -gt "${peaks[$1]:-0}" ]; then peaks[$1]=$3; fi
}
# Runs a command and sets `ms` to its wall time. It starts once what earlier runs wrote is on
# the disk, so that their writing does not fall into its time.
timed() {
  sync
  local start
  start=$(now)
  "$@" || return
  ms=$(( ($(now) - start) / 1000000 ))
}

# The installer as a person would run it, from a folder of its own where it writes its
# configuration; --connections only when the program has it.
mkdir "$work/program"
cp "$installer" "$work/program/"
counts=(1)
"$work/program/velmar_install_cli" --connections 1 --help >/dev/null 2>&1 && counts=(1 4 8)
installer_work() { echo "installer, $1 connection$([ "$1" = 1 ] || echo s)"; }
works=()
for n in "${counts[@]}"; do
  works+=("$(installer_work "$n")")
done
works+=("curl, one kept-alive connection" "curl, 8 transfers in flight")
[ "$mode" = wan ] || works+=("curl, one connection, replies stored")

for ((round = 1; round <= rounds; round++)); do
  for n in "${counts[@]}"; do
    options=()
    [ "${#counts[@]}" = 1 ] || options=(--connections "$n")
    rm -rf "$work/installed"
    timed /usr/bin/time -f '%M' -o "$work/peak" "$work/program/velmar_install_cli" \
      --folder "$work/installed" --url "$url" "${options[@]}" > "$work/installer.out" 2>&1 \
      || { cat "$work/installer.out" >&2; exit 1; }
    for file in large.bin "${check#"$tree/"}"; do
      cmp -s "$tree/$file" "$work/installed/$file" \
        || { echo "$(installer_work "$n"): $file differs" >&2; exit 1; }
    done
    measure "$(installer_work "$n")" "$ms" "$(cat "$work/peak")"
  done

  timed curl -s -S -K "$work/curl/00000.config"
  measure "curl, one kept-alive connection" "$ms"

  timed curl -s -S --no-progress-meter --parallel --parallel-max 8 -K "$work/curl/00000.config"
  measure "curl, 8 transfers in flight" "$ms"

  if [ "$mode" != wan ]; then
    rm -rf "$work/replies"
    mkdir "$work/replies"
    timed curl -s -S -K "$work/curl-stored/00000.config"
    measure "curl, one connection, replies stored" "$ms"
  fi
done

rows=()
best_installer=""
for work_name in "${works[@]}"; do
  # shellcheck disable=SC2086
  ms=$(median ${times[$work_name]})
  rows+=("$(awk -v w="$work_name" -v t="$ms" -v p="${peaks[$work_name]:-}" 'BEGIN {
    printf "| %-36s | %8.2f s | %s |", w, t / 1000, p == "" ? "-" : sprintf("%.1f MB", p * 1024 / 1e6) }')")
  if [[ "$work_name" == installer* ]] && { [ -z "$best_installer" ] || [ "$ms" -lt "$best_installer" ]; }; then
    best_installer=$ms
  fi
done
[ "${#counts[@]}" = 3 ] || rows+=("$(printf '| %-36s | %10s | %s |' "installer, 4 and 8 connections" "n/a" "no --connections option")")
curl_one=$(median ${times["curl, one kept-alive connection"]})
curl_eight=$(median ${times["curl, 8 transfers in flight"]})

echo "tree: $total_bytes bytes, $described; $requests requests; median of $rounds rounds"
printf '| %-36s | %10s | %s |\n' "work" "wall time" "installer peak memory"
printf '|%s|%s|%s|\n' "--------------------------------------" "------------" "---"
printf '%s\n' "${rows[@]}"
if [ "$mode" = wan ]; then
  awk -v i="$best_installer" -v c="$curl_eight" 'BEGIN {
    printf "fastest installer / curl with 8 in flight: %.2fx (goal <= 1.25)\n", i / c }'
else
  curl_stored=$(median ${times["curl, one connection, replies stored"]})
  awk -v i="$best_installer" -v c="$curl_one" -v s="$curl_stored" 'BEGIN {
    printf "fastest installer / curl over one connection: %.2fx (goal <= 1.1)\n", i / c
    printf "fastest installer / curl storing its replies: %.2fx\n", i / s }'
fi
