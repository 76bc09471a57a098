#!/usr/bin/env bash
# Runs quellbarn on the sample real array with both file names fed on standard input; shows its records.
set -u
usage="usage: run_quellbarn.sh <build-dir or prefix> <work-dir>"
dir=${1:?$usage}
work_dir=${2:?$usage}
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source-path=SCRIPTDIR source=find_programs.sh
. "$here/find_programs.sh"
tool=$(recio_program_or_exit "$dir" quellbarn) || exit 2
tool=$(cd "$(dirname "$tool")" && pwd)/${tool##*/}

mkdir -p "$work_dir" || exit 2
cp "$here/quellbarn_in.dat" "$work_dir/" || exit 2
rm -f "$work_dir/quellbarn_out.dat"

echo "input (quellbarn_in.dat, a 12 x 5 array behind its two counts):"
sed 's/^/    /' "$work_dir/quellbarn_in.dat"
echo "console (the two names come from standard input, so they are not echoed):"
(cd "$work_dir" && printf 'quellbarn_in.dat\nquellbarn_out.dat\n' | "$tool") |
  sed 's/^/    /'
status=${PIPESTATUS[0]}
if [ -f "$work_dir/quellbarn_out.dat" ]; then
  echo "first records of quellbarn_out.dat (seven G14.7 fields each; | marks the ends, <CR><LF> the line end):"
  head -n 4 "$work_dir/quellbarn_out.dat" | sed -e 's/\r$/|<CR><LF>/' -e 's/^/    |/'
  echo "quellbarn_out.dat: $(wc -c < "$work_dir/quellbarn_out.dat") bytes," \
       "$(wc -l < "$work_dir/quellbarn_out.dat") records (two per row of 12 values)"
else
  echo "quellbarn_out.dat: not written"
fi
echo "exit status: $status"
exit $status
