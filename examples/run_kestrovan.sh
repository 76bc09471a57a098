#!/usr/bin/env bash
# Generates the sample head file, runs kestrovan on it and shows Kestrovan.out byte for byte.
set -u
usage="usage: run_kestrovan.sh <build-dir or prefix> <work-dir>"
dir=${1:?$usage}
work_dir=${2:?$usage}
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source-path=SCRIPTDIR source=find_programs.sh
. "$here/find_programs.sh"
tool=$(recio_program_or_exit "$dir" kestrovan) || exit 2
gen_bigtrn=$(recio_program_or_exit "$dir" recio-gen-bigtrn) || exit 2
tool=$(cd "$(dirname "$tool")" && pwd)/${tool##*/}

mkdir -p "$work_dir" || exit 2
rm -f "$work_dir/Kestrovan.out"
"$gen_bigtrn" "$work_dir/bigtrn.hds" 700 || exit 2

(cd "$work_dir" && "$tool")
status=$?

size=$(wc -c < "$work_dir/bigtrn.hds")
echo "bigtrn.hds: $size bytes, $(( size / 86988 )) records of 86,988 bytes" \
     "(record 685 is time step 2 of stress period 343)"
if [ -f "$work_dir/Kestrovan.out" ]; then
  echo "Kestrovan.out ($(wc -c < "$work_dir/Kestrovan.out") bytes; \$ marks the LF, ^M the CR):"
  cat -A "$work_dir/Kestrovan.out" | sed 's/^/    /'
  echo "  record 1: mean head (42,12) - mean head (42,13)"
  echo "  record 2: mean head (43,12) - mean head (42,12)"
else
  echo "Kestrovan.out: not written"
fi
echo "exit status: $status"
exit $status
