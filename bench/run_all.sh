#!/usr/bin/env bash
# Times every job of the kit against its floor programs in one run and prints one table of ratios and targets.
#
# Usage: run_all.sh <release-bench-build-dir> [work-dir] [runs] [cpu]
#
# Copies the programs into work-dir/bin (default work-dir <build-dir>/bench-all), so that
# a rebuild during the run cannot change them, and generates every workload once: head files
# of 700 and 5,000 records, listing pairs of 700 and 200,000 output times, arrays of
# 209 x 104 and 3000 x 3000, and the run
# directories of the shipped sample data (examples/: both listings, hcond2.ref with
# TValues.dat, quellbarn_in.dat, and the head file the examples' generator makes). Reads
# every input twice to warm the page cache, runs each tool once and checks what it wrote
# (sizes, exit statuses; for ombrel also its echo against the floor's, byte for byte, and
# its two means against the floor's). Then, job by job, runs the floor and the tool
# alternately: `runs` times each (default 7, at least 5) for the large workloads, three
# times as often for the small ones, ten times as often on the sample data, whose times
# are mostly process start. Wall times are taken in this shell around each command
# (EPOCHREALTIME: one fork and exec, no timing program in between), so a floor and its
# tool carry the same overhead. The peak resident set comes from two further runs of each
# tool under /usr/bin/time -v (the larger of the two). Every command runs in its
# workload's directory with standard output to /dev/null, except the listing job's, whose
# echo goes to a file of the directory. The files a command writes are removed before
# each run, outside the timed window, so that no run pays for discarding the last one's
# output (165 MB of echo, 137.6 MB of array). With `cpu` given,
# the script binds itself (and so every program it starts) to that processor: on a
# shared machine the processors are not equally fast from one moment to the next, and a
# floor and its tool should meet the same one.
#
# Floors: `cat bigtrn.hds` for the head-file job, floor_listing for the listing job,
# floor_array for the array job, and on the sample data `cat` or `cp` of the tool's
# input. The table (Markdown, also written to work-dir/table.md) gives the medians,
# tool / floor, the target of each job and the peak resident set against its ceiling.
# Wall-time targets are judged on the workloads they are set for (5,000 records,
# 200,000 output times, 3000 x 3000, the sample data); the smaller workloads are shown
# for comparison, with the memory ceiling judged on all. Exit status 0 when the run completed (whatever the verdicts), 1 when a
# program failed or wrote something unexpected, 2 for a usage error.
set -u
export LC_ALL=C
# shellcheck source-path=SCRIPTDIR source=lib.sh
. "$(dirname "$0")/lib.sh"
bench_name=run_all
bench_args "usage: run_all.sh <release-bench-build-dir> [work-dir] [runs] [cpu]" bench-all "$@"
[[ $runs =~ ^[0-9]+$ ]] && (( runs >= 5 )) || { bench_say "runs must be at least 5"; exit 2; }
small_runs=$(( 3 * runs ))
cpu=${4:-}
if [ -n "$cpu" ]; then
  taskset -pc "$cpu" $$ >/dev/null || { bench_say "cannot bind to processor $cpu"; exit 2; }
fi
# Targets: tool / floor on the judged workloads.
head_target=1.15
listing_target=0.5
array_target=0.25
sample_target=1.3
# The listing job's earlier bound: 250 ms with the echo to /dev/null, an eighth of the
# 2.0 s of the straightforward build; shown beside the ratio.
listing_bound_ms=250

tools=$build_dir/tools
bench=$build_dir/bench
programs=("$tools/ombrel" "$tools/pellarin" "$tools/kestrovan" "$tools/quellbarn" "$bench/gen_heads"
          "$bench/gen_listing" "$bench/gen_array" "$build_dir/examples/gen_bigtrn" "$bench/floor_listing" "$bench/floor_array")
