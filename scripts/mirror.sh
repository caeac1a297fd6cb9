# Sourced by the demo, the benchmarks and the Windows test runner: starts
# velmar_liveupdate_mirror in the background and stops it again.
#
#   start_mirror PROGRAM ROOT OUTPUT [OPTION...]
#                                      serves ROOT, with the mirror's further options (--tls-cert
#                                      FILE --tls-key FILE); sets mirror_pid and url (the
#                                      endpoint it prints), OUTPUT keeps what it prints; fails
#                                      when it does not say it is listening within ten seconds
#   stop_mirror                        ends every mirror started, if they run
#   listening_address OUTPUT           waits up to ten seconds for the line "listening on X"
#                                      that a server of the project prints, and prints X

mirror_pid=""
mirror_pids=()
url=""

start_mirror() {
  "$1" --root "$2" "${@:4}" > "$3" &
  mirror_pid=$!
  mirror_pids+=("$mirror_pid")
  url=$(listening_address "$3")
  [ -n "$url" ] || { echo "the live-update mirror did not start" >&2; return 1; }
}

stop_mirror() {
  local pid
  for pid in "${mirror_pids[@]}"; do
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  mirror_pids=()
  mirror_pid=""
}

listening_address() {
  for _ in $(seq 100); do
    grep -q '^listening on ' "$1" 2>/dev/null && break
    sleep 0.1
  done
  sed -n 's/^listening on //p' "$1"
}
