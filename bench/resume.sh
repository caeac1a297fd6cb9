#!/usr/bin/env bash
# What resuming saves: an installation killed (SIGKILL) at about half of the tree, then run
# again into the same folder, against one whole installation. The bytes are those the mirror
# sends back, counted by a forwarding proxy in front of it (bench/count_proxy.py), not what the
# installer says of itself.
#
#   bench/resume.sh [--rounds K]    default 3 rounds
#
# The tree is 220 MB on loopback: one file of 200 MB and 20 of 1 MB, with the language file an
# installation needs. Each round: a whole installation into a new folder (the bytes of one
# whole install), then one into another new folder killed once half of those bytes have come,
# then the same command again, which must finish the tree; the large file is compared with the
# tree after it.
#
# Goal: (bytes of the killed run + bytes of the run after it) / bytes of one whole install
# <= 1.15, the median of the rounds.
set -euo pipefail

rounds=3
usage() { echo "usage: bench/resume.sh [--rounds K]" >&2; exit 2; }
while [ $# -gt 0 ]; do
  case "$1" in
    --rounds) [[ "${2:-}" =~ ^[1-9][0-9]*$ ]] || usage; rounds=$2; shift ;;
    *) usage ;;
  esac
  shift
done
for tool in python3 cmake ninja; do
  command -v "$tool" >/dev/null || { echo "$tool is needed (scripts/setup)" >&2; exit 2; }
done

cd "$(dirname "$0")/.."
source bench/common.sh
build_release velmar_install_cli velmar_liveupdate_mirror
cleanup() {
  stop_count_proxy
  stop_mirror
  rm -rf "$work"
}
trap cleanup EXIT

tree="$work/tree"
mkdir -p "$tree/Options/Languages/bg" "$tree/set"
printf '[settings]\nlanguage=bg\n' > "$tree/Options/Languages/bg/information.ini"
head -c 200000000 /dev/urandom > "$tree/large.bin"
for i in $(seq 20); do head -c 1000000 /dev/urandom > "$tree/set/file$i.dat"; done
start_mirror "$mirror" "$tree" "$work/mirror.out"
start_count_proxy "$work/count" "$work/counter.out"
url=$counted_url

mkdir "$work/program"
cp "$build/bin/velmar_install_cli" "$work/program/"
install() { # folder
  "$work/program/velmar_install_cli" --folder "$1" --url "$url" > "$work/out" 2>&1
}

ratios=()
for ((round = 1; round <= rounds; round++)); do
  rm -rf "$work/whole" "$work/resumed"
  before=$(counted_bytes)
  install "$work/whole" || { cat "$work/out" >&2; exit 1; }
  sleep 0.1
  whole=$(( $(counted_bytes) - before ))

  before=$(counted_bytes)
  "$work/program/velmar_install_cli" --folder "$work/resumed" --url "$url" > "$work/out" 2>&1 &
  pid=$!
  while kill -0 "$pid" 2>/dev/null && [ $(( $(counted_bytes) - before )) -lt $(( whole / 2 )) ]; do
    sleep 0.005
  done
  kill -KILL "$pid" 2>/dev/null || { echo "the run ended before it was half-way" >&2; exit 1; }
  wait "$pid" 2>/dev/null || true
  sleep 0.1
  killed=$(( $(counted_bytes) - before ))
  install "$work/resumed" || { cat "$work/out" >&2; exit 1; }
  sleep 0.1
  both=$(( $(counted_bytes) - before ))
  cmp -s "$tree/large.bin" "$work/resumed/large.bin" || { echo "large.bin differs" >&2; exit 1; }
  ratio=$(awk -v b="$both" -v w="$whole" 'BEGIN { printf "%.3f", b / w }')
  ratios+=("$ratio")
  echo "round $round: whole install $whole bytes; killed at $killed, then $((both - killed))" \
    "more: ${ratio}x"
done
echo "tree: $(du -sb "$tree" | cut -f1) bytes; median of $rounds rounds:" \
  "$(median "${ratios[@]}")x the bytes of one whole install (goal <= 1.15)"
