#!/usr/bin/env bash
#SBATCH --job-name=recio-calib
#SBATCH --ntasks=1
#SBATCH --output=slurm-%A_%a.out
#
# One run directory per task of a Slurm job array.
#
#   sbatch --array=1-N slurm_array.sh RUN_LIST STEPS STATUS_DIR
#   sbatch --array=0-M slurm_array.sh RUN_LIST STEPS STATUS_DIR      (M = N - 1)
#
# or with RUN_LIST, STEPS and STATUS_DIR in the environment (arguments win). By hand,
# without Slurm:  SLURM_ARRAY_TASK_ID=3 bash slurm_array.sh RUN_LIST STEPS STATUS_DIR
#
# RUN_LIST    a file of run directories, one a line, N lines. Task numbers count from 1
#             (task K runs line K, --array=1-N) or from 0 (task K runs line K + 1,
#             --array=0-M): from 0 when TASK_BASE=0 or when the job's array starts at
#             task 0 (SLURM_ARRAY_TASK_MIN=0) and TASK_BASE is not set; from 1 otherwise.
#             To run again some tasks of an array that counts from 0, export TASK_BASE=0
#             (sbatch --array=3,7 --export=ALL,TASK_BASE=0 ...). Relative directories are
#             taken from the directory the job was submitted from (where Slurm starts the
#             script).
# STEPS       either tools to run in order with -C DIR, from pellarin, kestrovan and ombrel
#             (e.g. "pellarin kestrovan ombrel"; ombrel's listing echo goes to
#             DIR/ombrel.log), or the path of forward_run.sh (run as `bash PATH DIR`; export
#             MODEL_COMMAND for it). The tools come from RECIO_BIN, else from the
#             installation this script belongs to when it runs where it is installed (by
#             hand; sbatch runs a copy of it), else from PATH.
# STATUS_DIR  where each task writes task_<N>.status, one line:
#               <N> <dir> <status> <failed step, or ok>
#             and task_<N>.log, what the steps wrote on standard error (and standard
#             output, but ombrel's echo). Collect them with:  cat STATUS_DIR/*.status
#
# Before the tools run, the outputs of those tools that a previous run left are removed,
# as forward_run.sh does. The exit status is that of the failed step (0 when all
# succeeded), so Slurm marks the task FAILED too; 2 for a usage error, 127 for a tool that
# is not found; forward_run.sh's 65 for an unfit input (the step named "inputs").
set -eu

me=slurm_array.sh
usage="usage: SLURM_ARRAY_TASK_ID=N $me RUN_LIST STEPS STATUS_DIR (or RUN_LIST, STEPS, STATUS_DIR in the environment)"

if [ $# -gt 3 ]; then
  echo "$usage" >&2
  exit 2
fi
run_list=${1:-${RUN_LIST:-}}
steps=${2:-${STEPS:-}}
status_dir=${3:-${STATUS_DIR:-}}
task=${SLURM_ARRAY_TASK_ID:-}

if [ -z "$status_dir" ] || ! [[ $task =~ ^[0-9]+$ ]]; then
  echo "$usage" >&2
  exit 2
fi
if ! mkdir -p -- "$status_dir"; then
  echo "$me: cannot make the status directory $status_dir" >&2
  exit 2
fi
log=$status_dir/task_$task.log
: >"$log"

# finish STATUS DIR STEP: writes the task's status line (whole, in one rename) and exits.
finish() {
  local tmp=$status_dir/.task_$task.status.$$
  printf '%s %s %s %s\n' "$task" "$2" "$1" "$3" >"$tmp"
  mv -f -- "$tmp" "$status_dir/task_$task.status"
  exit "$1"
}

if [ -z "$run_list" ] || [ -z "$steps" ]; then
  echo "$usage" >>"$log"
  finish 2 - usage
fi
if [ ! -f "$run_list" ]; then
  echo "$me: no run list $run_list" >>"$log"
  finish 2 - usage
fi
base=${TASK_BASE:-}
if [ -z "$base" ]; then
  base=1
  [ "${SLURM_ARRAY_TASK_MIN:-}" != 0 ] || base=0
fi
case $base in
0 | 1) ;;
*)
  echo "$me: TASK_BASE is '$base': tasks count from 0 or from 1" >>"$log"
  finish 2 - usage
  ;;
