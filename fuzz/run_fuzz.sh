#!/usr/bin/env bash
# Builds the libFuzzer targets (fuzz preset) and runs each for a bounded time on a scratch copy of its corpus.
#
# Usage: fuzz/run_fuzz.sh [seconds-per-target]   (default 60)
#
# All targets run at the same time, each in a scratch directory of its own (on /dev/shm
# when there is one), so the repository's corpora are never modified. The script prints
# one line per target with its executions count and fails when any target crashes,
# reports a sanitizer error or a mismatch, times out on an input, runs out of memory or
# leaks. The inputs that failed are kept in build/fuzz/artifacts/<target>/.
#
# RECIO_FUZZ_BIN=<dir> skips the build and runs the fuzz_<target> executables found in
# <dir> instead (a build made elsewhere).
set -euo pipefail

seconds="${1:-60}"
if ! [[ "$seconds" =~ ^[1-9][0-9]*$ ]]; then
  echo "usage: $0 [seconds-per-target]" >&2
  exit 2
fi
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"

# The targets and the longest input of each, from fuzz/targets.txt (read by the
# build as well).
targets=()
declare -A max_len=()
while read -r name len _; do
  [[ -z "$name" || "$name" == \#* ]] && continue
  if ! [[ "$len" =~ ^[1-9][0-9]*$ ]]; then
    echo "fuzz/targets.txt: no longest input for $name" >&2
    exit 2
  fi
  targets+=("$name")
  max_len[$name]=$len
done <fuzz/targets.txt

if [[ -n "${RECIO_FUZZ_BIN:-}" ]]; then
  bin="$(cd "$RECIO_FUZZ_BIN" && pwd)"
else
  cmake --preset fuzz >/dev/null
  cmake --build --preset fuzz
  bin="$root/build/fuzz/fuzz"
fi
for t in "${targets[@]}"; do
  if [[ ! -x "$bin/fuzz_$t" ]]; then
    echo "fuzz_$t: not built in $bin" >&2
    exit 1
  fi
done

base=/tmp
[[ -d /dev/shm && -w /dev/shm ]] && base=/dev/shm
scratch="$(mktemp -d "$base/recio-fuzz-run.XXXXXX")"
trap 'rm -rf "$scratch"' EXIT

for t in "${targets[@]}"; do
  dir="$scratch/$t"
  mkdir -p "$dir/corpus" "$dir/tmp"
  cp -R "fuzz/corpus/$t/." "$dir/corpus/"
  (
    cd "$dir"
    rc=0
    TMPDIR="$dir/tmp" UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
      "$bin/fuzz_$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -max_len="${max_len[$t]}" -print_final_stats=1 -artifact_prefix="$dir/" \
      corpus >log 2>&1 || rc=$?
    echo "$rc" >rc
  ) &
done
wait

failed=0
for t in "${targets[@]}"; do
  dir="$scratch/$t"
  rc="$(cat "$dir/rc")"
  execs="$(sed -n 's/^stat::number_of_executed_units: *//p' "$dir/log" | tail -n 1)"
  # A sanitizer or mismatch report fails the run even if the exit status hid it.
  if [[ "$rc" == 0 ]] && grep -qE 'ERROR: (AddressSanitizer|LeakSanitizer|libFuzzer)|runtime error:|mismatch' "$dir/log"; then
    rc=report
  fi
  if [[ "$rc" == 0 ]]; then
    echo "fuzz_$t: ${execs:-0} executions in ${seconds} s, no failure"
  else
    failed=1
    echo "fuzz_$t: FAILED (status $rc) after ${execs:-0} executions"
    kept="$root/build/fuzz/artifacts/$t"
    mkdir -p "$kept"
    cp "$dir/log" "$kept/log"
    find "$dir" -maxdepth 1 -type f \( -name 'crash-*' -o -name 'timeout-*' -o -name 'oom-*' \
      -o -name 'leak-*' -o -name 'slow-unit-*' \) -exec cp {} "$kept/" \;
    grep -E -m 20 '^(read_|console read_free: )|ERROR|runtime error|mismatch|SUMMARY|Test unit written' \
      "$dir/log" | sed 's/^/    /' || true
    echo "    log and failing inputs: $kept"
  fi
done
exit "$failed"
