#!/usr/bin/env bash
# How well an installation keeps to a bandwidth cap: velmar_install_cli --limit-rate RATE against
# the time the cap allows for the bytes it has to receive, and curl's own --limit-rate over the
# same requests beside it, all in one run of the script.
#
#   bench/rate_limit.sh [--rate RATE] [--rounds K]    default 4M (4 MiB a second), 3 rounds
#
# The tree is 30 MB on loopback: one file of 20 MB and 200 of 50 KB, with the language file an
# installation needs. The cap counts what the network brings, the replies' bodies: the files
# travel base64-encoded in SOAP envelopes, a third larger than the tree. Those bytes are
# measured, not estimated: curl replays the installer's requests (bench/common.sh) without a cap
# and sums what each reply's body held. The time the cap allows is that sum over the rate.
#
# Rows (median wall time of K rounds, each run after a sync):
#   installer, defaults       the installer as a person runs it, with --limit-rate RATE: the
#                             headline
#   installer, 1 connection   the same with --connections 1
#   curl, 1 connection        the installer's requests one after the other over one kept-alive
#                             connection with curl --limit-rate RATE, replies to /dev/null
#
# Goal: installer, defaults / the time the cap allows within 0.95 to 1.1: all connections
# together keep to the cap, and use it.
set -euo pipefail

rate=4M
rounds=3
usage() { echo "usage: bench/rate_limit.sh [--rate RATE] [--rounds K]" >&2; exit 2; }
while [ $# -gt 0 ]; do
  case "$1" in
    --rate) [[ "${2:-}" =~ ^[0-9]+[KMGkmg]?$ ]] || usage; rate=$2; shift ;;
    --rounds) [[ "${2:-}" =~ ^[1-9][0-9]*$ ]] || usage; rounds=$2; shift ;;
    *) usage ;;
  esac
  shift
done
for tool in curl python3 cmake ninja; do
  command -v "$tool" >/dev/null || { echo "$tool is needed (scripts/setup)" >&2; exit 2; }
done

cd "$(dirname "$0")/.."
source bench/common.sh
build_release velmar_install_cli velmar_liveupdate_mirror
cleanup() {
  stop_mirror
  rm -rf "$work"
}
trap cleanup EXIT

tree="$work/tree"
mkdir -p "$tree/Options/Languages/bg"
printf '[settings]\nlanguage=bg\n' > "$tree/Options/Languages/bg/information.ini"
head -c 20000000 /dev/urandom > "$tree/large.bin"
small_files "$tree" 200 50000
start_mirror "$mirror" "$tree" "$work/mirror.out"
write_curl_requests "$url" "$work/requests" 1000000 installer
# Options on curl's command line reach only the transfers before the first "next": each transfer
# of the configuration gets them.
with_option() { # option value
  sed "s|^output = .*|&\n$1 = \"$2\"|" "$work/requests/00000.config"
}
with_option write-out '%{size_download}\n' > "$work/measure.config"
with_option limit-rate "$rate" > "$work/capped.config"

bytes_per_second=$(python3 -c '
import sys
text = sys.argv[1]
unit = {"k": 1024, "m": 1024**2, "g": 1024**3}.get(text[-1].lower(), 1)
print(int(text.rstrip("KMGkmg")) * unit)' "$rate")
wire=$(curl -s -S -K "$work/measure.config" | awk '{ s += $1 } END { print s }')
allowed_ms=$(( wire * 1000 / bytes_per_second ))

mkdir "$work/program"
cp "$build/bin/velmar_install_cli" "$work/program/"
now() { date +%s%N; }
declare -A times
timed() { # work command...
  local name=$1 start
  shift
  sync
  start=$(now)
  "$@" > "$work/out" 2>&1 || { cat "$work/out" >&2; exit 1; }
  times[$name]+="$(( ($(now) - start) / 1000000 )) "
}
install() {
  rm -rf "$work/installed"
  "$work/program/velmar_install_cli" --folder "$work/installed" --url "$url" --limit-rate "$rate" "$@"
  cmp -s "$tree/large.bin" "$work/installed/large.bin"
}
defaults="installer, defaults"
one="installer, 1 connection"
curl_one="curl, 1 connection"
for ((round = 1; round <= rounds; round++)); do
  timed "$defaults" install
  timed "$one" install --connections 1
  timed "$curl_one" curl -s -S --no-progress-meter -K "$work/capped.config"
done

echo "tree: $(du -sb "$tree" | cut -f1) bytes; the replies' bodies: $wire bytes; cap $rate" \
  "($bytes_per_second bytes a second); median of $rounds rounds"
printf '| %-24s | %9s | %s |\n' "work" "wall time" "/ the time the cap allows"
echo "|--------------------------|-----------|---|"
printf '| %-24s | %7.2f s |   |\n' "the time the cap allows" "$(awk -v t=$allowed_ms 'BEGIN { print t / 1000 }')"
for name in "$defaults" "$one" "$curl_one"; do
  # shellcheck disable=SC2086
  m=$(median ${times[$name]})
  printf '| %-24s | %7.2f s | %.2fx |\n' "$name" "$(awk -v t="$m" 'BEGIN { print t / 1000 }')" \
    "$(awk -v t="$m" -v a="$allowed_ms" 'BEGIN { print t / a }')"
done
# shellcheck disable=SC2086
awk -v t="$(median ${times[$defaults]})" -v a="$allowed_ms" 'BEGIN {
  printf "installer, defaults / the time the cap allows: %.2fx (goal 0.95 to 1.1)\n", t / a }'
