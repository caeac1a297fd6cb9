# Sourced by the demo and the benchmarks: starts velmar_liveupdate_mirror in the background and
# stops it again.
#
#   start_mirror PROGRAM ROOT OUTPUT   serves ROOT; sets mirror_pid and url (the endpoint it
#                                      prints), OUTPUT keeps what it prints; fails when it does
#                                      not say it is listening within ten seconds
#   stop_mirror                        ends it, if it runs

mirror_pid=""
url=""

start_mirror() {
  "$1" --root "$2" > "$3" &
  mirror_pid=$!
  for _ in $(seq 100); do
    grep -q '^listening on ' "$3" 2>/dev/null && break
    sleep 0.1
  done
  url=$(sed -n 's/^listening on //p' "$3")
  [ -n "$url" ] || { echo "the live-update mirror did not start" >&2; return 1; }
}

stop_mirror() {
  if [ -n "$mirror_pid" ]; then
    kill "$mirror_pid" 2>/dev/null || true
    wait "$mirror_pid" 2>/dev/null || true
    mirror_pid=""
  fi
}
