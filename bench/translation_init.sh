#!/usr/bin/env bash
# The translation manager's Init against a full fGlobalConstant.ini, beside a bare parse of the
# same file in the same run. Runs the benchmark several times and reports the fastest run of
# each, the figure least disturbed by whatever else the machine is doing.
# Goal: Init at most 3x the bare parse.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD_DIR:-build}
cmake -S . -B "$build" -G Ninja >/dev/null
cmake --build "$build" --target bench_translation_init >/dev/null
runs=${RUNS:-9}
results=$(for _ in $(seq "$runs"); do "$build/bench/bench_translation_init"; done)
fastest() { sort -g | head -n 1; }
parse=$(sed 's/.*parse_ms=\([0-9.e+-]*\).*/\1/' <<<"$results" | fastest)
init=$(sed 's/.*init_ms=\([0-9.e+-]*\).*/\1/' <<<"$results" | fastest)
awk -v p="$parse" -v i="$init" -v n="$runs" 'BEGIN {
  printf "bare parse: %.2f ms   Init: %.2f ms   ratio: %.2fx (goal: at most 3x; fastest of %d runs)\n",
    p, i, i / p, n }'
