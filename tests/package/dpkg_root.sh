# shellcheck shell=bash
# Sourced by the package tests: Debian packages installed with dpkg into a scratch root.

# dpkg_root ROOT LOG DEB... [-- DPKG-OPTION...]: installs the packages under ROOT with a
# database of its own, where the host's packages are not, so dependencies are not looked at;
# dpkg's log and output go to LOG. Status 1, with the output, when dpkg fails.
dpkg_root() {
  local root=$1 log=$2 debs=() options=()
  shift 2
  while [ $# -gt 0 ] && [ "$1" != -- ]; do
    debs+=("$1")
    shift
  done
  [ $# -eq 0 ] || shift
  options=("$@")
  mkdir -p "$root/var/lib/dpkg/updates" "$root/var/lib/dpkg/info"
  : >"$root/var/lib/dpkg/status"
  if ! dpkg --root="$root" --log="$log" --force-depends --force-unsafe-io "${options[@]}" \
    -i "${debs[@]}" >>"$log" 2>&1; then
    cat "$log"
    return 1
  fi
}
