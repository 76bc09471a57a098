#!/usr/bin/env bash
# Instruction-count gate: a small run of each tool under callgrind, against bench/instr_baseline.txt.
#
#   bench/instr_gate.sh <release-build-dir>            check: fail on a rise of more than 10 %
#   bench/instr_gate.sh <release-build-dir> --update   write the baseline afresh
#
# Instruction counts do not depend on the machine's speed or load, only on the binary,
# its inputs and the C library; the baseline is changed only in a commit that says why.
set -euo pipefail
build=$(cd "${1:?usage: instr_gate.sh <release-build-dir> [--update]}" && pwd)
mode=${2:-check}
# shellcheck source-path=SCRIPTDIR source=lib.sh
. "$(dirname "$0")/lib.sh"
bench_name=instr_gate
baseline=$bench_here/instr_baseline.txt
limit_percent=10

command -v valgrind >/dev/null || { bench_say "valgrind is not installed"; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Instructions of one run of "$@" in the current directory, standard input from $input.
count() {
  local log=$work/callgrind.log
  valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" <"${input:-/dev/null}" \
    >/dev/null 2>"$log" || { cat "$log" >&2; bench_say "$1 failed"; exit 1; }
  sed -n 's/.*Collected : \([0-9][0-9]*\).*/\1/p' "$log"
}

declare -A counts
mkdir -p "$work/ombrel" "$work/pellarin" "$work/kestrovan" "$work/quellbarn"

cp "$examples_dir/flowfrontface.dat" "$examples_dir/flowrightface.dat" "$work/ombrel/"
counts[ombrel]=$(cd "$work/ombrel" && input=/dev/null count "$build/tools/ombrel")

cp "$examples_dir/hcond2.ref" "$examples_dir/TValues.dat" "$work/pellarin/"
counts[pellarin]=$(cd "$work/pellarin" && input=/dev/null count "$build/tools/pellarin")

"$build/examples/gen_bigtrn" "$work/kestrovan/bigtrn.hds" 700 >/dev/null
counts[kestrovan]=$(cd "$work/kestrovan" && input=/dev/null count "$build/tools/kestrovan")

cp "$examples_dir/quellbarn_in.dat" "$work/quellbarn/"
printf 'quellbarn_in.dat\nquellbarn_out.dat\n' >"$work/quellbarn/names"
counts[quellbarn]=$(cd "$work/quellbarn" && input=names count "$build/tools/quellbarn")

if [ "$mode" = --update ]; then
  {
    echo "# tool instructions (valgrind --tool=callgrind, bench/instr_gate.sh on the sample data)"
    for t in ombrel pellarin kestrovan quellbarn; do echo "$t ${counts[$t]}"; done
  } >"$baseline"
  cat "$baseline"
  exit 0
fi

[ -f "$baseline" ] || { bench_say "no baseline $baseline (run with --update)"; exit 2; }
status=0
printf '%-10s %15s %15s %8s\n' tool baseline now change
while read -r tool base; do
  case $tool in '#'*|'') continue ;; esac
  now=${counts[$tool]:-}
  [ -n "$now" ] || { bench_say "no count for $tool"; status=1; continue; }
  change=$(awk -v a="$base" -v b="$now" 'BEGIN { printf "%+.1f%%", (b - a) * 100 / a }')
  verdict=ok
  if awk -v a="$base" -v b="$now" -v l="$limit_percent" 'BEGIN { exit !(b > a * (1 + l / 100)) }'; then
    verdict="FAIL (more than $limit_percent % above the baseline)"
    status=1
  fi
  printf '%-10s %15s %15s %8s  %s\n' "$tool" "$base" "$now" "$change" "$verdict"
done <"$baseline"
exit $status
