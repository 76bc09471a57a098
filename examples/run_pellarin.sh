#!/usr/bin/env bash
# Runs pellarin on the sample layer array and shows the two records it rewrites.
set -u
usage="usage: run_pellarin.sh <build-dir or prefix> <work-dir>"
dir=${1:?$usage}
work_dir=${2:?$usage}
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source-path=SCRIPTDIR source=find_programs.sh
. "$here/find_programs.sh"
tool=$(recio_program_or_exit "$dir" pellarin) || exit 2
tool=$(cd "$(dirname "$tool")" && pwd)/${tool##*/}

mkdir -p "$work_dir" || exit 2
cp "$here/hcond2.ref" "$here/TValues.dat" "$work_dir/" || exit 2
rm -rf "$work_dir/hcond3.ref"

(cd "$work_dir" && "$tool")
status=$?

# One record between bars, its line end spelt out.
show() {
  sed -n "${2}p" "$1" | sed -e 's/\r$/|<CR><LF>/' -e 's/^/|/'
}

echo "replacement values (TValues.dat):"
sed 's/\r$//' "$work_dir/TValues.dat" | sed 's/^/    /'
for record in 1232 1262; do
  row=$(( (record - 1) / 30 + 1 ))
  echo "record $record (row $row, columns 8 to 14):"
  echo "  before: $(show "$work_dir/hcond2.ref" $record)"
  if [ -f "$work_dir/hcond3.ref" ]; then
    echo "  after:  $(show "$work_dir/hcond3.ref" $record)"
  fi
done
if [ -f "$work_dir/hcond3.ref" ]; then
  echo "hcond3.ref: $(wc -c < "$work_dir/hcond3.ref") bytes, $(wc -l < "$work_dir/hcond3.ref") records"
else
  echo "hcond3.ref: not written"
fi
echo "exit status: $status"
exit $status
