# Sourced by the demo and the benchmarks: starts velmar_liveupdate_mirror in the background and
# stops it again.
#
#   start_mirror PROGRAM ROOT OUTPUT   serves ROOT; sets mirror_pid and url (the endpoint it
#                                      prints), OUTPUT keeps what it prints; fails when it does
#                                      not say it is listening within ten seconds
#   stop_mirror                        ends it, if it runs
#   listening_address OUTPUT           waits up to ten seconds for the line "listening on X"
#                                      that a server of the project prints, and prints X

mirror_pid=""
url=""

start_mirror() {
  "$1" --root "$2" > "$3" &
  mirror_pid=$!
  url=$(listening_address "$3")
  [ -n "$url" ] || { echo "the live-update mirror did not start" >&2; return 1; }
}

stop_mirror() {
  if [ -n "$mirror_pid" ]; then
    kill "$mirror_pid" 2>/dev/null || true
    wait "$mirror_pid" 2>/dev/null || true
    mirror_pid=""
  fi
}

listening_address() {
  for _ in $(seq 100); do
    grep -q '^listening on ' "$1" 2>/dev/null && break
    sleep 0.1
  done
  sed -n 's/^listening on //p' "$1"
}
