#!/usr/bin/env bash
# How close an unattended installation comes to what the link and the machine allow:
# velmar_install_cli beside curl posting SOAP requests to the same mirror (curl neither decodes
# the replies nor writes the files), and on a slow link beside curl fetching the plain files
# from nginx, all in the same run of the script.
#
#   bench/wan.sh [--rounds K]              through bench_delay_proxy, a link of 50 ms round
#                                          trip: 200 files of 50 KB and one of 20 MB
#   bench/wan.sh --loopback [--rounds K]   straight to the mirror: one file of 600 MB, 400 of
#                                          1 MB and a few small ones (1 GB)
#   bench/wan.sh --small [--rounds K]      straight to the mirror: 20,000 files of 4 KB in 200
#                                          folders of 100
#   bench/wan.sh --link MBIT [--delay MS] [--rounds K]
#                                          through bench_delay_proxy, a link of MBIT megabits
#                                          (10^6 bits) a second each way that all connections
#                                          share, and 20 ms round trip (--delay: MS one way):
#                                          48 MiB in some 300 files like a suite's programs
#
# The tree of --link: five executables and libraries of 2 to 6 MiB, 120 files of up to 8 KiB,
# and files of 20 to 600 KB in four folders for the rest; a third of the bytes random, as the
# compressed pictures and resources inside programs are, the others such that gzip -1 takes them
# to about half (suite_files in bench/common.sh); the same every time. The figure that gzip -1
# makes of its files, one by one, is printed with the table.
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
#   installer, 1 / 4 connections (all but --link)
#                                 the same with --connections 1 and 4, to show what the number of
#                                 connections does
#   curl, 1 connection, installer's requests (all but --link)
#                                 one request after the other over one kept-alive connection,
#                                 replies to /dev/null
#   curl, 8 in flight, installer's requests (all but --link)
#                                 eight transfers at once, replies to /dev/null
#   curl, 8 in flight, naive requests (all but --link)
#                                 the same with the naive requests
#   curl, 6 in flight, installer's requests (--link)
#                                 six transfers at once, as many as the installer makes, replies
#                                 to /dev/null: what the service's replies (base64, a third
#                                 larger than the files) cost on the link whoever asks
#   curl, 6 in flight, the files from nginx, stored, synced (--link)
#                                 the anchor: nginx (Debian's nginx-light) on 127.0.0.1 serving
#                                 the tree's files as they are, without compression, and one curl
#                                 fetching them all in the installer's order, six at once over
#                                 kept-alive connections, each to a file of its own, then a sync;
#                                 the files are compared with the tree after each run
#   curl, 1 connection, installer's requests, stored, synced (loopback and --small)
#                                 one connection, each reply written to a file of its own, as
#                                 they come (base64, a third larger than the files), then a sync,
#                                 as the installer flushes what it wrote before it says
#                                 "Installed": what writing to this machine's disk costs
#   curl, 8 in flight, installer's requests, stored, synced (--small)
#                                 the same with eight transfers at once: a file made for each
#                                 reply, as the installer makes one for each file
#
# With --link every run goes through a delay proxy of its own, started for it, so that it finds
# the link idle and the proxy counts its bytes alone; the table also gives the bytes that crossed
# the link down (towards the client) and up, and those down over the files' bytes.
#
# Goals, from the medians:
#   default    installer, defaults / curl, 8 in flight, naive requests <= 1.0: on a link of
#              50 ms the round trips decide; the installer as a person runs it, sparing most
#              files their confirming request, should take no longer than a plain client that
#              keeps eight requests of the naive kind in flight
#   loopback   installer, defaults / curl, 1 connection, installer's requests, stored, synced
#              <= 1.1: without latency one connection already gets what the mirror sends and the
#              disk sets the pace, so the anchor writes and flushes too; the ratio to the same
#              requests with the replies to /dev/null is printed beside it
#   --small    installer, defaults / curl, 8 in flight, installer's requests <= 1.25: what each
#              file costs decides, so the anchor sends the very same requests with eight in
#              flight; the ratio to the naive requests is printed beside it
#   --link     installer, defaults / curl, 6 in flight, the files from nginx, stored, synced
#              <= 0.9, and the bytes that crossed the link down for installer, defaults / the
#              files' bytes <= 0.9: the link sets the pace, so what crosses it decides, and the
#              installer should take less of it than the plain files; each is said to be met or
#              not
#   all        the installer's peak memory, the highest of its rows, under 64 MB
#
# Each of them runs once a round, the rounds one after the other (K, default 3), so that a slow
# moment of the machine falls on all of them alike; each run starts after a sync, so that what
# the one before wrote is not written in its time. After each installation a few installed files
# are compared with the tree. Builds what it needs in a release build folder, $BUILD_DIR
# (default bench/build). Everything generated goes to a temporary folder that is removed at the
# end. The mirror, the delay proxy and nginx listen on 127.0.0.1 only.
set -euo pipefail

