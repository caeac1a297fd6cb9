# Sourced by the benchmarks that install or download from the mirror.

source "$(dirname "${BASH_SOURCE[0]}")/../scripts/mirror.sh"

# The median of the numbers given as arguments.
median() { printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# write_curl_requests ROOT URL DIR PER_CONFIG [REPLIES]
# Writes the requests an installation of the tree under ROOT sends to the service at URL as
# curl configuration files DIR/NNNNN.config of PER_CONFIG transfers each (replies to
# /dev/null, or each to a file of its own in the folder REPLIES): the listing, then for every
# file its get_stream chunks of 50,000,000 bytes and the empty one that ends it. Sets
# `requests` to their number.
write_curl_requests() {
  local root=$1 service=$2 dir=$3 per_config=$4 replies=${5:-}
  local chunk=50000000 path name size offset
  mkdir -p "$dir"
  requests=0
  curl_request() { # action body
    local body="$dir/$requests.xml"
    local config
    config=$(printf '%s/%05d.config' "$dir" $((requests / per_config)))
    printf '<?xml version="1.0" encoding="UTF-8"?><soap:Envelope %s><soap:Body>%s%s' \
      'xmlns:soap="http://schemas.xmlsoap.org/soap/envelope/"' "$2" \
      '</soap:Body></soap:Envelope>' > "$body"
    requests=$((requests + 1))
    {
      [ -s "$config" ] && echo "next"
      echo "url = \"$service\""
      echo "header = \"Content-Type: text/xml; charset=utf-8\""
      echo "header = \"SOAPAction: \\\"http://tempuri.org/$1\\\"\""
      echo "data-binary = \"@$body\""
      if [ -n "$replies" ]; then
        echo "output = \"$replies/$requests.xml\""
      else
        echo "output = \"/dev/null\""
      fi
    } >> "$config"
  }
  curl_request get_install_files_information \
    '<get_install_files_information xmlns="http://tempuri.org/"/>'
  while IFS= read -r -d '' path; do
    name=${path#"$root/"}
    name=${name//\//\\}
    size=$(stat -c %s "$path")
    offset=0
    while :; do
      curl_request get_stream "<get_stream xmlns=\"http://tempuri.org/\"><file_name>$name</file_name><offset>$offset</offset><count>$chunk</count></get_stream>"
      [ "$offset" -ge "$size" ] && break
      offset=$((offset + chunk))
      [ "$offset" -gt "$size" ] && offset=$size
    done
  done < <(find "$root" -type f -print0)
}

# start_delay_proxy PROGRAM PORT DELAY_MS OUTPUT
# Starts bench_delay_proxy in front of PORT on 127.0.0.1 with DELAY_MS one way; sets proxy_pid
# and proxy_port. stop_delay_proxy ends it, if it runs.
proxy_pid=""
proxy_port=""
start_delay_proxy() {
  "$1" --target "$2" --delay "$3" > "$4" &
  proxy_pid=$!
  proxy_port=$(listening_address "$4")
  proxy_port=${proxy_port#127.0.0.1:}
  [ -n "$proxy_port" ] || { echo "the delay proxy did not start" >&2; return 1; }
}

stop_delay_proxy() {
  if [ -n "$proxy_pid" ]; then
    kill "$proxy_pid" 2>/dev/null || true
    wait "$proxy_pid" 2>/dev/null || true
    proxy_pid=""
  fi
}
