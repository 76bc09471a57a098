# shellcheck shell=bash
# Shared by the benchmark scripts (sourced, not run): paths of the kit, the arguments they all
# take, program checks, warm files, wall times, medians, peak resident sets, output sizes.
#
# A script may set, before calling these:
#   bench_name    put before its messages ("run_all: missing ...")
#   missing_hint  added to the message about a missing program (how to build it)
#   time_log      the file /usr/bin/time -v writes its report to (timed_rss)

# The folder of the scripts and the folder of the sample data beside it.
bench_here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
examples_dir=$bench_here/../examples

# "<bench_name>: <words>" on standard error.
bench_say() { echo "${bench_name:+$bench_name: }$*" >&2; }

# The arguments every timing script takes first: <build-dir> [work-dir] [runs]. Sets
# build_dir (absolute; a usage error ends the script with status 2), work_dir (default
# <build-dir>/<default-work-dir>) and runs (default 7).
#   bench_args <usage> <default-work-dir> "$@"
bench_args() {
  local usage=$1 default_work=$2
  shift 2
  build_dir=$(cd "${1:?$usage}" && pwd) || exit 2
  work_dir=${2:-$build_dir/$default_work}
  runs=${3:-7}
}

# Makes work_dir (and the folder <sub> in it, when given) and turns work_dir into an
# absolute path, so that it still holds after a cd. Status 2 ends the script on failure.
make_work_dir() {
  mkdir -p "$work_dir${1:+/$1}" || exit 2
  work_dir=$(cd "$work_dir" && pwd) || exit 2
}

# Ends the script with status 2 unless every path names an executable file.
require_programs() {
  local p
  for p in "$@"; do
    [ -x "$p" ] || { bench_say "missing $p${missing_hint:+ $missing_hint}"; exit 2; }
  done
}

# Reads each file twice, so that the timed runs find it in the page cache.
warm() {
  local f
  for f in "$@"; do cat "$f" >/dev/null; cat "$f" >/dev/null; done
}

size_of() { stat -c %s "$1"; }

now_ns() { date +%s%N; }

# The median of the numbers on standard input (one a line), divided by <divisor>
# (default 1) and printed with the awk format <format> (default %s: six significant
# digits).
#   median [format [divisor]]
median() {
  sort -n | awk -v fmt="${1:-%s}" -v div="${2:-1}" '{ v[NR] = $1 } END {
    m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
    printf fmt "\n", m / div }'
}

# The peak resident set in KiB of the run that /usr/bin/time -v reported in file $1.
peak_kib() { awk -F': ' '/Maximum resident set size/ { print $2 }' "$1"; }

# Runs "$@" under /usr/bin/time -v and appends "<wall ns> <peak RSS KiB>" to the file
# <log>; keeps the command's exit status. The command has the caller's standard input
# and output.
#   timed_rss <log> command...
timed_rss() {
  local log=$1 start end status
  shift
  start=$(now_ns)
  /usr/bin/time -v -o "${time_log:?}" "$@"
  status=$?
  end=$(now_ns)
  echo "$(( end - start )) $(peak_kib "$time_log")" >>"$log"
  return $status
}

# Of a file of timed_rss lines: the median wall time in milliseconds, and the largest
# peak resident set.
median_wall_ms() { awk '{ print $1 / 1e6 }' "$1" | median; }
largest_rss() { awk '$2 > m { m = $2 } END { print m }' "$1"; }

# Bytes quellbarn writes for an ncol x nrow array: per row, ncol/7 full records of 105
# characters and CR LF, and a shorter last record for the remaining values.
array_output_bytes() {
  local ncol=$1 nrow=$2 row
  row=$(( ncol / 7 * 107 ))
  (( ncol % 7 > 0 )) && row=$(( row + ncol % 7 * 15 + 2 ))
  echo $(( row * nrow ))
}