mode=wan
rounds=3
link_mbit=""
link_delay=""
usage() {
  echo "usage: bench/wan.sh [--loopback | --small | --link MBIT [--delay MS]] [--rounds K]" >&2
  exit 2
}
while [ $# -gt 0 ]; do
  case "$1" in
    --loopback) mode=loopback ;;
    --small) mode=small ;;
    --link)
      [[ "${2:-}" =~ ^[0-9]+(\.[0-9]+)?$ ]] || usage
      awk -v m="$2" 'BEGIN { exit !(m > 0) }' || usage
      mode="link"
      link_mbit=$2
      shift
      ;;
    --delay) [[ "${2:-}" =~ ^[0-9]+$ ]] || usage; link_delay=$2; shift ;;
    --rounds) [[ "${2:-}" =~ ^[1-9][0-9]*$ ]] || usage; rounds=$2; shift ;;
    *) usage ;;
  esac
  shift
done
[ -z "$link_delay" ] || [ "$mode" = link ] || usage
link_delay=${link_delay:-10}
for tool in curl python3 /usr/bin/time cmake ninja; do
  command -v "$tool" >/dev/null || { echo "$tool is needed (scripts/setup)" >&2; exit 2; }
done
# Debian puts nginx where only the administrator's path looks.
nginx=$(PATH=$PATH:/usr/sbin:/sbin command -v nginx || true)
if [ "$mode" = link ] && [ -z "$nginx" ]; then
  echo "nginx is needed (scripts/setup)" >&2
  exit 2
fi

cd "$(dirname "$0")/.."
source bench/common.sh
build_release velmar_install_cli velmar_liveupdate_mirror bench_delay_proxy
installer="$build/bin/velmar_install_cli"
proxy="$build/bench/delay_proxy/bench_delay_proxy"
nginx_pid=""
stop_nginx() {
  if [ -n "$nginx_pid" ]; then
    kill "$nginx_pid" 2>/dev/null || true
    wait "$nginx_pid" 2>/dev/null || true
    nginx_pid=""
  fi
}
cleanup() {
  stop_delay_proxy
  stop_nginx
  stop_mirror
  rm -rf "$work"
}
trap cleanup EXIT

# Serves the tree's files as they are, from nginx on 127.0.0.1, in the background: one process
# of this user (master_process off), so that no worker turns into another user who may not read
# the temporary folder; its configuration, pid file, logs and temporary folders in $work/nginx.
# nginx cannot say which port it took, so a free one is asked for first, and another is tried
# when something took it in between. Sets nginx_pid and nginx_port.
start_nginx() {
  local dir="$work/nginx"
  mkdir -p "$dir"
  for _ in 1 2 3 4 5; do
    nginx_port=$(python3 -c 'import socket
with socket.socket() as probe:
    probe.bind(("127.0.0.1", 0))
    print(probe.getsockname()[1])')
    cat > "$dir/nginx.conf" <<EOF
daemon off;
master_process off;
pid $dir/nginx.pid;
error_log $dir/error.log;
events {
  worker_connections 64;
}
http {
  access_log off;
  client_body_temp_path $dir/client_body;
  proxy_temp_path $dir/proxy;
  fastcgi_temp_path $dir/fastcgi;
  uwsgi_temp_path $dir/uwsgi;
  scgi_temp_path $dir/scgi;
  default_type application/octet-stream;
  sendfile on;
  gzip off;
  server {
    listen 127.0.0.1:$nginx_port;
    root $tree;
  }
}
EOF
    "$nginx" -p "$dir" -e "$dir/error.log" -c "$dir/nginx.conf" &
    nginx_pid=$!
    for _ in $(seq 100); do
      kill -0 "$nginx_pid" 2>/dev/null || break
      curl -s -f -o /dev/null "http://127.0.0.1:$nginx_port/Options/Languages/bg/information.ini" \
        && return 0
      sleep 0.1
    done
    stop_nginx
  done
  echo "nginx did not start: $(cat "$dir/error.log")" >&2
  return 1
}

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
  link)
    suite_files "$tree"
    checks=(Bin/VelmarERP.exe Options/Templates/template000.ini)
    described="$(find "$tree" -type f | wc -l) files like a suite's programs, through a link of"
    described+=" $link_mbit Mbit/s each way that all connections share, $((2 * link_delay)) ms"
    described+=" round trip"
    ;;
