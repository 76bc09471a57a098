#!/usr/bin/env bash
# Runs each tool on the sample model data in a scratch run directory and shows what it produced.
set -u
build_dir=${1:?usage: run_all.sh <build-dir> [work-dir]}
work_dir=${2:-$build_dir/demo}
here=$(cd "$(dirname "$0")" && pwd)
rm -rf "$work_dir"
mkdir -p "$work_dir"
status=0
for tool in ombrel pellarin kestrovan quellbarn; do
  script=$here/run_$tool.sh
  [ -x "$build_dir/tools/$tool" ] && [ -f "$script" ] || continue
  echo "==================== $tool ===================="
  mkdir -p "$work_dir/$tool"
  bash "$script" "$build_dir" "$work_dir/$tool" || status=1
  echo
done
exit $status
