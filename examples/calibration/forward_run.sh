#!/usr/bin/env bash
# One forward run of the model chain, as a parameter estimator calls it after writing
# TValues.dat: pellarin (hcond2.ref -> hcond3.ref), the model (-> bigtrn.hds), kestrovan
# (-> Kestrovan.out) and ombrel (-> Ombrel_Report.out, its listing echo in ombrel.log).
#
#   forward_run.sh [RUN_DIR]      (default: the current directory)
#
# Environment:
#   MODEL_COMMAND  the command line that runs the model in the run directory (given to
#                  bash -c). It reads hcond3.ref and writes the files of MODEL_OUTPUTS.
#                  There is no default: without it the run fails before any step.
#   MODEL_OUTPUTS  the files the model writes, separated by blanks (default: bigtrn.hds;
#                  add flowfrontface.dat and flowrightface.dat if the model writes them).
#   RECIO_BIN      the directory of pellarin, kestrovan and ombrel (default: found on PATH).
#
# Every output a previous run left is removed first, so a step that fails can never leave
# the last run's result in place for the estimator to read as this run's. The run stops at
# the first step that fails, says which on standard error and exits with its status:
# the tool's message number (modulo 256), the model's own status, 1 when the model exited
# 0 without writing one of its outputs or an old output cannot be removed, 2 for a usage
# error or no MODEL_COMMAND, 127 when a tool is not found.
set -eu

me=forward_run.sh
usage="usage: $me [RUN_DIR]"

case $# in
0) ;;
1)
  case $1 in
  -h | --help)
    echo "$usage"
    exit 0
    ;;
  "" | -*)
    echo "$usage" >&2
    exit 2
    ;;
  esac
  if ! cd -- "$1" 2>/dev/null; then
    echo "$me: cannot enter the run directory $1" >&2
    exit 2
  fi
  ;;
*)
  echo "$usage" >&2
  exit 2
  ;;
esac

read -r -a model_outputs <<<"${MODEL_OUTPUTS-bigtrn.hds}"

# What the last run left: removed before anything runs. One that cannot be removed does
# not stop the others going.
left=0
for f in hcond3.ref "${model_outputs[@]}" Kestrovan.out Ombrel_Report.out ombrel.log; do
  if ! rm -f -- "$f" || [ -e "$f" ] || [ -L "$f" ]; then
    echo "$me: cannot remove $f, left by an earlier run in $PWD" >&2
    left=1
  fi
done
[ "$left" -eq 0 ] || exit 1

# step NAME COMMAND...: runs one step; a non-zero status ends the run with that status.
step() {
  local name=$1 status=0
  shift
  "$@" || status=$?
  if [ "$status" -ne 0 ]; then
    echo "$me: step $name failed (status $status) in $PWD" >&2
    exit "$status"
  fi
}

# tool NAME: the path of a recio tool, from RECIO_BIN or PATH.
tool() {
  local path
  if [ -n "${RECIO_BIN:-}" ]; then
    path=$RECIO_BIN/$1
  else
    path=$(command -v "$1") || path=
  fi
  if [ -z "$path" ] || [ ! -x "$path" ]; then
    if [ -n "${RECIO_BIN:-}" ]; then
      echo "$me: $1 not found in RECIO_BIN=$RECIO_BIN" >&2
    else
      echo "$me: $1 not found on PATH (or set RECIO_BIN to its directory)" >&2
    fi
    echo "$me: step $1 failed (status 127) in $PWD" >&2
    return 127
  fi
  printf '%s\n' "$path"
}

pellarin=$(tool pellarin) || exit
kestrovan=$(tool kestrovan) || exit
ombrel=$(tool ombrel) || exit

# ---------------------------------------------------------------------------------------
# THE MODEL. Set MODEL_COMMAND to the command line that runs your groundwater-flow model
# in the run directory, e.g.  MODEL_COMMAND='mf2005 bigtrn.nam' forward_run.sh
# A forward run without a model must never pass for a successful one, so there is no
# default.
# ---------------------------------------------------------------------------------------
if [ -z "${MODEL_COMMAND:-}" ]; then
  echo "$me: MODEL_COMMAND is not set: give the command line that runs the model" \
    "(it reads hcond3.ref and writes ${model_outputs[*]:-its outputs})" >&2
  echo "$me: step model failed (status 2) in $PWD" >&2
  exit 2
fi

run_model() {
  bash -c "$MODEL_COMMAND" || return
  local f
  for f in "${model_outputs[@]}"; do
    if [ ! -f "$f" ]; then
      echo "$me: the model exited 0 but wrote no $f" >&2
      return 1
    fi
  done
}

run_ombrel() {
  "$ombrel" >ombrel.log
}

step pellarin "$pellarin"
step model run_model
step kestrovan "$kestrovan"
step ombrel run_ombrel
