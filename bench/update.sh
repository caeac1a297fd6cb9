#!/usr/bin/env bash
# What an update costs: a run into a folder that holds an installation, after 5% of the served
# tree changed, against a whole installation of the same changed tree, in wall time and in the
# bytes the mirror sends back (counted by a forwarding proxy in front of it, bench/count_proxy.py,
# not what the installer says of itself).
#
#   bench/update.sh [--rounds K]    default 3 rounds
#
# The tree is 2,000 files in folders of a hundred, with the language file an installation needs:
# sizes spread evenly on a log scale from 4 KiB to 1 MiB (many small files, few large ones, some
# 380 MB in all), the same every run. Each round:
#   1. whole installations of the tree into new folders, the ones to update;
#   2. 100 files change, five in each folder, half rewritten at their length, half at a new one;
#   3. the update: the same command again into a folder of step 1;
#      the anchor: the same command into a new folder, a whole installation of the changed tree.
# Both are the same program with the options a person gets by default, from the same mirror over
# the same path, and fetch the same tree. The anchor is the plain installation into a new folder,
# not --afresh over an installation: that one replaces each file beside the old one and flushes
# it to the disk before it takes its place, and took seven times as long where this was written
# (14 s against 2 s); it would flatter the update. Each run starts after a sync, so that what was
# written before is not written in its time, and with the served tree in the page cache alike:
# step 1 read all of it and step 2 wrote what changed. The two alternate which comes first from
# round to round.
#
# Time and bytes come from separate pairs of runs, each pair over the same path: the times
# straight from the mirror, the bytes through the counting proxy, which slows a whole
# installation more than it slows the update's small requests, so that its times would flatter
# the update too. After each update its folder must equal the served tree byte for byte (beside
# what an installation adds at its top: its record, VelmarStart*.ini and Language/; the tree holds
# no login database) and velmar_install_cli --verify must find it intact. The script fails
# (exit status 1) when a run fails or an update leaves a wrong tree; a goal missed is reported as
# FAIL, as the other benchmarks report theirs, without failing the script.
#
# Builds what it needs in the release build folder of the benchmarks, $BUILD_DIR (default
# bench/build). Everything generated goes to a temporary folder that is removed at the end.
#
# Goal: the update in at most 0.15x the time and 0.15x the bytes of the whole installation, the
# medians of the rounds' ratios.
set -euo pipefail

rounds=3
usage() { echo "usage: bench/update.sh [--rounds K]" >&2; exit 2; }
while [ $# -gt 0 ]; do
  case "$1" in
    --rounds) [[ "${2:-}" =~ ^[1-9][0-9]*$ ]] || usage; rounds=$2; shift ;;
    *) usage ;;
  esac
  shift
done
for tool in python3 diff cmake ninja; do
  command -v "$tool" >/dev/null || { echo "$tool is needed (scripts/setup)" >&2; exit 2; }
done
files=2000
changed=100
goal=0.15

cd "$(dirname "$0")/.."
source bench/common.sh
build_release velmar_install_cli velmar_liveupdate_mirror
cleanup() {
  stop_count_proxy
  stop_mirror
  rm -rf "$work"
}
trap cleanup EXIT

# suite_files write|change TREE COUNT SEED
# write: writes COUNT files of random bytes into TREE as setN/fileI.dat, a hundred to a folder.
# change: rewrites COUNT of them, as many from each folder setN, every other one at its length
# and the rest at a new one. Sizes and choices are drawn with SEED; sizes are spread evenly on a
# log scale from 4 KiB to 1 MiB.
suite_files() {
  python3 - "$@" <<'EOF'
import math
import os
import random
import sys

mode, tree, count, seed = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4])
draw = random.Random(seed)


def drawn_size():
    return int(math.exp(draw.uniform(math.log(4096), math.log(1 << 20))))


def write(path, size):
    with open(path, "wb") as file:
        file.write(os.urandom(size))


if mode == "write":
    for i in range(count):
        os.makedirs(f"{tree}/set{i // 100}", exist_ok=True)
        write(f"{tree}/set{i // 100}/file{i}.dat", drawn_size())
