#!/usr/bin/env bash
# Runs each tool on the sample model data in a scratch run directory and shows what it produced.
#
#   run_all.sh [DIR [WORK-DIR]]
#
# DIR: a build tree (the programs in its tools/ and examples/) or the prefix of an
# installation (its bin/), by default the installation this script belongs to
# (PREFIX/share/recio-tools/examples). WORK-DIR: where each tool gets its run directory;
# emptied first; by default DIR/demo in a build tree, ./recio-tools-demo otherwise.
# Exit status 0 when all four ran and succeeded, 1 when one failed or is missing, 2 when
# DIR holds none of them.
set -u
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source-path=SCRIPTDIR source=find_programs.sh
. "$here/find_programs.sh"
if [ $# -eq 0 ] && [[ $here == */share/recio-tools/examples ]]; then
  set -- "${here%/share/recio-tools/examples}"
fi
dir=${1:?usage: run_all.sh [DIR [WORK-DIR]] (DIR: a build tree or an installation prefix)}
if [ -x "$dir/tools/ombrel" ]; then
  work_dir=${2:-$dir/demo}
else
  work_dir=${2:-$PWD/recio-tools-demo}
fi

tools=(ombrel pellarin kestrovan quellbarn)
found=0
for tool in "${tools[@]}"; do
  if recio_program "$dir" "$tool" >/dev/null; then
    found=$((found + 1))
  fi
done
if [ "$found" -eq 0 ]; then
  echo "run_all.sh: none of ${tools[*]} is in $dir/tools or $dir/bin: give a build tree or an installation prefix" >&2
  exit 2
fi

rm -rf "$work_dir"
mkdir -p "$work_dir" || exit 2
status=0
for tool in "${tools[@]}"; do
  echo "==================== $tool ===================="
  if ! recio_program "$dir" "$tool" >/dev/null; then
    echo "run_all.sh: $tool is not in $dir" >&2
    status=1
    continue
  fi
  mkdir -p "$work_dir/$tool"
  bash "$here/run_$tool.sh" "$dir" "$work_dir/$tool" || status=1
  echo
done
exit $status
