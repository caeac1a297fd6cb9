#!/usr/bin/env bash
# How close an unattended installation comes to what the link and the machine allow:
# velmar_install_cli beside curl posting SOAP requests to the same mirror (curl neither decodes
# the replies nor writes the files), all in the same run of the script.
#
#   bench/wan.sh [--rounds K]              through bench_delay_proxy, a link of 50 ms round
#                                          trip: 200 files of 50 KB and one of 20 MB
#   bench/wan.sh --loopback [--rounds K]   straight to the mirror: one file of 600 MB, 400 of
#                                          1 MB and a few small ones (1 GB)
#   bench/wan.sh --small [--rounds K]      straight to the mirror: 20,000 files of 4 KB in 200
#                                          folders of 100
#
# Each tree also holds the language file an installation needs. curl replays two lists of
# requests, both taken from the listing the mirror returns and in the installer's order (a
# folder's files, then its folders, each the same way):
#   naive requests        every file in get_stream chunks of 50,000,000 bytes, then the empty
#                         chunk at its end that confirms it
#   installer's requests  the same, less that empty chunk wherever a chunk shorter than
#                         50,000,000 bytes has already ended the file at its listed length (it
#                         stays for an empty file and for one of a whole number of chunks):
#                         what the installer itself asks for
#
# The rows of the table, with the median wall time and, for the installer, its highest peak
# resident memory:
#   installer, defaults           the installer as a person runs it, without --connections: the
#                                 headline, and the figure every goal is about
#   installer, 1 / 4 connections  the same with --connections 1 and 4, to show what the number of
#                                 connections does
#   curl, 1 connection, installer's requests
#                                 one request after the other over one kept-alive connection,
#                                 replies to /dev/null
#   curl, 8 in flight, installer's requests
#                                 eight transfers at once, replies to /dev/null
#   curl, 8 in flight, naive requests
#                                 the same with the naive requests
#   curl, 1 connection, installer's requests, stored (loopback and --small)
#                                 one connection, each reply written to a file of its own, as
#                                 they come (base64, a third larger than the files): what
#                                 writing to this machine's disk costs
#   curl, 8 in flight, installer's requests, stored (--small)
#                                 the same with eight transfers at once: a file made for each
#                                 reply, as the installer makes one for each file
#
# Goals, from the medians:
#   link       installer, defaults / curl, 8 in flight, naive requests <= 1.0: on a link of
#              50 ms the round trips decide; the installer as a person runs it, sparing most
#              files their confirming request, should take no longer than a plain client that
#              keeps eight requests of the naive kind in flight
#   loopback   installer, defaults / curl, 1 connection, installer's requests, stored <= 1.1:
#              without latency one connection already gets what the mirror sends and the disk
#              sets the pace, so the anchor writes too; the ratio to the same requests with the
#              replies to /dev/null is printed beside it
#   --small    installer, defaults / curl, 8 in flight, installer's requests <= 1.25: what each
#              file costs decides, so the anchor sends the very same requests with eight in
#              flight; the ratio to the naive requests is printed beside it
#   all        the installer's peak memory, the highest of its rows, under 64 MB
#
# Each of them runs once a round, the rounds one after the other (K, default 3), so that a slow
# moment of the machine falls on all of them alike; each run starts after a sync, so that what
# the one before wrote is not written in its time. After each installation a few installed files
# are compared with the tree. Builds what it needs in a release build folder, $BUILD_DIR
# (default bench/build). Everything generated goes to a temporary folder that is removed at the
# end. The mirror and the delay proxy listen on 127.0.0.1 only.
set -euo pipefail

mode=wan
rounds=3
usage() { echo "usage: bench/wan.sh [--loopback | --small] [--rounds K]" >&2; exit 2; }
while [ $# -gt 0 ]; do
  case "$1" in
    --loopback) mode=loopback ;;
    --small) mode=small ;;
    --rounds) [[ "${2:-}" =~ ^[1-9][0-9]*$ ]] || usage; rounds=$2; shift ;;
    *) usage ;;
  esac
  shift
done
for tool in curl python3 /usr/bin/time cmake ninja; do
  command -v "$tool" >/dev/null || { echo "$tool is needed (scripts/setup)" >&2; exit 2; }
done

cd "$(dirname "$0")/.."
source bench/common.sh
build_release velmar_install_cli velmar_liveupdate_mirror bench_delay_proxy
installer="$build/bin/velmar_install_cli"
proxy="$build/bench/delay_proxy/bench_delay_proxy"
cleanup() {
  stop_delay_proxy
  stop_mirror
  rm -rf "$work"
}
trap cleanup EXIT

# The tree, with the language file an installation needs; the files of `checks` are compared
# after each installation.
tree="$work/tree"
mkdir -p "$tree/Options/Languages/bg"
printf '[settings]\nlanguage=bg\n' > "$tree/Options/Languages/bg/information.ini"
case "$mode" in
  wan)
    head -c 20000000 /dev/urandom > "$tree/large.bin"
    small_files "$tree" 200 50000
    checks=(large.bin set1/file150.dat)
    described="200 files of 50 KB and one of 20 MB, through a link of 50 ms round trip"
    ;;
  loopback)
    head -c 600000000 /dev/urandom > "$tree/large.bin"
    small_files "$tree" 400 1000000
    mkdir -p "$tree/Doc"
    for name in readme.txt licence.txt notes.txt; do
      head -c 3000 /dev/urandom > "$tree/Doc/$name"
    done
    checks=(large.bin set1/file150.dat)
    described="one file of 600 MB, 400 of 1 MB and a few small ones, on loopback"
    ;;
  small)
    small_files "$tree" 20000 4096
    checks=(set1/file150.dat set199/file19999.dat)
    described="20,000 files of 4 KB in 200 folders, on loopback"
    ;;