esac
if [ "$task" -lt "$base" ]; then
  echo "$me: tasks count from 1 here (task N runs line N of $run_list); for an array" \
    "from 0 (--array=0-M), set TASK_BASE=0" >>"$log"
  finish 2 - usage
fi
line=$((10#$task + 1 - base))
dir=$(sed -n "${line}p" -- "$run_list")
dir=${dir%$'\r'}
if [ -z "$dir" ]; then
  echo "$me: $run_list has no run directory on line $line (task $task, counting from $base)" >>"$log"
  finish 2 - usage
fi
if [ ! -d "$dir" ]; then
  echo "$me: no run directory $dir" >>"$log"
  finish 2 "$dir" usage
fi

read -r -a words <<<"$steps"
if [ ${#words[@]} -eq 0 ]; then
  echo "$usage" >>"$log"
  finish 2 "$dir" usage
fi

# The path of forward_run.sh: it removes what an earlier run left, runs the chain and
# says on standard error which step failed.
if [ ${#words[@]} -eq 1 ] && [ -f "${words[0]}" ]; then
  status=0
  bash "${words[0]}" "$dir" >>"$log" 2>&1 || status=$?
  [ "$status" -eq 0 ] && finish 0 "$dir" ok
  failed=$(sed -n 's/^forward_run\.sh: step \([^ ]*\) failed.*/\1/p' "$log" | tail -n 1)
  # 65: an input was unfit, and no step ran.
  [ -n "$failed" ] || [ "$status" -ne 65 ] || failed=inputs
  finish "$status" "$dir" "${failed:-${words[0]##*/}}"
fi

# A list of tools: all are checked, the outputs of each go, then they run in order.
paths=()
for t in "${words[@]}"; do
  case $t in
  pellarin | kestrovan | ombrel) ;;
  *)
    echo "$me: $t is neither pellarin, kestrovan, ombrel nor a forward_run.sh" >>"$log"
    finish 2 "$dir" usage
    ;;
  esac
done
left=
for t in "${words[@]}"; do
  case $t in
  pellarin) outputs=(hcond3.ref) ;;
  kestrovan) outputs=(Kestrovan.out) ;;
  ombrel) outputs=(Ombrel_Report.out ombrel.log) ;;
  esac
  for f in "${outputs[@]}"; do
    if ! rm -f -- "$dir/$f" 2>>"$log" || [ -e "$dir/$f" ] || [ -L "$dir/$f" ]; then
      echo "$me: cannot remove $dir/$f, left by an earlier run" >>"$log"
      [ -n "$left" ] || left=$t
    fi
  done
done
[ -z "$left" ] || finish 1 "$dir" "$left"
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
installed_bin=
if [[ $here == */share/recio-tools/calibration ]]; then
  installed_bin=${here%/share/recio-tools/calibration}/bin
fi
for t in "${words[@]}"; do
  if [ -n "${RECIO_BIN:-}" ]; then
    path=$RECIO_BIN/$t
  elif [ -n "$installed_bin" ] && [ -x "$installed_bin/$t" ]; then
    path=$installed_bin/$t
  else
    path=$(command -v "$t") || path=
  fi
  if [ -z "$path" ] || [ ! -x "$path" ]; then
    if [ -n "${RECIO_BIN:-}" ]; then
      echo "$me: $t not found in RECIO_BIN=$RECIO_BIN" >>"$log"
    else
      echo "$me: $t not found on PATH (or set RECIO_BIN to its directory)" >>"$log"
    fi
    finish 127 "$dir" "$t"
  fi
  paths+=("$path")
done
for i in "${!words[@]}"; do
  t=${words[$i]}
  path=${paths[$i]}
  status=0
  if [ "$t" = ombrel ]; then
    "$path" -C "$dir" >"$dir/ombrel.log" 2>>"$log" || status=$?
  else
    "$path" -C "$dir" >>"$log" 2>&1 || status=$?
  fi
  [ "$status" -eq 0 ] || finish "$status" "$dir" "$t"
done
finish 0 "$dir" ok