missing_hint="(cmake --preset release-bench && cmake --build --preset release-bench)"
require_programs "${programs[@]}" /usr/bin/time
for f in TValues.dat hcond2.ref flowfrontface.dat flowrightface.dat quellbarn_in.dat; do
  [ -f "$examples_dir/$f" ] || { bench_say "missing $examples_dir/$f"; exit 2; }
done
make_work_dir bin
# The programs are copied first, so that a rebuild of the build directory during the run
# cannot change them between one timed run and the next.
cp "${programs[@]}" "$work_dir/bin/" || exit 2
tools=$work_dir/bin
bench=$work_dir/bin
rss_log=$work_dir/time.log

fail() { bench_say "$*"; exit 1; }

# Runs "$@" in the current directory, standard input from $in (default /dev/null),
# standard output to $out (default /dev/null); appends the wall time in microseconds
# to file $1. The files the command writes ($out and the names in $fresh) are removed
# before the clock starts, so that no run pays for discarding the last one's output. A
# non-zero exit status ends the script.
timed() {
  local log=$1 t0 t1 status f
  shift
  for f in ${out:-} ${fresh:-}; do rm -f "$f"; done
  t0=$EPOCHREALTIME
  "$@" <"${in:-/dev/null}" >"${out:-/dev/null}"
  status=$?
  t1=$EPOCHREALTIME
  (( status == 0 )) || fail "$* ended with status $status in $PWD"
  echo $(( ${t1/./} - ${t0/./} )) >>"$log"
}

# Peak resident set in KiB of "$@" (as `timed`), the larger of two runs.
peak_rss() {
  local best=0 kib f
  for _ in 1 2; do
    for f in ${out:-} ${fresh:-}; do rm -f "$f"; done
    /usr/bin/time -v -o "$rss_log" "$@" <"${in:-/dev/null}" >"${out:-/dev/null}" ||
      fail "$* failed in $PWD"
    kib=$(peak_kib "$rss_log")
    (( kib > best )) && best=$kib
  done
  echo "$best"
}

# Median of a file of microsecond times, in milliseconds.
median_ms() { median %.2f 1000 <"$1"; }
commas() { sed ':a;s/\B[0-9]\{3\}\>/,&/;ta' <<<"$1"; }
calc() { awk "BEGIN { printf \"$1\", $2 }"; }

