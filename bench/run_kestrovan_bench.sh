#!/usr/bin/env bash
# Times kestrovan against `cat bigtrn.hds > /dev/null` on the same warm head file.
#
# Usage: run_kestrovan_bench.sh <bench-build-dir> [work-dir] [runs]
#
# For a 700-record (~61 MB) and a 5,000-record (~435 MB) file: generate it once, read it
# twice to warm the page cache, then run cat and kestrovan alternately `runs` times
# (default 7). Prints the median wall time of each, their ratio, and the peak resident
# set of kestrovan (largest over its runs, from /usr/bin/time -v).
set -u
# shellcheck source-path=SCRIPTDIR source=lib.sh
. "$(dirname "$0")/lib.sh"
bench_args "usage: run_kestrovan_bench.sh <bench-build-dir> [work-dir] [runs]" bench-kestrovan "$@"
kestrovan=$build_dir/tools/kestrovan
gen=$build_dir/bench/gen_heads
require_programs "$kestrovan" "$gen" /usr/bin/time
make_work_dir
time_log=$work_dir/time.log

printf '%-8s %10s %12s %12s %7s %14s %12s\n' records bytes "cat ms" "kestrovan ms" ratio "kestrovan KiB" "cat KiB"
for records in 700 5000; do
  dir=$work_dir/r$records
  file=$dir/bigtrn.hds
  mkdir -p "$dir"
  want=$(( records * 86988 ))
  if [ ! -f "$file" ] || [ "$(size_of "$file")" -ne "$want" ]; then
    "$gen" "$file" "$records" || exit 1
  fi
  warm "$file"
  : > "$dir/cat.t"; : > "$dir/kes.t"
  for (( i = 0; i < runs; i++ )); do
    timed_rss "$dir/cat.t" sh -c 'exec cat "$1" > /dev/null' sh "$file" || exit 1
    rm -f "$dir/Kestrovan.out"
    (cd "$dir" && timed_rss "$dir/kes.t" "$kestrovan") || { echo "kestrovan failed" >&2; exit 1; }
    [ "$(size_of "$dir/Kestrovan.out")" -eq 24 ] || { echo "unexpected Kestrovan.out" >&2; exit 1; }
  done
  cat_ms=$(median_wall_ms "$dir/cat.t")
  kes_ms=$(median_wall_ms "$dir/kes.t")
  kes_rss=$(largest_rss "$dir/kes.t")
  cat_rss=$(largest_rss "$dir/cat.t")
  printf '%-8s %10s %12.1f %12.1f %7.2f %14s %12s\n' "$records" "$want" "$cat_ms" "$kes_ms" \
    "$(awk -v a="$kes_ms" -v b="$cat_ms" 'BEGIN { print a / b }')" "$kes_rss" "$cat_rss"
done
