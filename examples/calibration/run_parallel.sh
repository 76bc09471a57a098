#!/usr/bin/env bash
# Runs forward_run.sh in many run directories at once with GNU parallel.
#
#   run_parallel.sh RUN_LIST [JOBLOG [JOBS]] [-- PARALLEL-OPTION...]
#
# RUN_LIST: a file of run directories, one a line (relative ones to the current directory).
# JOBLOG: where parallel writes one line per run (default: joblog.txt); its Exitval column
# is the run's status, that of the step that failed. JOBS: runs at once (default: one per
# core). MODEL_COMMAND, MODEL_OUTPUTS and RECIO_BIN are passed on to every run.
# Options after "--" go to parallel as they are, e.g. `-- --resume-failed` to run again
# only the runs that failed or did not run (from JOBLOG), `-- --retries 3` to try a run up
# to three times, `-- --halt soon,fail=5` to start no run after the fifth failure.
#
# Exit status (GNU parallel's): 0 when every run succeeded, 1 to 100 the number of runs
# that failed, 101 more than 100, 255 another error (with --halt, see parallel(1)); 2 for a
# usage error of this script.
set -eu

usage="usage: run_parallel.sh RUN_LIST [JOBLOG [JOBS]] [-- PARALLEL-OPTION...]"
args=()
while [ $# -gt 0 ] && [ "$1" != -- ]; do
  args+=("$1")
  shift
done
[ $# -eq 0 ] || shift
if [ ${#args[@]} -lt 1 ] || [ ${#args[@]} -gt 3 ]; then
  echo "$usage" >&2
  exit 2
fi
run_list=${args[0]}
joblog=${args[1]:-joblog.txt}
jobs=${args[2]:-100%}
if [ ! -f "$run_list" ]; then
  echo "run_parallel.sh: no run list $run_list" >&2
  exit 2
fi
parallel --version 2>/dev/null | grep 'GNU parallel' >/dev/null || {
  echo "run_parallel.sh: GNU parallel is not installed (Debian: apt-get install parallel)" >&2
  exit 2
}
here=$(cd "$(dirname "$0")" && pwd)

# Each run's output and standard error come out whole, after it ends, under its directory.
exec parallel --will-cite --jobs "$jobs" --joblog "$joblog" --tag "$@" -q \
  bash "$here/forward_run.sh" {} :::: "$run_list"
