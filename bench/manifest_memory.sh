#!/usr/bin/env bash
# The peak memory of writing and of reading a site copy's layout manifest of COUNT files, each in
# a process of its own (bench_manifest_memory), beside a process that only makes the same
# manifest in memory: what writing or reading takes above that is what it costs, and is set
# against the size of the file.
#
#   bench/manifest_memory.sh [COUNT]    default 1,000,000 files
#
# Builds what it needs in the release build folder of the benchmarks, $BUILD_DIR (default
# bench/build).
#
# Goal: reading and writing each take less than twice the file's size above the manifest itself.
set -euo pipefail

count=${1:-1000000}
[[ "$count" =~ ^[1-9][0-9]*$ ]] || { echo "usage: bench/manifest_memory.sh [COUNT]" >&2; exit 2; }
for tool in cmake ninja /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "$tool is needed (scripts/setup)" >&2; exit 2; }
done

cd "$(dirname "$0")/.."
source bench/common.sh
build_release bench_manifest_memory
trap 'rm -rf "$work"' EXIT
program="$build/bench/bench_manifest_memory"

# peak_kib ARGUMENTS...: runs the program and prints its peak resident memory in KiB; its own
# line goes to $work/out.
peak_kib() {
  /usr/bin/time -v -o "$work/time" "$program" "$@" > "$work/out"
  sed -n 's/^[[:space:]]*Maximum resident set size (kbytes): //p' "$work/time"
}

made=$(peak_kib make "$count")
written=$(peak_kib write "$count" "$work")
read=$(peak_kib read "$work")
bytes=$(sed -n 's/.*bytes=\([0-9]*\).*/\1/p' "$work/out")
awk -v n="$count" -v b="$bytes" -v m="$made" -v w="$written" -v r="$read" 'BEGIN {
  printf "manifest of %d files: %.1f MiB on disk\n", n, b / 1048576
  printf "made in memory: peak %7.1f MiB\n", m / 1024
  printf "written:        peak %7.1f MiB, %6.1f MiB above made, %.2fx the file\n", w / 1024, (w - m) / 1024, (w - m) * 1024 / b
  printf "read:           peak %7.1f MiB, %6.1f MiB above made, %.2fx the file\n", r / 1024, (r - m) / 1024, (r - m) * 1024 / b
}'
echo "goal: reading and writing each under 2x the file above the manifest itself"
