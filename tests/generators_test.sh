#!/usr/bin/env bash
# The sample generators' command lines: --help answers on standard output and writes no
# file, an unknown option or a malformed operand is a usage error (status 2) that writes no
# file, and a proper command line still writes the file it names.
#
# Usage: generators_test.sh <recio-gen-bigtrn> <recio-gen-hcond>
set -u
gen_bigtrn=$1
gen_hcond=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail=0
complain() {
  echo "generators: $*"
  fail=1
}

# run <program> <args>...: runs in an empty directory; sets status, out, err and files (the
# names the run left in the directory).
run() {
  rm -rf "$scratch/run"
  mkdir "$scratch/run"
  (cd "$scratch/run" && "$@" >"$scratch/out" 2>"$scratch/err")
  status=$?
  out=$(cat "$scratch/out")
  err=$(cat "$scratch/err")
  files=$(cd "$scratch/run" && ls -A)
}

# expect_usage_error <name> <args>...: status 2, nothing on standard output, a line naming
# what was wrong and the pointer to --help on standard error, no file.
expect_usage_error() {
  local name=$1
  shift
  local line="$name ${*:2}"
  run "$@"
  [ "$status" -eq 2 ] || complain "$line: status $status, not 2"
  [ -z "$out" ] || complain "$line: printed '$out' on standard output"
  [ -z "$files" ] || complain "$line: left the files '$files'"
  [ "$(sed -n 2p "$scratch/err")" = "Try '$name --help' for more information." ] ||
    complain "$line: standard error was '$err'"
}

for pair in "recio-gen-bigtrn:$gen_bigtrn" "recio-gen-hcond:$gen_hcond"; do
  name=${pair%%:*}
  program=${pair#*:}

  for help in --help --he; do
    run "$program" "$help"
    [ "$status" -eq 0 ] || complain "$name $help: status $status"
    [[ "$out" == "Usage: $name [OPTION]... OUTPUT-FILE"* ]] ||
      complain "$name $help: standard output began '${out%%$'\n'*}'"
    [[ "$out" == *"--help"*"Exit status:"* ]] || complain "$name $help: the help lacks its options or statuses"
    [ -z "$err" ] || complain "$name $help: wrote '$err' on standard error"
    [ -z "$files" ] || complain "$name $help: left the files '$files'"
  done
  # --help wins wherever it stands, and a file named on the same line is not written.
  run "$program" sample.out --help
  [ "$status" -eq 0 ] && [ -z "$files" ] || complain "$name sample.out --help: status $status, files '$files'"

  expect_usage_error "$name" "$program" --bogus
  grep -q "unrecognized option '--bogus'" "$scratch/err" || complain "$name --bogus: '$err'"
  expect_usage_error "$name" "$program" --bogus sample.out
  expect_usage_error "$name" "$program" -x sample.out
  grep -q "invalid option -- 'x'" "$scratch/err" || complain "$name -x: '$err'"
  expect_usage_error "$name" "$program"
  grep -q "missing OUTPUT-FILE" "$scratch/err" || complain "$name without operands: '$err'"
done

expect_usage_error recio-gen-bigtrn "$gen_bigtrn" sample.hds 3 extra
expect_usage_error recio-gen-bigtrn "$gen_bigtrn" sample.hds three
expect_usage_error recio-gen-bigtrn "$gen_bigtrn" sample.hds 3x
expect_usage_error recio-gen-bigtrn "$gen_bigtrn" sample.hds -- -1
expect_usage_error recio-gen-hcond "$gen_hcond" sample.ref extra

# The files themselves: records of 86,988 bytes whose first header holds step 1, period 1,
# 209 columns, 104 rows and layer 1; and 3120 records of the array ending with CR LF.
run "$gen_bigtrn" sample.hds 3
[ "$status" -eq 0 ] && [ "$files" = sample.hds ] || complain "gen_bigtrn sample.hds 3: status $status, files '$files', '$err'"
if [ -f "$scratch/run/sample.hds" ]; then
  size=$(wc -c <"$scratch/run/sample.hds")
  [ "$size" -eq $((3 * 86988)) ] || complain "gen_bigtrn sample.hds 3: $size bytes"
  header=$(od -An -t d4 -N 8 "$scratch/run/sample.hds" | tr -s ' ')
  counts=$(od -An -t d4 -j 32 -N 12 "$scratch/run/sample.hds" | tr -s ' ')
  [ "$header" = " 1 1" ] && [ "$counts" = " 209 104 1" ] ||
    complain "gen_bigtrn: the first header holds '$header' ... '$counts'"
fi
# After --, an operand may begin with '-'.
run "$gen_bigtrn" -- -dash.hds 0
[ "$status" -eq 0 ] && [ "$files" = -dash.hds ] && [ ! -s "$scratch/run/-dash.hds" ] ||
  complain "gen_bigtrn -- -dash.hds 0: status $status, files '$files', '$err'"

run "$gen_hcond" sample.ref
[ "$status" -eq 0 ] && [ "$files" = sample.ref ] || complain "gen_hcond sample.ref: status $status, files '$files', '$err'"
if [ -f "$scratch/run/sample.ref" ]; then
  records=$(wc -l <"$scratch/run/sample.ref")
  crlf=$(grep -c $'\r$' "$scratch/run/sample.ref")
  [ "$records" -eq 3120 ] && [ "$crlf" -eq 3120 ] ||
    complain "gen_hcond: $records records, $crlf ending with CR LF"
fi

# A file that cannot be written is status 1.
run "$gen_hcond" no-such-dir/sample.ref
[ "$status" -eq 1 ] && [ -n "$err" ] || complain "gen_hcond into a missing directory: status $status"

[ "$fail" -eq 0 ] && echo "generators: --help, usage errors and the files they write as expected"
exit "$fail"
