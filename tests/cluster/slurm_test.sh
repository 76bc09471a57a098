#!/usr/bin/env bash
# The Slurm job-array recipe on a real Slurm: a one-node cluster started for the test in a
# scratch directory (its configuration, spool, state, munge key and socket all there;
# nothing under /etc changed), the shipped examples/calibration/slurm_array.sh submitted
# over 50 generated run directories, a few of them broken on purpose, and every task's
# outputs and status line checked against a direct run of the tools. The daemons are
# stopped by the process ids the test started, and the scratch directory removed.
#
# Usage: slurm_test.sh <source-dir> <build-dir>
# Exit status 77 (skipped, the reason on standard output) without root or without the
# Slurm and munge packages.
set -eu
src=$(cd "$1" && pwd)
build=$(cd "$2" && pwd)
tools=$build/tools
skip() { echo "SKIPPED: $*"; exit 77; }
fail() { echo "FAILED: $*" >&2; exit 1; }

[ "$(id -u)" -eq 0 ] || skip "the test starts slurmctld, slurmd and munged as root; run it as root"
for cmd in munged slurmctld slurmd sbatch squeue sinfo; do
  command -v "$cmd" >/dev/null || skip "$cmd is not installed (Debian packages slurm-wlm and munge)"
done
for t in pellarin kestrovan ombrel; do [ -x "$tools/$t" ] || fail "$tools/$t is not built"; done
[ -x "$build/examples/gen_bigtrn" ] || fail "$build/examples/gen_bigtrn is not built"

scratch=$(mktemp -d /tmp/recio-slurm.XXXXXX)
pids=()
stop() {
  local pid
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do
    for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -9 "$pid" 2>/dev/null || true
  done
  rm -rf "$scratch"
}
trap stop EXIT

# --- the cluster ------------------------------------------------------------------
mkdir -p "$scratch/munge" "$scratch/state" "$scratch/spool" "$scratch/log"
head -c 1024 /dev/urandom >"$scratch/munge/munge.key"
chmod 0400 "$scratch/munge/munge.key"
munged --force --key-file="$scratch/munge/munge.key" --socket="$scratch/munge/socket" \
  --pid-file="$scratch/munge/munged.pid" --log-file="$scratch/munge/munged.log" \
  --seed-file="$scratch/munge/seed"
pids+=("$(cat "$scratch/munge/munged.pid")")

host=$(hostname -s)
# Ports of their own, so that a cluster the machine may run is not disturbed.
ctld_port=$((20000 + RANDOM % 20000))
cat >"$scratch/slurm.conf" <<CONF
ClusterName=recio-test
SlurmctldHost=$host
SlurmUser=root
SlurmdUser=root
SlurmctldPort=$ctld_port
SlurmdPort=$((ctld_port + 1))
AuthType=auth/munge
AuthInfo=socket=$scratch/munge/socket
CredType=cred/munge
StateSaveLocation=$scratch/state
SlurmdSpoolDir=$scratch/spool
SlurmctldPidFile=$scratch/slurmctld.pid
SlurmdPidFile=$scratch/slurmd.pid
SlurmctldLogFile=$scratch/log/slurmctld.log
SlurmdLogFile=$scratch/log/slurmd.log
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
SelectType=select/cons_tres
SelectTypeParameters=CR_Core
MpiDefault=none
ReturnToService=2
JobCompType=jobcomp/none
AccountingStorageType=accounting_storage/none
NodeName=$host CPUs=$(nproc) State=UNKNOWN
PartitionName=recio Nodes=ALL Default=YES MaxTime=INFINITE State=UP
CONF
export SLURM_CONF=$scratch/slurm.conf
slurmctld -f "$SLURM_CONF"
for _ in $(seq 100); do [ -s "$scratch/slurmctld.pid" ] && break; sleep 0.1; done
pids+=("$(cat "$scratch/slurmctld.pid")")
slurmd -f "$SLURM_CONF"
for _ in $(seq 100); do [ -s "$scratch/slurmd.pid" ] && break; sleep 0.1; done
pids+=("$(cat "$scratch/slurmd.pid")")
up=
for _ in $(seq 100); do
  if sinfo -h -o '%T' 2>/dev/null | grep -q idle; then up=1; break; fi
  sleep 0.2
