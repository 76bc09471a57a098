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
# shellcheck source-path=SCRIPTDIR source=lib.sh
. "$(dirname "$0")/lib.sh"
bench_args "usage: run_quellbarn_bench.sh <bench-build-dir> [work-dir] [runs]" bench-quellbarn "$@"
quellbarn=$build_dir/tools/quellbarn
gen=$build_dir/bench/gen_array
floor=$build_dir/bench/floor_array
require_programs "$quellbarn" "$gen" "$floor" /usr/bin/time
make_work_dir
time_log=$work_dir/time.log

printf '%-10s %10s %10s %13s %7s %8s %14s %14s\n' array "input B" "floor ms" "quellbarn ms" ratio "MB/s" "peak RSS KiB" "ceiling KiB"
for size in 209x104 3000x3000; do
  ncol=${size%x*}; nrow=${size#*x}
  dir=$work_dir/a$size
  mkdir -p "$dir"
  file=$dir/array.dat
  [ -f "$file" ] || "$gen" "$file" "$ncol" "$nrow" || exit 1
  printf 'array.dat\nout.dat\n' > "$dir/names"
  warm "$file"
  : > "$dir/floor.t"; : > "$dir/qb.t"
  want=$(array_output_bytes "$ncol" "$nrow")
  for (( i = 0; i < runs; i++ )); do
    timed_rss "$dir/floor.t" "$floor" "$file" "$dir/floor.out" < /dev/null > /dev/null ||
      { echo "floor_array failed" >&2; exit 1; }
    rm -f "$dir/out.dat"
    (cd "$dir" && timed_rss "$dir/qb.t" "$quellbarn" < names > /dev/null) ||
      { echo "quellbarn failed" >&2; exit 1; }
    [ "$(size_of "$dir/out.dat")" -eq "$want" ] || { echo "unexpected out.dat size" >&2; exit 1; }
  done
  bytes=$(size_of "$file")
  floor_ms=$(median_wall_ms "$dir/floor.t")
  qb_ms=$(median_wall_ms "$dir/qb.t")
  qb_rss=$(largest_rss "$dir/qb.t")
  ceiling=$(( (ncol * nrow * 4) / 1024 + 16 * 1024 ))
  printf '%-10s %10s %10.1f %13.1f %7.2f %8.1f %14s %14s\n' "$size" "$bytes" "$floor_ms" "$qb_ms" \
    "$(awk -v a="$qb_ms" -v b="$floor_ms" 'BEGIN { print a / b }')" \
    "$(awk -v b="$bytes" -v t="$qb_ms" 'BEGIN { print b / 1e6 / (t / 1e3) }')" "$qb_rss" "$ceiling"
done
