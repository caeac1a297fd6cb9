#!/usr/bin/env bash
# The translation manager's Init against a full fGlobalConstant.ini, beside a bare parse of the
# same file in the same run. Runs the benchmark several times and reports the medians.
# Goal: Init at most 3x the bare parse.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD_DIR:-build}
cmake -S . -B "$build" -G Ninja >/dev/null
cmake --build "$build" --target bench_translation_init >/dev/null
runs=${RUNS:-9}
results=$(for _ in $(seq "$runs"); do "$build/bench/bench_translation_init"; done)
median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
parse=$(sed 's/.*parse_ms=\([0-9.e+-]*\).*/\1/' <<<"$results" | median)
init=$(sed 's/.*init_ms=\([0-9.e+-]*\).*/\1/' <<<"$results" | median)
awk -v p="$parse" -v i="$init" -v n="$runs" 'BEGIN {
  printf "bare parse: %.2f ms   Init: %.2f ms   ratio: %.2fx (goal: at most 3x; medians of %d runs)\n",
    p, i, i / p, n }'
