# Sourced by the benchmarks that install or download from the mirror.

source "$(dirname "${BASH_SOURCE[0]}")/../scripts/mirror.sh"

# The median of the numbers given as arguments.
median() { printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
