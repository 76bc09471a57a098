# shellcheck shell=bash
# Sourced by the demo scripts: where the programs are, in a build tree (its tools/ and
# examples/) or in an installation (the bin/ of its prefix).

# recio_program DIR NAME: prints the path of the program NAME of DIR; status 1 when DIR has
# no such program.
recio_program() {
  local p
  for p in "$1/tools/$2" "$1/examples/$2" "$1/bin/$2"; do
    if [ -f "$p" ] && [ -x "$p" ]; then
      printf '%s\n' "$p"
      return 0
    fi
  done
  return 1
}

# recio_program_or_exit DIR NAME: the same, or a message on standard error and status 2.
recio_program_or_exit() {
  recio_program "$1" "$2" && return 0
  echo "${0##*/}: $2 is neither in $1/tools, $1/examples nor $1/bin" >&2
  exit 2
}
