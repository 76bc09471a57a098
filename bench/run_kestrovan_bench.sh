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
usage="usage: run_kestrovan_bench.sh <bench-build-dir> [work-dir] [runs]"
build_dir=$(cd "${1:?$usage}" && pwd) || exit 2
work_dir=${2:-$build_dir/bench-kestrovan}
runs=${3:-7}
kestrovan=$build_dir/tools/kestrovan
gen=$build_dir/bench/gen_heads
for p in "$kestrovan" "$gen" /usr/bin/time; do
  [ -x "$p" ] || { echo "missing $p" >&2; exit 2; }
done
mkdir -p "$work_dir" || exit 2

now_ns() { date +%s%N; }
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# Runs "$@" under /usr/bin/time -v; prints "<wall ns> <peak RSS KiB>". Exit status kept.
timed() {
  local log=$work_dir/time.log start end status
  start=$(now_ns)
  /usr/bin/time -v -o "$log" "$@"
  status=$?
  end=$(now_ns)
  echo "$(( end - start )) $(awk -F': ' '/Maximum resident set size/ { print $2 }' "$log")"
  return $status
}

printf '%-8s %10s %12s %12s %7s %14s %12s\n' records bytes "cat ms" "kestrovan ms" ratio "kestrovan KiB" "cat KiB"
for records in 700 5000; do
  dir=$work_dir/r$records
  file=$dir/bigtrn.hds
  mkdir -p "$dir"
  want=$(( records * 86988 ))
  if [ ! -f "$file" ] || [ "$(stat -c %s "$file")" -ne "$want" ]; then
    "$gen" "$file" "$records" || exit 1
  fi
  cat "$file" > /dev/null; cat "$file" > /dev/null
  : > "$dir/cat.t"; : > "$dir/kes.t"
  for (( i = 0; i < runs; i++ )); do
    timed sh -c 'exec cat "$1" > /dev/null' sh "$file" >> "$dir/cat.t" || exit 1
    rm -f "$dir/Kestrovan.out"
    (cd "$dir" && timed "$kestrovan") >> "$dir/kes.t" || { echo "kestrovan failed" >&2; exit 1; }
    [ "$(stat -c %s "$dir/Kestrovan.out")" -eq 24 ] || { echo "unexpected Kestrovan.out" >&2; exit 1; }
  done
  cat_ms=$(awk '{ print $1 / 1e6 }' "$dir/cat.t" | median)
  kes_ms=$(awk '{ print $1 / 1e6 }' "$dir/kes.t" | median)
  kes_rss=$(awk '$2 > m { m = $2 } END { print m }' "$dir/kes.t")
  cat_rss=$(awk '$2 > m { m = $2 } END { print m }' "$dir/cat.t")
  printf '%-8s %10s %12.1f %12.1f %7.2f %14s %12s\n' "$records" "$want" "$cat_ms" "$kes_ms" \
    "$(awk -v a="$kes_ms" -v b="$cat_ms" 'BEGIN { print a / b }')" "$kes_rss" "$cat_rss"
done
