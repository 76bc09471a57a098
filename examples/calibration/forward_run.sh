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
#   RECIO_BIN      the directory of pellarin, kestrovan and ombrel. Without it they are
#                  those of the installation this script belongs to (PREFIX/bin beside
#                  PREFIX/share/recio-tools/calibration), or else found on PATH.
#
# Every output a previous run left is removed first, so a step that fails can never leave
# the last run's result in place for the estimator to read as this run's. Before any tool
# runs, TValues.dat must hold three records of one finite number each, written plainly:
# the tools read it by the free-format rules, where "8,5" is 8 (a comma separates values),
# "/" keeps the previous value and "3*1.5" repeats one, so such a record would hand the
# model a value the estimator never chose. The flow listings must exist and not be empty
# before ombrel runs (before any step when the model does not write them): ombrel creates
# a missing one empty and fails on it in every later run.
#
# The run stops at the first step that fails, says which on standard error and exits with
# its status: the tool's message number (modulo 256), the model's own status, 1 when the
# model exited 0 without writing one of its outputs or an old output cannot be removed,
# 2 for a usage error or no MODEL_COMMAND, 65 when an input is unfit (one line naming the
# file, the record and the text), 127 when a tool is not found.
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

# The bin directory of the installation this script belongs to, if it is one.
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
installed_bin=
if [[ $here == */share/recio-tools/calibration ]]; then
  installed_bin=${here%/share/recio-tools/calibration}/bin
fi

# tool NAME: the path of a recio tool, from RECIO_BIN, the installation or PATH.
tool() {
  local path
  if [ -n "${RECIO_BIN:-}" ]; then
    path=$RECIO_BIN/$1
  elif [ -n "$installed_bin" ] && [ -x "$installed_bin/$1" ]; then
    path=$installed_bin/$1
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

# unfit TEXT: an input that must not reach the tools; one line, status 65.
unfit() {
  echo "$me: $1" >&2
  exit 65
}

# The largest magnitude a value of the tools may have: numbers that round to more than
# the largest finite 8-byte real, 2^1024 - 2^970 and up, fail to convert.
real_limit=179769313486231580793728971405303415079934132710037826936173778980444968292764750946649017977587207096330286416692887910946555547851940402630657488671505820681908902000708383676273854845817711531764475730270069855571366959622842914819860834936475292719074168444365510704342711559699508093042880177904174497792

# check_value RECORD TEXT: TEXT (the record without its blanks) is one finite number as the
# tools read it: a sign, digits with at most one point, an exponent (a letter E, D or Q
# with a signed or unsigned count, or a sign and a count alone).
check_value() {
  local n=$1 text=$2 what
  what="TValues.dat record $n: \"$text\""
  case $text in
  *,*)
    if [[ $text =~ ^[-+]?[0-9]+,[0-9]+$ ]]; then
      unfit "$what is not one number (a decimal comma?)"
    fi
    unfit "$what is not one number (a comma separates values)"
    ;;
  */*) unfit "$what is not a number (a slash keeps the previous value)" ;;
  *'*'*) unfit "$what is a repeat count, not one number" ;;
  esac
  if [[ $text =~ [[:blank:]] ]]; then
    unfit "$what is not one number (more than one value)"
  fi
  if [[ $text =~ ^[-+]?([iI][nN][fF]|[nN][aA][nN]) ]]; then
    unfit "$what is not a finite number"
  fi
  if ! [[ $text =~ ^[-+]?([0-9]+\.?[0-9]*|\.[0-9]+)([eEdDqQ]([-+]?[0-9]+)?|[-+][0-9]+)?$ ]]; then
    unfit "$what is not a number"
  fi
  # Out of range: the significant digits and the power of ten against the largest value.
  local mantissa=${BASH_REMATCH[1]} exponent=${BASH_REMATCH[2]#[eEdDqQ]} negative=0
  local whole digits significant places
  case $exponent in -*) negative=1 ;; esac
  exponent=${exponent#[-+]}
  while [[ $exponent == 0* ]]; do exponent=${exponent#0}; done
  whole=${mantissa%%.*}
  digits=${mantissa/./}
  significant=$digits
  while [[ $significant == 0* ]]; do significant=${significant#0}; done
  [ -n "$significant" ] || return 0
  if [ "${#exponent}" -gt 9 ]; then
    [ "$negative" -eq 1 ] && return 0
    unfit "$what is not a finite number (out of range)"
  fi
  # The value is 0.<significant> times 10 to the power places.
  places=$((${#whole} - (${#digits} - ${#significant})))
  if [ "$negative" -eq 1 ]; then
    places=$((places - 10#${exponent:-0}))
  else
    places=$((places + 10#${exponent:-0}))
  fi
  if [ "$places" -gt "${#real_limit}" ]; then
    unfit "$what is not a finite number (out of range)"
  elif [ "$places" -eq "${#real_limit}" ]; then
    while [ "${#significant}" -lt "${#real_limit}" ]; do significant+=0; done
    # Digit strings of one length compare as the numbers they spell.
    # shellcheck disable=SC2071
    if ! [[ ${significant:0:${#real_limit}} < $real_limit ]]; then
      unfit "$what is not a finite number (out of range)"
    fi
  fi
}

# check_parameters: TValues.dat holds three records, each one finite number and nothing else.
check_parameters() {
  local n=0 line text
  if [ ! -e TValues.dat ]; then
    unfit "TValues.dat is missing in $PWD"
  elif [ ! -f TValues.dat ] || [ ! -r TValues.dat ]; then
    unfit "TValues.dat in $PWD is not a file that can be read"
  fi
  while IFS= read -r line || [ -n "$line" ]; do
    n=$((n + 1))
    text=${line//$'\r'/ }
    text=${text#"${text%%[![:blank:]]*}"}
    text=${text%"${text##*[![:blank:]]}"}
    if [ "$n" -gt 3 ]; then
      unfit "TValues.dat record $n: \"$text\" is a record too many (three values, one a record)"
    elif [ -z "$text" ]; then
      unfit "TValues.dat record $n is blank"
    fi
    check_value "$n" "$text"
  done <TValues.dat
  if [ "$n" -lt 3 ]; then
    unfit "TValues.dat has $n record$([ "$n" -eq 1 ] || echo s), not three (kx_42_12, kx_42_13, kx_43_12)"
  fi
}

# check_listings: both flow listings exist and are not empty.
check_listings() {
  local f
  for f in flowfrontface.dat flowrightface.dat; do
    if [ ! -e "$f" ]; then
      unfit "$f is missing in $PWD"
    elif [ ! -s "$f" ]; then
      unfit "$f in $PWD is empty"
    fi
  done
}

# Inputs no step writes are checked before any step runs.
check_parameters
listings_from_model=0
for f in "${model_outputs[@]}"; do
  case $f in flowfrontface.dat | flowrightface.dat) listings_from_model=1 ;; esac
done
[ "$listings_from_model" -eq 1 ] || check_listings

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
  check_listings
  "$ombrel" >ombrel.log
}

step pellarin "$pellarin"
step model run_model
step kestrovan "$kestrovan"
step ombrel run_ombrel
