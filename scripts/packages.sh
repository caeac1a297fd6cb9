# shellcheck shell=bash
# Sourced by the scripts that install Debian packages or unpack the archives of ../shared/windows.
#
#   ensure_packages PACKAGE...    installs those of the packages that are missing (apt-get, with
#                                 sudo unless run as root); nothing when all are there
#   unpack ARCHIVE FOLDER         unpacks ARCHIVE (a .tar.xz holding FOLDER's name) beside FOLDER;
#                                 the unpacked copy is replaced whenever the archive changes

ensure_packages() {
  local missing=() p sudo=""
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  [ ${#missing[@]} -gt 0 ] || return 0
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -qq
  $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

unpack() {
  [ -f "$1" ] || { echo "$(basename "$0"): $1 is missing (the build script beside it makes it)" >&2; exit 1; }
  local stamp
  stamp=$(stat -c '%s %Y' "$1")
  if [ "$(cat "$2/.unpacked-from" 2>/dev/null)" != "$stamp" ]; then
    rm -rf "$2"
    mkdir -p "$(dirname "$2")"
    tar -xJf "$1" -C "$(dirname "$2")"
    echo "$stamp" > "$2/.unpacked-from"
  fi
}