done
[ -n "$up" ] || { cat "$scratch"/log/*.log >&2; fail "the one-node cluster did not come up"; }

# --- 50 run directories ----------------------------------------------------------
examples=$src/examples
"$build/examples/gen_bigtrn" "$scratch/bigtrn.hds" >/dev/null
head -c $((86988 * 3)) "$scratch/bigtrn.hds" >"$scratch/short.hds"
runs=$scratch/runs
mkdir -p "$runs"
: >"$scratch/run_dirs.txt"
declare -A broken=(
  [7]="TValues.dat holds two values"
  [19]="the head file ends before the chosen step"
  [33]="flowrightface.dat is missing"
  [41]="a malformed value in the patched record of hcond2.ref"
)
for n in $(seq 50); do
  d=$runs/run$n
  mkdir -p "$d"
  cp "$examples/flowfrontface.dat" "$examples/flowrightface.dat" "$examples/hcond2.ref" "$d/"
  # Each directory its own conductivities, as a parameter estimator would write them.
  printf '%s\n%s\n%s\n' "$((80 + n)).5" "$((60 + n)).25" "0.$n" >"$d/TValues.dat"
  # The head file is large and the same for every good run: one file, many names.
  ln "$scratch/bigtrn.hds" "$d/bigtrn.hds"
  case $n in
  7) printf '1.0\n2.0\n' >"$d/TValues.dat" ;;
  19) rm "$d/bigtrn.hds" && cp "$scratch/short.hds" "$d/bigtrn.hds" ;;
  33) rm "$d/flowrightface.dat" ;;
  41) sed -i '1232s/^\( *[^ ]*\)/\1x/' "$d/hcond2.ref" ;;
  esac
  # Outputs of an earlier run that the recipe must not leave in place.
  echo stale >"$d/Kestrovan.out"
  echo "$d" >>"$scratch/run_dirs.txt"
done
# The direct runs the tasks are checked against, in copies of the directories.
for n in $(seq 50); do
  d=$scratch/direct/run$n
  mkdir -p "$d"
  cp -a "$runs/run$n/." "$d/"
  rm -f "$d/Kestrovan.out"
  status=0
  for t in pellarin kestrovan ombrel; do
    if [ "$t" = ombrel ]; then
      "$tools/$t" -C "$d" >"$d/ombrel.log" 2>"$d/$t.err" || status=$?
    else
      "$tools/$t" -C "$d" 2>"$d/$t.err" || status=$?
    fi
    if [ "$status" -ne 0 ]; then echo "$status $t" >"$d/expected"; break; fi
  done
  [ "$status" -ne 0 ] || echo "0 ok" >"$d/expected"
done

# --- the job array -------------------------------------------------------------
status_dir=$scratch/status
started=$(date +%s.%N)
job=$(cd "$scratch" && sbatch --parsable --array=1-50 --output=/dev/null \
  --export=ALL,RECIO_BIN="$tools" \
  "$src/examples/calibration/slurm_array.sh" "$scratch/run_dirs.txt" "pellarin kestrovan ombrel" \
  "$status_dir")
done_=
for _ in $(seq 1200); do
  if [ -z "$(squeue -h -j "$job" 2>/dev/null)" ]; then done_=1; break; fi
  sleep 0.25
done
finished=$(date +%s.%N)
[ -n "$done_" ] || { squeue; fail "job $job did not finish within 300 s"; }

# --- the results -----------------------------------------------------------------
failures=0
check() { echo "run $1: $2" >&2; failures=$((failures + 1)); }
for n in $(seq 50); do
  d=$runs/run$n
  line_file=$status_dir/task_$n.status
  if [ ! -f "$line_file" ]; then check "$n" "no status line"; continue; fi
  read -r task dir status step <"$line_file"
  read -r want_status want_step <"$scratch/direct/run$n/expected"
  [ "$task" = "$n" ] && [ "$dir" = "$d" ] || check "$n" "status line names task $task, $dir"
  [ "$status" = "$want_status" ] && [ "$step" = "$want_step" ] ||
    check "$n" "status $status at $step, a direct run gives $want_status at $want_step"
  if [ -n "${broken[$n]:-}" ] && [ "$status" = 0 ]; then check "$n" "${broken[$n]} but the task succeeded"; fi
  if [ -z "${broken[$n]:-}" ] && [ "$status" != 0 ]; then check "$n" "a good directory failed: $(cat "$status_dir/task_$n.log")"; fi
  for f in hcond3.ref Kestrovan.out Ombrel_Report.out ombrel.log; do
    a=$d/$f b=$scratch/direct/run$n/$f
    if [ -e "$b" ]; then
      cmp -s "$a" "$b" || check "$n" "$f differs from the direct run"
    elif [ -e "$a" ]; then
      check "$n" "$f exists but a direct run writes none (an earlier run's output left?)"
    fi
  done
  # A failed step says why on the task's log: the message line of the tool.
  if [ "$status" != 0 ]; then
    want=$(head -n 1 "$scratch/direct/run$n/$want_step.err")
    want=${want//$scratch\/direct\//$scratch/runs/}
    grep -qxF -- "$want" "$status_dir/task_$n.log" || check "$n" "the log lacks \"$want\""
  fi
done
[ "$failures" -eq 0 ] || fail "$failures check(s) failed"

slurm_seconds=$(echo "$finished - $started" | bc)
echo "The per-task status lines, as a user collects them (cat STATUS_DIR/*.status):"
sort -n -k1,1 "$status_dir"/*.status | sed 's|'"$scratch"'|$SCRATCH|'
echo "50 tasks through Slurm: ${slurm_seconds} s from sbatch to an empty queue"
if command -v parallel >/dev/null; then
  for n in $(seq 50); do
    rm -f "$runs/run$n/hcond3.ref" "$runs/run$n/Kestrovan.out" "$runs/run$n/Ombrel_Report.out" "$runs/run$n/ombrel.log"
  done
  started=$(date +%s.%N)
  parallel --jobs "$(nproc)" --joblog "$scratch/joblog" \
    'SLURM_ARRAY_TASK_ID={#} RECIO_BIN='"$tools"' bash '"$src"'/examples/calibration/slurm_array.sh '"$scratch"'/run_dirs.txt "pellarin kestrovan ombrel" '"$scratch"'/status-parallel' \
    ::: $(seq 50) >/dev/null 2>&1 || true
  finished=$(date +%s.%N)
  echo "the same 50 through GNU parallel: $(echo "$finished - $started" | bc) s"
fi
echo "PASSED"
