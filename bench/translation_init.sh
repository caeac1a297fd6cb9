#!/usr/bin/env bash
# The translation manager's Init against a full fGlobalConstant.ini, beside a bare parse of the
# same file in the same run. Each run times one bare parse and one Init, both warm (Init can run
# only once per process); the script runs the benchmark several times and reports the median and
# the fastest of each side, over the same runs.
# Goal: Init at most 2x the bare parse.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD_DIR:-build}
cmake -S . -B "$build" -G Ninja >/dev/null
cmake --build "$build" --target bench_translation_init >/dev/null
runs=${RUNS:-9}
results=$(for _ in $(seq "$runs"); do "$build/bench/bench_translation_init"; done)
column() { sed "s/.*$1=\([0-9.e+-]*\).*/\1/" <<<"$results" | sort -g; }
median() { awk '{ v[NR] = $1 } END { print NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
parse=$(column parse_ms)
init=$(column init_ms)
awk -v pm="$(median <<<"$parse")" -v im="$(median <<<"$init")" \
    -v pf="$(head -n 1 <<<"$parse")" -v if_="$(head -n 1 <<<"$init")" -v n="$runs" 'BEGIN {
  printf "bare parse: %.2f ms   Init: %.2f ms   ratio: %.2fx (median of %d runs)\n", pm, im, im / pm, n
  printf "bare parse: %.2f ms   Init: %.2f ms   ratio: %.2fx (fastest of %d runs)\n", pf, if_, if_ / pf, n
  printf "goal: Init at most 2x the bare parse\n" }'