else:
    folders = sorted(f"{tree}/{f}" for f in os.listdir(tree) if f.startswith("set"))
    chosen = [f"{folder}/{name}" for folder in folders
              for name in draw.sample(sorted(os.listdir(folder)), count // len(folders))]
    for i, path in enumerate(chosen):
        size = old = os.path.getsize(path)
        while i % 2 and size == old:
            size = drawn_size()
        write(path, size)
EOF
}

tree="$work/tree"
mkdir -p "$tree/Options/Languages/bg"
printf '[settings]\nlanguage=bg\n' > "$tree/Options/Languages/bg/information.ini"
suite_files write "$tree" "$files" 1
start_mirror "$mirror" "$tree" "$work/mirror.out"
start_count_proxy "$work/count" "$work/counter.out"

# The installer as a person runs it, from a folder of its own where it writes its configuration.
mkdir "$work/program"
cp "$build/bin/velmar_install_cli" "$work/program/"
now() { date +%s%N; }
install() { # url folder [option...]
  "$work/program/velmar_install_cli" --url "$1" --folder "$2" "${@:3}" > "$work/out" 2>&1 \
    || { cat "$work/out" >&2; exit 1; }
}
# Runs install with its arguments after a sync and sets `ms` to its wall time and `bytes` to what
# went back through the counting proxy meanwhile (it writes its count every 20 ms).
measured() {
  sync
  local before start
  before=$(counted_bytes)
  start=$(now)
  install "$@"
  ms=$(( ($(now) - start) / 1000000 ))
  sleep 0.1
  bytes=$(( $(counted_bytes) - before ))
}
# pair URL INSTALLED NEW
# Updates the installation in INSTALLED and installs the tree into the new folder NEW, from URL,
# in the order of the round; sets update_ms, update_bytes, whole_ms and whole_bytes.
pair() {
  if ((round % 2)); then
    measured "$1" "$2"
    update_ms=$ms update_bytes=$bytes
  fi
  measured "$1" "$3"
  whole_ms=$ms whole_bytes=$bytes
  if ! ((round % 2)); then
    measured "$1" "$2"
    update_ms=$ms update_bytes=$bytes
  fi
}
# The installation in the folder is the served tree: the same files with the same bytes, and
# nothing else but what an installation adds at its top; and --verify finds it intact.
check_update() { # folder
  local added=() name
  for name in .velmar_install.record VelmarStart.ini VelmarStart_.ini Language; do
    added+=(-e "Only in $1: $name")
  done
  diff -r -q "$tree" "$1" > "$work/diff" || [ $? = 1 ]
  if grep -v -x -F "${added[@]}" "$work/diff"; then
    echo "round $round: the update left the installation unlike the served tree" >&2
    exit 1
  fi
  "$work/program/velmar_install_cli" --verify --folder "$1" > "$work/out" 2>&1 \
    || { cat "$work/out" >&2; echo "round $round: --verify failed after the update" >&2; exit 1; }
}

time_ratios=()
byte_ratios=()
for ((round = 1; round <= rounds; round++)); do
  rm -rf "$work"/timed-* "$work"/counted-*
  install "$url" "$work/timed-update"
  install "$url" "$work/counted-update"
  suite_files change "$tree" "$changed" "$round"
  pair "$url" "$work/timed-update" "$work/timed-whole"
  update_time=$update_ms whole_time=$whole_ms
  pair "$counted_url" "$work/counted-update" "$work/counted-whole"
  check_update "$work/timed-update"
  check_update "$work/counted-update"
  time_ratios+=("$(awk -v u="$update_time" -v w="$whole_time" 'BEGIN { printf "%.3f", u / w }')")
  byte_ratios+=("$(awk -v u="$update_bytes" -v w="$whole_bytes" 'BEGIN { printf "%.3f", u / w }')")
  echo "round $round: whole install $whole_time ms, $whole_bytes bytes;" \
    "update $update_time ms, $update_bytes bytes: ${time_ratios[-1]}x the time," \
    "${byte_ratios[-1]}x the bytes"
done

echo "tree: $files files ($changed changed a round), $(du -sb "$tree" | cut -f1) bytes;" \
  "median of $rounds rounds"
verdict() { awk -v r="$1" -v g="$goal" 'BEGIN { print (r <= g) ? "PASS" : "FAIL" }'; }
time_ratio=$(median "${time_ratios[@]}")
byte_ratio=$(median "${byte_ratios[@]}")
echo "update / whole install, time:  ${time_ratio}x (goal <= $goal): $(verdict "$time_ratio")"
echo "update / whole install, bytes: ${byte_ratio}x (goal <= $goal): $(verdict "$byte_ratio")"
