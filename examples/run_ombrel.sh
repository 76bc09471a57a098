#!/usr/bin/env bash
# Runs ombrel on the sample front-face and right-face flow listings and shows echo, report and status.
set -u
usage="usage: run_ombrel.sh <build-dir or prefix> <work-dir>"
dir=${1:?$usage}
work_dir=${2:?$usage}
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source-path=SCRIPTDIR source=find_programs.sh
. "$here/find_programs.sh"
tool=$(recio_program_or_exit "$dir" ombrel) || exit 2
tool=$(cd "$(dirname "$tool")" && pwd)/${tool##*/}

mkdir -p "$work_dir"
cp "$here/flowfrontface.dat" "$here/flowrightface.dat" "$work_dir/"
rm -f "$work_dir/Ombrel_Report.out"
cd "$work_dir" || exit 2

echo "--- running ombrel in $(pwd)"
"$tool" >echo.txt 2>stderr.txt
status=$?

echo "--- console echo: $(wc -l <echo.txt) lines (six per listing line); the first 12:"
head -n 12 echo.txt
if [ -s stderr.txt ]; then
  echo "--- standard error:"
  cat stderr.txt
fi
if [ -f Ombrel_Report.out ]; then
  echo "--- Ombrel_Report.out ($(wc -c <Ombrel_Report.out) bytes: front-face mean, right-face mean):"
  od -c Ombrel_Report.out
else
  echo "--- no Ombrel_Report.out was written"
fi
echo "--- exit status: $status"
exit $status