esac

start_mirror "$mirror" "$tree" "$work/mirror.out"
if [ "$mode" = wan ]; then
  mirror_port=$(sed -E 's|^[a-z]+://[^:/]+:([0-9]+)/.*|\1|' <<<"$url")
  start_delay_proxy "$proxy" "$mirror_port" 25 "$work/proxy.out"
  url=$(sed -E "s|:$mirror_port/|:$proxy_port/|" <<<"$url")
fi

write_curl_requests "$url" "$work/naive" 1000000 naive
naive_requests=$requests
write_curl_requests "$url" "$work/requests" 1000000 installer
installer_requests=$requests
if [ "$mode" != wan ]; then
  write_curl_requests "$url" "$work/stored" 1000000 installer "$work/replies"
fi
total_bytes=$(du -sb "$tree" | cut -f1)

defaults="installer, defaults"
curl_one="curl, 1 connection, installer's requests"
curl_eight="curl, 8 in flight, installer's requests"
curl_naive="curl, 8 in flight, naive requests"
curl_stored="curl, 1 connection, installer's requests, stored"
curl_eight_stored="curl, 8 in flight, installer's requests, stored"

now() { date +%s%N; }
declare -A times peaks
measure() { # work milliseconds [peak-KiB]
  times[$1]+="$2 "
  if [ -n "${3:-}" ] && [ "$3" -gt "${peaks[$1]:-0}" ]; then peaks[$1]=$3; fi
}
median_of() { # work
  # shellcheck disable=SC2086
  median ${times[$1]}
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
# configuration.
mkdir "$work/program"
cp "$installer" "$work/program/"
run_installer() { # work [option...]
  local work_name=$1 file
  shift
  rm -rf "$work/installed"
  timed /usr/bin/time -f '%M' -o "$work/peak" "$work/program/velmar_install_cli" \
    --folder "$work/installed" --url "$url" "$@" > "$work/installer.out" 2>&1 \
    || { cat "$work/installer.out" >&2; exit 1; }
  for file in "${checks[@]}"; do
    cmp -s "$tree/$file" "$work/installed/$file" \
      || { echo "$work_name: $file differs" >&2; exit 1; }
  done
  measure "$work_name" "$ms" "$(cat "$work/peak")"
}
run_curl() { # work requests-folder [option...]
  local work_name=$1 config=$2/00000.config
  shift 2
  timed curl -s -S --no-progress-meter "$@" -K "$config"
  measure "$work_name" "$ms"
}

works=("$defaults" "installer, 1 connection" "installer, 4 connections"
  "$curl_one" "$curl_eight" "$curl_naive")
[ "$mode" = wan ] || works+=("$curl_stored")
[ "$mode" != small ] || works+=("$curl_eight_stored")

for ((round = 1; round <= rounds; round++)); do
  run_installer "$defaults"
  run_installer "installer, 1 connection" --connections 1
  run_installer "installer, 4 connections" --connections 4
  run_curl "$curl_one" "$work/requests"
  run_curl "$curl_eight" "$work/requests" --parallel --parallel-max 8
  run_curl "$curl_naive" "$work/naive" --parallel --parallel-max 8
  if [ "$mode" != wan ]; then
    rm -rf "$work/replies"
    mkdir "$work/replies"
    run_curl "$curl_stored" "$work/stored"
  fi
  if [ "$mode" = small ]; then
    rm -rf "$work/replies"
    mkdir "$work/replies"
    run_curl "$curl_eight_stored" "$work/stored" --parallel --parallel-max 8
  fi
done

row() { # work wall-time peak
  printf '| %-48s | %10s | %s |\n' "$@"
}
peak=0
echo "tree: $total_bytes bytes, $described; $installer_requests installer's requests," \
  "$naive_requests naive; median of $rounds rounds"
row "work" "wall time" "installer peak memory"
echo "|--------------------------------------------------|------------|---|"
for work_name in "${works[@]}"; do
  memory=-
  if [ -n "${peaks[$work_name]:-}" ]; then
    memory=$(awk -v p="${peaks[$work_name]}" 'BEGIN { printf "%.1f MB", p * 1024 / 1e6 }')
    [ "${peaks[$work_name]}" -le "$peak" ] || peak=${peaks[$work_name]}
  fi
  row "$work_name" "$(awk -v t="$(median_of "$work_name")" 'BEGIN { printf "%.2f s", t / 1000 }')" \
    "$memory"
done

ratio() { # work note
  awk -v i="$(median_of "$defaults")" -v c="$(median_of "$1")" -v w="$1" -v n="$2" 'BEGIN {
    printf "installer, defaults / %s: %.2fx (%s)\n", w, i / c, n }'
}
case "$mode" in
  wan) ratio "$curl_naive" "goal <= 1.0" ;;
  loopback)
    ratio "$curl_stored" "goal <= 1.1"
    ratio "$curl_one" "for comparison"
    ;;
  small)
    ratio "$curl_eight" "goal <= 1.25"
    ratio "$curl_naive" "for comparison"
    ratio "$curl_eight_stored" "for comparison: what writing the files costs"
    ;;
esac
awk -v p="$peak" 'BEGIN { printf "installer peak memory: %.1f MB (goal < 64 MB)\n", p * 1024 / 1e6 }'
