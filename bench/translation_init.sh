#!/usr/bin/env bash
# The translation manager's Init against a full fGlobalConstant.ini, beside a bare read of the
# same file in the same run: opened, and each of its translations read once by its key (the
# reader decodes a line only when asked for it, so opening alone reads no text). Each run times
# one bare read and one Init, both warm (Init can run only once per process); the script runs the benchmark several times in each of the locales the
# suite's users run, the runs of the locales taking turns, and reports the median and the fastest
# of each side over the same runs. Bulgarian comes first: it is the locale of the goal. RUNS sets
# the number of runs, LOCALES the locales. Builds what it needs in the release build folder of the
# benchmarks, $BUILD_DIR (default bench/build).
# Goal: Init at most 2x the bare read.
set -euo pipefail
shopt -s inherit_errexit
cd "$(dirname "$0")/.."
source bench/common.sh
build_release bench_translation_init
trap 'rm -rf "$work"' EXIT
runs=${RUNS:-9}
read -r -a locales <<<"${LOCALES:-bg_BG ru_RU en_US}"
results=$(for _ in $(seq "$runs"); do
  for locale in "${locales[@]}"; do
    line=$("$build/bench/bench_translation_init" "$locale")
    echo "$locale $line"
  done
done)
median_of_sorted() { awk '{ v[NR] = $1 } END { print NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
for locale in "${locales[@]}"; do
  column() { grep "^$locale " <<<"$results" | sed "s/.*$1=\([0-9.e+-]*\).*/\1/" | sort -g; }
  parse=$(column parse_ms)
  init=$(column init_ms)
  awk -v l="$locale" -v pm="$(median_of_sorted <<<"$parse")" -v im="$(median_of_sorted <<<"$init")" \
      -v pf="$(head -n 1 <<<"$parse")" -v if_="$(head -n 1 <<<"$init")" -v n="$runs" 'BEGIN {
    printf "%s  bare read: %.2f ms   Init: %.2f ms   ratio: %.2fx (median of %d runs)\n", l, pm, im, im / pm, n
    printf "%s  bare read: %.2f ms   Init: %.2f ms   ratio: %.2fx (fastest of %d runs)\n", l, pf, if_, if_ / pf, n }'
done
echo "goal: Init at most 2x the bare read (Bulgarian)"
