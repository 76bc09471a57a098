#!/usr/bin/env bash
# Times quellbarn against the floor program floor_array on the same warm array file.
#
# Usage: run_quellbarn_bench.sh <bench-build-dir> [work-dir] [runs]
#
# For a 209 x 104 and a 3000 x 3000 array (gen_array, mixed free-format values, ten to a
# line; the large one is about 80 MB): generate the file once, read it twice to warm the
# page cache, then run floor_array and quellbarn alternately `runs` times (default 7),
# quellbarn with both file names on standard input. Checks the size of quellbarn's
# output, then prints the median wall time of each, their ratio, quellbarn's input rate
# (MB/s of input text, 1 MB = 10^6 bytes), its peak resident set (largest over its runs,
# from /usr/bin/time -v) and the ceiling for it: the array's bytes plus 16 MiB.
set -u
usage="usage: run_quellbarn_bench.sh <bench-build-dir> [work-dir] [runs]"
build_dir=$(cd "${1:?$usage}" && pwd) || exit 2
work_dir=${2:-$build_dir/bench-quellbarn}
runs=${3:-7}
quellbarn=$build_dir/tools/quellbarn
gen=$build_dir/bench/gen_array
floor=$build_dir/bench/floor_array
for p in "$quellbarn" "$gen" "$floor" /usr/bin/time; do
  [ -x "$p" ] || { echo "missing $p" >&2; exit 2; }
done
mkdir -p "$work_dir" || exit 2
work_dir=$(cd "$work_dir" && pwd)

now_ns() { date +%s%N; }
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# Runs "$@" under /usr/bin/time -v with standard input from $1 and standard output to $2;
# prints "<wall ns> <peak RSS KiB>". Exit status kept.
timed() {
  local log=$work_dir/time.log in=$1 out=$2 start end status
  shift 2
  start=$(now_ns)
  /usr/bin/time -v -o "$log" "$@" < "$in" > "$out"
  status=$?
  end=$(now_ns)
  echo "$(( end - start )) $(awk -F': ' '/Maximum resident set size/ { print $2 }' "$log")"
  return $status
}

# Bytes quellbarn writes for an ncol x nrow array: per row, ncol/7 full records of 105
# characters and CR LF, and a shorter last record for the remaining values.
expected_output() {
  local ncol=$1 nrow=$2 full rest row
  full=$(( ncol / 7 )); rest=$(( ncol % 7 ))
  row=$(( full * 107 ))
  if [ "$rest" -gt 0 ]; then row=$(( row + rest * 15 + 2 )); fi
  echo $(( row * nrow ))
}

printf '%-10s %10s %10s %13s %7s %8s %14s %14s\n' array "input B" "floor ms" "quellbarn ms" ratio "MB/s" "peak RSS KiB" "ceiling KiB"
for size in 209x104 3000x3000; do
  ncol=${size%x*}; nrow=${size#*x}
  dir=$work_dir/a$size
  mkdir -p "$dir"
  file=$dir/array.dat
  [ -f "$file" ] || "$gen" "$file" "$ncol" "$nrow" || exit 1
  printf 'array.dat\nout.dat\n' > "$dir/names"
  cat "$file" > /dev/null; cat "$file" > /dev/null
  : > "$dir/floor.t"; : > "$dir/qb.t"
  want=$(expected_output "$ncol" "$nrow")
  for (( i = 0; i < runs; i++ )); do
    timed /dev/null /dev/null "$floor" "$file" "$dir/floor.out" >> "$dir/floor.t" ||
      { echo "floor_array failed" >&2; exit 1; }
    rm -f "$dir/out.dat"
    (cd "$dir" && timed names /dev/null "$quellbarn") >> "$dir/qb.t" ||
      { echo "quellbarn failed" >&2; exit 1; }
    [ "$(stat -c %s "$dir/out.dat")" -eq "$want" ] || { echo "unexpected out.dat size" >&2; exit 1; }
  done
  bytes=$(stat -c %s "$file")
  floor_ms=$(awk '{ print $1 / 1e6 }' "$dir/floor.t" | median)
  qb_ms=$(awk '{ print $1 / 1e6 }' "$dir/qb.t" | median)
  qb_rss=$(awk '$2 > m { m = $2 } END { print m }' "$dir/qb.t")
  ceiling=$(( (ncol * nrow * 4) / 1024 + 16 * 1024 ))
  printf '%-10s %10s %10.1f %13.1f %7.2f %8.1f %14s %14s\n' "$size" "$bytes" "$floor_ms" "$qb_ms" \
    "$(awk -v a="$qb_ms" -v b="$floor_ms" 'BEGIN { print a / b }')" \
    "$(awk -v b="$bytes" -v t="$qb_ms" 'BEGIN { print b / 1e6 / (t / 1e3) }')" "$qb_rss" "$ceiling"
done