rows=()
# Adds a table row: job workload tool_ms floor_label floor_ms time_target(or -) rss rss_ceiling(or -)
# rss_rule(lt|le|-) judged(yes|no) note. Time target is a ratio bound on tool / floor,
# or "abs:<ms>" for an absolute bound on the tool's median.
add_row() {
  local job=$1 workload=$2 tool_ms=$3 floor_label=$4 floor_ms=$5 target=$6 rss=$7 ceiling=$8
  local rule=$9 judged=${10} note=${11}
  local ratio target_text rss_text ok misses=()
  ratio=$(calc "%.2f" "$tool_ms / $floor_ms")
  case $target in
    -) target_text="–"; ok=1 ;;
    abs:*) target_text="≤ ${target#abs:} ms"; ok=$(calc "%d" "$tool_ms <= ${target#abs:}") ;;
    *) target_text="≤ $target"; ok=$(calc "%d" "$tool_ms <= $target * $floor_ms") ;;
  esac
  if [ "$judged" = yes ]; then
    [ "$ok" = 1 ] || misses+=(time)
  elif [ "$target" != - ]; then
    target_text="($target_text)"
  fi
  case $rule in
    lt) rss_text="< $ceiling KiB"; (( rss < ceiling )) || misses+=(RSS) ;;
    le) rss_text="≤ $ceiling KiB"; (( rss <= ceiling )) || misses+=(RSS) ;;
    *) rss_text="–" ;;
  esac
  local verdict=pass
  (( ${#misses[@]} == 0 )) || verdict="FAIL ($(IFS=,; echo "${misses[*]}" | sed 's/,/, /g'))"
  rows+=("| $job | $workload | $tool_ms ms | $floor_label $floor_ms ms | $ratio | $target_text | $rss KiB | $rss_text | $verdict | $note |")
}

echo "run_all: generating workloads in $work_dir" >&2
for records in 700 5000; do
  d=$work_dir/heads-$records
  mkdir -p "$d"
  "$bench/gen_heads" "$d/bigtrn.hds" "$records" || fail "gen_heads $records"
done
for times in 700 200000; do
  d=$work_dir/listing-$times
  mkdir -p "$d"
  "$bench/gen_listing" "$d" "$times" || fail "gen_listing $times"
done
# The sample data's run directories: the files as shipped, the head file as the examples
# make it.
d=$work_dir/sample
mkdir -p "$d"
cp "$examples_dir"/{flowfrontface.dat,flowrightface.dat,hcond2.ref,TValues.dat,quellbarn_in.dat} "$d/" ||
  fail "copying the sample data"
"$build_dir/examples/gen_bigtrn" "$d/bigtrn.hds" 700 || fail "gen_bigtrn"
printf 'quellbarn_in.dat\nquellbarn_out.dat\n' >"$d/names"
for size in 209x104 3000x3000; do
  d=$work_dir/array-$size
  mkdir -p "$d"
  "$bench/gen_array" "$d/array.dat" "${size%x*}" "${size#*x}" || fail "gen_array $size"
  printf 'array.dat\nout.dat\n' >"$d/names"
done

echo "run_all: warming the page cache and checking each tool's output" >&2
warm "$work_dir"/heads-*/bigtrn.hds "$work_dir"/listing-*/flow*.dat "$work_dir"/sample/* \
     "$work_dir"/array-*/array.dat
for records in 700 5000; do
  cd "$work_dir/heads-$records" || exit 1
  rm -f Kestrovan.out
  "$tools/kestrovan" </dev/null >/dev/null || fail "kestrovan on $records records"
  [ "$(size_of Kestrovan.out)" -eq 24 ] || fail "Kestrovan.out of $records records is not two records"
done
for times in 700 200000; do
  cd "$work_dir/listing-$times" || exit 1
  rm -f Ombrel_Report.out
  "$tools/ombrel" </dev/null >tool.echo || fail "ombrel on $times output times"
  "$bench/floor_listing" flowfrontface.dat flowrightface.dat floor.report >floor.echo ||
    fail "floor_listing on $times output times"
  cmp -s tool.echo floor.echo || fail "ombrel's echo differs from floor_listing's ($PWD)"
  [ "$(size_of Ombrel_Report.out)" -eq 52 ] || fail "Ombrel_Report.out is not two records"
  paste <(tr -d '\r' <Ombrel_Report.out) <(tr -d '\r' <floor.report) |
    awk '{ d = $1 - $2; if (d < 0) d = -d; s = $2 < 0 ? -$2 : $2; if (d > 1e-12 * s) exit 1 }' ||
    fail "ombrel's means differ from floor_listing's ($PWD)"
  echo_bytes=$(size_of tool.echo)
  rm -f tool.echo floor.echo
done
cd "$work_dir/sample" || exit 1
rm -f Ombrel_Report.out hcond3.ref Kestrovan.out quellbarn_out.dat
"$tools/ombrel" </dev/null >/dev/null || fail "ombrel on the sample listings"
[ "$(size_of Ombrel_Report.out)" -eq 52 ] || fail "Ombrel_Report.out of the sample is not two records"
"$tools/pellarin" </dev/null >/dev/null || fail "pellarin"
[ "$(size_of hcond3.ref)" -eq 418026 ] || fail "hcond3.ref is not 418,026 bytes"
"$tools/kestrovan" </dev/null >/dev/null || fail "kestrovan on the sample head file"
[ "$(size_of Kestrovan.out)" -eq 24 ] || fail "Kestrovan.out of the sample is not two records"
"$tools/quellbarn" <names >/dev/null || fail "quellbarn on the sample array"
[ "$(size_of quellbarn_out.dat)" -eq "$(array_output_bytes 12 5)" ] ||
  fail "quellbarn's output of the sample array has an unexpected size"
for size in 209x104 3000x3000; do
  cd "$work_dir/array-$size" || exit 1
  rm -f out.dat
  "$tools/quellbarn" <names >/dev/null || fail "quellbarn on $size"
  [ "$(size_of out.dat)" -eq "$(array_output_bytes "${size%x*}" "${size#*x}")" ] ||
    fail "quellbarn's output of $size has an unexpected size"
done

load_before=$(cut -d' ' -f1-3 /proc/loadavg)
start_s=$SECONDS

# Head-file job: kestrovan against cat of the same warm file.
for records in 700 5000; do
  cd "$work_dir/heads-$records" || exit 1
  n=$small_runs; [ "$records" = 5000 ] && n=$runs
  : >floor.t; : >tool.t
  echo "run_all: head-file job, $records records, $n runs" >&2
  for (( i = 0; i < n; i++ )); do
    timed floor.t cat bigtrn.hds
    fresh=Kestrovan.out timed tool.t "$tools/kestrovan"
  done
  rss=$(fresh=Kestrovan.out peak_rss "$tools/kestrovan")
  judged=no; [ "$records" = 5000 ] && judged=yes
  add_row "head file (kestrovan)" "$(commas "$records") records, $(calc "%.1f" "$(size_of bigtrn.hds) / 1e6") MB" \
    "$(median_ms tool.t)" cat "$(median_ms floor.t)" "$head_target" "$rss" 8192 lt "$judged" ""
done

# Listing job: ombrel with its echo to a file against floor_listing with the same echo to
# a file; on the large pair also both with the echo to /dev/null, which leaves out the
# kernel's work of storing 165 MB in the page cache (shown, not judged).
for times in 700 200000; do
  cd "$work_dir/listing-$times" || exit 1
  n=$small_runs; [ "$times" = 200000 ] && n=$runs
  for sink in file null; do
    [ "$times" = 700 ] && [ "$sink" = null ] && continue
    echo_file=echo.txt sink_text="a file"
    [ "$sink" = null ] && echo_file= sink_text=/dev/null
    : >floor.t; : >tool.t
    echo "run_all: listing job, $times output times, echo to ${echo_file:-/dev/null}, $n runs" >&2
    for (( i = 0; i < n; i++ )); do
      out=$echo_file fresh=floor.report timed floor.t "$bench/floor_listing" flowfrontface.dat \
        flowrightface.dat floor.report
      out=$echo_file fresh=Ombrel_Report.out timed tool.t "$tools/ombrel"
    done
    rss=$(out=$echo_file fresh=Ombrel_Report.out peak_rss "$tools/ombrel")
    rm -f echo.txt
    tool_ms=$(median_ms tool.t)
    judged=no; [ "$times" = 200000 ] && [ "$sink" = file ] && judged=yes
    target=$listing_target note=""
    [ "$times" = 700 ] && target=-
    if [ "$times" = 200000 ]; then
      note="$(calc "%.2f" "$tool_ms / $listing_bound_ms") × the $listing_bound_ms ms bound"
      if [ "$sink" = file ]; then
        # What the kernel alone takes to store the echo's bytes in a new file: dd of as
        # many zero bytes, in pieces of the size ombrel writes.
        : >dd.t
        for (( i = 0; i < n; i++ )); do
          out=echo.txt timed dd.t dd if=/dev/zero bs=256K count=$(( (echo_bytes + 262143) / 262144 )) status=none
        done
        rm -f echo.txt
        note="$note; dd of the echo's $(calc "%.1f" "$echo_bytes / 1e6") MB to a file alone $(median_ms dd.t) ms"
      fi
    fi
    add_row "listing (ombrel)" "$(commas "$times") output times, 2 × $(calc "%.1f" "$(size_of flowfrontface.dat) / 1e6") MB, echo to $sink_text" \
      "$tool_ms" floor_listing "$(median_ms floor.t)" "$target" "$rss" $(( 8192 + (8 * times + 1023) / 1024 )) le "$judged" "$note"
  done
done

# Array job: quellbarn (both names on standard input) against floor_array.
for size in 209x104 3000x3000; do
  cd "$work_dir/array-$size" || exit 1
  ncol=${size%x*}; nrow=${size#*x}
  n=$small_runs; [ "$size" = 3000x3000 ] && n=$runs
  : >floor.t; : >tool.t
  echo "run_all: array job, $size, $n runs" >&2
  for (( i = 0; i < n; i++ )); do
    fresh=floor.out timed floor.t "$bench/floor_array" array.dat floor.out
    in=names fresh=out.dat timed tool.t "$tools/quellbarn"
  done
  rss=$(in=names fresh=out.dat peak_rss "$tools/quellbarn")
  tool_ms=$(median_ms tool.t)
  judged=no; [ "$size" = 3000x3000 ] && judged=yes
  add_row "array (quellbarn)" "${ncol} × ${nrow}, $(calc "%.1f" "$(size_of array.dat) / 1e6") MB" \
    "$tool_ms" floor_array "$(median_ms floor.t)" "$array_target" "$rss" $(( (ncol * nrow * 4 + 1023) / 1024 + 16384 )) le "$judged" \
    "$(calc "%.1f" "$(size_of array.dat) / 1e3 / $tool_ms") MB/s of input"
done

# Each tool on the shipped sample data against cat (or, for pellarin, which writes a
# patched copy, cp) of its input in the same directory.
cd "$work_dir/sample" || exit 1
sample_runs=$(( 10 * runs ))
echo "run_all: sample data, $sample_runs runs" >&2
# sample_row <tool> <workload> <floor label> <tool's output> <floor's output or -> floor...
sample_row() {
  local tool=$1 input=$2 floor_label=$3 tool_out=$4 floor_out=$5
  shift 5
  [ "$floor_out" = - ] && floor_out=
  : >floor.t; : >tool.t
  for (( i = 0; i < sample_runs; i++ )); do
    fresh=$floor_out timed floor.t "$@"
    in=${tool_in:-} fresh=$tool_out timed tool.t "$tools/$tool"
  done
  rss=$(in=${tool_in:-} fresh=$tool_out peak_rss "$tools/$tool")
  add_row "sample data ($tool)" "$input" "$(median_ms tool.t)" "$floor_label" "$(median_ms floor.t)" \
    "$sample_target" "$rss" - - yes ""
}
sample_row ombrel "both listings, 2 × $(commas "$(size_of flowfrontface.dat)") B" "cat of both" \
  Ombrel_Report.out - cat flowfrontface.dat flowrightface.dat
sample_row pellarin "hcond2.ref, $(commas "$(size_of hcond2.ref)") B" cp hcond3.ref hcond2.copy \
  cp hcond2.ref hcond2.copy
sample_row kestrovan "bigtrn.hds, 700 records, $(calc "%.1f" "$(size_of bigtrn.hds) / 1e6") MB" cat \
  Kestrovan.out - cat bigtrn.hds
tool_in=names sample_row quellbarn "quellbarn_in.dat, $(size_of quellbarn_in.dat) B" cat \
  quellbarn_out.dat - cat quellbarn_in.dat

load_after=$(cut -d' ' -f1-3 /proc/loadavg)
{
  echo "Run of $(date -u '+%Y-%m-%d %H:%M UTC') on $(nproc --all) cores ($(awk -F': ' '/model name/ { print $2; exit }' /proc/cpuinfo)),"
  echo "load average $load_before before the timed runs and $load_after after ($(( SECONDS - start_s )) s);"
  echo "medians of $runs interleaved runs (large workloads) and $small_runs (small ones)${cpu:+, all on processor $cpu}; 1 MB = 10^6 bytes."
  echo
  echo "| job | workload | tool (median) | floor (median) | tool / floor | target | peak RSS | RSS ceiling | verdict | note |"
  echo "|---|---|---|---|---|---|---|---|---|---|"
  printf '%s\n' "${rows[@]}"
} | tee "$work_dir/table.md"