esac

start_mirror "$mirror" "$tree" "$work/mirror.out"
mirror_url=$url
mirror_port=$(sed -E 's|^[a-z]+://[^:/]+:([0-9]+)/.*|\1|' <<<"$url")
if [ "$mode" = wan ]; then
  start_delay_proxy "$proxy" "$mirror_port" 25 "$work/proxy.out"
  url=$(sed -E "s|:$mirror_port/|:$proxy_port/|" <<<"$url")
fi

if [ "$mode" != link ]; then
  write_curl_requests "$url" "$work/naive" 1000000 naive
  naive_requests=$requests
fi
write_curl_requests "$url" "$work/requests" 1000000 installer
installer_requests=$requests
case "$mode" in
  loopback | small) write_curl_requests "$url" "$work/stored" 1000000 installer "$work/replies" ;;
  link)
    start_nginx
    # The anchor's list: every file the service lists, in the installer's order, from nginx,
    # each to a file of its own.
    mkdir "$work/from_nginx"
    {
      echo "create-dirs"
      while IFS=$'\t' read -r name _; do
        name=${name//\\//}
        echo "url = \"http://127.0.0.1:$nginx_port/$name\""
        echo "output = \"$work/fetched/$name\""
      done < "$work/requests/listing"
    } > "$work/from_nginx/00000.config"
    file_bytes=$(find "$tree" -type f -printf '%s\n' | awk '{ s += $1 } END { print s }')
    gzip_bytes=$(find "$tree" -type f -exec sh -c 'for f; do gzip -1 -c "$f" | wc -c; done' _ {} + \
      | awk '{ s += $1 } END { print s }')
    ;;
esac
total_bytes=$(du -sb "$tree" | cut -f1)

defaults="installer, defaults"
curl_one="curl, 1 connection, installer's requests"
curl_eight="curl, 8 in flight, installer's requests"
curl_naive="curl, 8 in flight, naive requests"
curl_stored="curl, 1 connection, installer's requests, stored, synced"
curl_eight_stored="curl, 8 in flight, installer's requests, stored, synced"
curl_six="curl, 6 in flight, installer's requests"
curl_nginx="curl, 6 in flight, the files from nginx, stored, synced"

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
# The same for curl storing what it fetches, and then syncing, as the installer flushes what it
# wrote to the disk before it says "Installed".
run_curl_stored() { # work requests-folder [option...]
  local work_name=$1 config=$2/00000.config
  shift 2
  timed sh -c 'curl -s -S --no-progress-meter "$@" && sync' curl "$@" -K "$config"
  measure "$work_name" "$ms"
}

# A run over --link goes through a delay proxy of its own to PORT, started for it, which counts
# the bytes that crossed the link each way for the run alone. curl's requests of REQUESTS
# (written for PORT itself) go to it from $work/over_link.
declare -A down up
open_link() { # port [requests-folder]
  start_delay_proxy "$proxy" "$1" "$link_delay" "$work/link.out" --mbit "$link_mbit"
  if [ -n "${2:-}" ]; then
    mkdir -p "$work/over_link"
    sed "s|//127.0.0.1:$1/|//127.0.0.1:$proxy_port/|" "$2/00000.config" \
      > "$work/over_link/00000.config"
  fi
}
close_link() { # work
  stop_delay_proxy
  down[$1]+="$(carried back "$work/link.out") "
  up[$1]+="$(carried out "$work/link.out") "
}
link_round() {
  open_link "$mirror_port"
  url=$(sed -E "s|:$mirror_port/|:$proxy_port/|" <<<"$mirror_url")
  run_installer "$defaults"
  close_link "$defaults"
  open_link "$mirror_port" "$work/requests"
  run_curl "$curl_six" "$work/over_link" --parallel --parallel-max 6
  close_link "$curl_six"
  rm -rf "$work/fetched"
  open_link "$nginx_port" "$work/from_nginx"
  run_curl_stored "$curl_nginx" "$work/over_link" --parallel --parallel-max 6
  close_link "$curl_nginx"
  diff -r -q "$tree" "$work/fetched" >/dev/null \
    || { echo "$curl_nginx: the files differ from the tree" >&2; exit 1; }
}

if [ "$mode" = link ]; then
  works=("$defaults" "$curl_six" "$curl_nginx")
else
  works=("$defaults" "installer, 1 connection" "installer, 4 connections"
    "$curl_one" "$curl_eight" "$curl_naive")
  [ "$mode" = wan ] || works+=("$curl_stored")
  [ "$mode" != small ] || works+=("$curl_eight_stored")
fi

for ((round = 1; round <= rounds; round++)); do
  if [ "$mode" = link ]; then
    link_round
    continue
  fi
  run_installer "$defaults"
  run_installer "installer, 1 connection" --connections 1
  run_installer "installer, 4 connections" --connections 4
  run_curl "$curl_one" "$work/requests"
  run_curl "$curl_eight" "$work/requests" --parallel --parallel-max 8
  run_curl "$curl_naive" "$work/naive" --parallel --parallel-max 8
  if [ "$mode" != wan ]; then
    rm -rf "$work/replies"
    mkdir "$work/replies"
    run_curl_stored "$curl_stored" "$work/stored"
  fi
  if [ "$mode" = small ]; then
    rm -rf "$work/replies"
    mkdir "$work/replies"
    run_curl_stored "$curl_eight_stored" "$work/stored" --parallel --parallel-max 8
  fi
done

row() { # work wall-time [down-the-link down/files up-the-link] peak
  printf '| %-56s | %10s |' "$1" "$2"
  [ $# = 3 ] || printf ' %13s | %10s | %11s |' "$3" "$4" "$5"
  printf ' %s |\n' "${@: -1}"
}
# The median of the bytes that crossed the link down or up in a work's runs.
link_bytes() { # down|up work
  local -n counts=$1
  # shellcheck disable=SC2086
  median ${counts[$2]}
}
megabytes() { awk -v b="$1" 'BEGIN { printf "%.2f MB", b / 1e6 }'; }
peak=0
if [ "$mode" = link ]; then
  echo "tree: $file_bytes bytes, $described; gzip -1 makes $gzip_bytes bytes of its files, one" \
    "by one ($(awk -v g="$gzip_bytes" -v b="$file_bytes" 'BEGIN { printf "%.2f", g / b }')x);" \
    "$installer_requests installer's requests; median of $rounds rounds"
  row "work" "wall time" "down the link" "down/files" "up the link" "installer peak memory"
  printf '%s%s\n' "|----------------------------------------------------------|------------|---------------|" \
    "------------|-------------|---|"
else
  echo "tree: $total_bytes bytes, $described; $installer_requests installer's requests," \
    "$naive_requests naive; median of $rounds rounds"
  row "work" "wall time" "installer peak memory"
  echo "|----------------------------------------------------------|------------|---|"
fi
for work_name in "${works[@]}"; do
  memory=-
  if [ -n "${peaks[$work_name]:-}" ]; then
    memory=$(awk -v p="${peaks[$work_name]}" 'BEGIN { printf "%.1f MB", p * 1024 / 1e6 }')
    [ "${peaks[$work_name]}" -le "$peak" ] || peak=${peaks[$work_name]}
  fi
  wall_time=$(awk -v t="$(median_of "$work_name")" 'BEGIN { printf "%.2f s", t / 1000 }')
  if [ "$mode" = link ]; then
    came_down=$(link_bytes down "$work_name")
    row "$work_name" "$wall_time" "$(megabytes "$came_down")" \
      "$(awk -v d="$came_down" -v f="$file_bytes" 'BEGIN { printf "%.2fx", d / f }')" \
      "$(megabytes "$(link_bytes up "$work_name")")" "$memory"
  else
    row "$work_name" "$wall_time" "$memory"
  fi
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
  link)
    goal() { # figure value at-most
      awk -v f="$1" -v v="$2" -v g="$3" 'BEGIN {
        printf "%s: %.2fx (goal <= %s: %s)\n", f, v, g, v <= g ? "met" : "not met" }'
    }
    goal "installer, defaults / $curl_nginx" \
      "$(awk -v i="$(median_of "$defaults")" -v c="$(median_of "$curl_nginx")" \
        'BEGIN { print i / c }')" 0.9
    goal "installer, defaults: bytes down the link / the files' bytes" \
      "$(awk -v d="$(link_bytes down "$defaults")" -v f="$file_bytes" 'BEGIN { print d / f }')" \
      0.9
    ratio "$curl_six" "for comparison: the same replies to a plain client"
    ;;
esac
awk -v p="$peak" 'BEGIN { printf "installer peak memory: %.1f MB (goal < 64 MB)\n", p * 1024 / 1e6 }'
