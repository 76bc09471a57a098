#!/usr/bin/env bash
# The calibration kit of examples/calibration, run the way a parameter estimator and a batch
# system run it, with a stand-in model (stand_in_model.sh beside this script).
#
#   calibration_test.sh PART TOOLS_DIR SOURCE_DIR GEN_BIGTRN WORK_DIR
#
# PART: syntax, shellcheck, inputs, forward, failures, parallel, slurm, or installed.
# SOURCE_DIR is the source tree, or for `installed` the prefix of an installation, whose
# kit (PREFIX/share/recio-tools) is then run with nothing of a build tree on PATH and
# RECIO_BIN unset, so that the scripts find the installation's own programs. Exit status 0
# when every check of the part holds, 1 when one does not, 77 (skipped) when the part
# cannot run here, with the reason on standard output.
set -eu

usage="usage: calibration_test.sh PART TOOLS_DIR SOURCE_DIR GEN_BIGTRN WORK_DIR"
if [ $# -ne 5 ]; then
  echo "$usage" >&2
  exit 2
fi
part=$1
tools_dir=$(cd "$2" && pwd)
source_dir=$(cd "$3" && pwd)
gen_bigtrn=$4
work=$5
here=$(cd "$(dirname "$0")" && pwd)
if [ "$part" = installed ]; then
  kit=$source_dir/share/recio-tools/calibration
  samples=$source_dir/share/recio-tools/examples
else
  kit=$source_dir/examples/calibration
  samples=$source_dir/examples
fi
stand_in=$here/stand_in_model.sh

bad=0
fail() {
  echo "FAIL: $*" >&2
  bad=1
}
skip() {
  echo "SKIP: $*"
  exit 77
}

rm -rf "$work"
mkdir -p "$work/logs"

# The chain as the tests run it: the tools from the build, the stand-in model, which also
# writes the flow listings.
export RECIO_BIN=$tools_dir
MODEL_COMMAND="bash $(printf '%q' "$stand_in")"
export MODEL_COMMAND
export MODEL_OUTPUTS="bigtrn.hds flowfrontface.dat flowrightface.dat"
export STAND_IN_HEADS=$work/heads.hds
export STAND_IN_LISTINGS=$samples

# Every output of a run, in the order the steps write them.
outputs=(hcond3.ref bigtrn.hds flowfrontface.dat flowrightface.dat Kestrovan.out
  Ombrel_Report.out ombrel.log)

# Parameter sets: kx_42_12, kx_42_13, kx_43_12, written with 17 significant digits.
param_sets=(
  "8.5000000000000000E+01 6.2500000000000000E+01 2.5000000000000000E-01"
  "1.2345678901234567E+01 9.8765432109876543E+00 1.0000000000000001E-04"
  "3.3333333333333331E+02 1.0000000000000000E-03 7.0000000000000000E+00"
)

make_heads() {
  if ! "$gen_bigtrn" "$STAND_IN_HEADS" 700 >"$work/logs/gen_bigtrn.log" 2>&1; then
    cat "$work/logs/gen_bigtrn.log" >&2
    echo "FAIL: $gen_bigtrn could not write the head file" >&2
    exit 1
  fi
}

# template_fields TPL: one line "line name width" for each parameter field of a template,
# the width counting both markers.
template_fields() {
  awk 'NR == 1 { m = substr($0, 5, 1); next }
    { line = $0
      while ((s = index(line, m)) > 0) {
        rest = substr(line, s + 1); e = index(rest, m)
        if (e == 0) { print NR, "(unclosed)", 0; exit }
        name = substr(rest, 1, e - 1); gsub(/^ +| +$/, "", name)
        print NR, name, e + 1
        line = substr(rest, e + 1) } }' "$1"
}

# fill_template TPL OUT NAME=VALUE...: the template with every parameter field replaced by
# its value, right-justified in the field's width, as the estimator writes it.
fill_template() {
  local tpl=$1 out=$2
  shift 2
  awk -v pairs="$*" '
    function die(msg) { print "fill_template: " msg > "/dev/stderr"; failed = 1; exit 1 }
    BEGIN {
      n = split(pairs, p, " ")
      for (i = 1; i <= n; i++) {
        eq = index(p[i], "=")
        value[substr(p[i], 1, eq - 1)] = substr(p[i], eq + 1)
      }
    }
    NR == 1 {
      sub(/\r$/, "")
      if ($0 !~ /^ptf .$/) die("the first line is not ptf <marker>: " $0)
      m = substr($0, 5, 1)
      next
    }
    {
      sub(/\r$/, "")
      line = $0; text = ""
      while ((s = index(line, m)) > 0) {
        rest = substr(line, s + 1); e = index(rest, m)
        if (e == 0) die("line " NR ": a field without its closing " m)
        name = substr(rest, 1, e - 1); gsub(/^ +| +$/, "", name); width = e + 1
        if (!(name in value)) die("no value for " name)
        if (length(value[name]) > width)
          die(name ": " value[name] " is wider than its field of " width)
        used[name] = 1
        text = text substr(line, 1, s - 1) sprintf("%" width "s", value[name])
        line = substr(rest, e + 1)
      }
      print text line
    }
    END {
      if (failed) exit 1
      for (name in value)
        if (!(name in used)) { print "fill_template: no field " name > "/dev/stderr"; exit 1 }
    }' "$tpl" >"$out"
}

# read_instructions INS OUT: one line "name value" for each observation the instruction
# file reads from the model output OUT (line advances lN, fixed columns [name]a:b).
read_instructions() {
  awk -v out="$2" '
    function die(msg) { print "read_instructions: " msg > "/dev/stderr"; failed = 1; exit 1 }
    NR == 1 {
      sub(/\r$/, "")
      if ($0 !~ /^pif .$/) die("the first line is not pif <marker>: " $0)
      next
    }
    {
      sub(/\r$/, "")
      for (i = 1; i <= NF; i++) {
        t = $i
        if (t ~ /^[lL][0-9]+$/) {
          for (k = substr(t, 2) + 0; k > 0; k--) {
            if ((getline line < out) <= 0) die(out " has no line " (got + 1))
            got++
            sub(/\r$/, "", line)
          }
        } else if (substr(t, 1, 1) == "[" && (j = index(t, "]")) > 2 &&
                   substr(t, j + 1) ~ /^[0-9]+:[0-9]+$/) {
          name = substr(t, 2, j - 2)
          split(substr(t, j + 1), r, ":"); a = r[1] + 0; b = r[2] + 0
          if (got == 0) die(name ": no line read yet")
          if (a < 1 || b < a) die(name ": columns " a ":" b)
          v = substr(line, a, b - a + 1); gsub(/^ +| +$/, "", v)
          if (v == "") die(out " line " got ", columns " a "-" b ": no value for " name)
          print name, v
        } else die("line " NR ": instruction " t " not understood")
      }
    }
    END { if (failed) exit 1 }' "$1"
}

# instruction_ranges INS: one line "name first last" for each fixed-column read.
instruction_ranges() {
  awk 'NR > 1 { for (i = 1; i <= NF; i++) if ($i ~ /^\[/) {
      j = index($i, "]"); split(substr($i, j + 1), r, ":")
      print substr($i, 2, j - 2), r[1], r[2] } }' "$1"
}

# The first blank-separated value of each record of a file, as a direct reading takes it.
record_values() {
  tr -d '\r' <"$1" | awk '{ print $1 }'
}

# new_run_dir DIR: a run directory holding what the estimator does not write.
new_run_dir() {
  mkdir -p "$1"
  cp "$samples/hcond2.ref" "$1/"
}

# fill_params DIR N: TValues.dat of DIR from the template with parameter set N.
fill_params() {
  local v
  read -r -a v <<<"${param_sets[$2]}"
  fill_template "$kit/TValues.tpl" "$1/TValues.dat" \
    kx_42_12="${v[0]}" kx_42_13="${v[1]}" kx_43_12="${v[2]}"
}

# direct_run DIR VALUE...: the chain run step by step, without the kit, with TValues.dat
# holding the values as they are.
direct_run() {
  local dir=$1
  shift
  new_run_dir "$dir"
  printf '%s\n' "$@" >"$dir/TValues.dat"
  if ! (cd "$dir" && "$tools_dir/pellarin" && bash "$stand_in" &&
    "$tools_dir/kestrovan" && "$tools_dir/ombrel" >ombrel.log) 2>"$dir.err"; then
    cat "$dir.err" >&2
    fail "the direct run in $dir failed"
  fi
}

# reference_runs: ref_N, a direct run of parameter set N, for every set.
reference_runs() {
  local i v
  for i in "${!param_sets[@]}"; do
    read -r -a v <<<"${param_sets[$i]}"
    direct_run "$work/ref_$i" "${v[@]}"
  done
}

# forward DIR [VAR=VALUE...]: forward_run.sh on DIR (in the environment given), its standard
# error in logs/<name of DIR>.err; sets `status`.
forward() {
  local dir=$1
  shift
  status=0
  env "$@" bash "$kit/forward_run.sh" "$dir" 2>"$work/logs/${dir##*/}.err" || status=$?
}

# same_outputs DIR REF: every output of DIR is the one of REF, byte for byte.
same_outputs() {
  local f
  for f in "${outputs[@]}"; do
    if [ ! -f "$1/$f" ]; then
      fail "$1: no $f"
    elif ! cmp -s "$1/$f" "$2/$f"; then
      fail "$1/$f differs from the direct run's ($2/$f)"
    fi
  done
}

# outputs_after_failure DIR EARLIER EXPECT...: each output of DIR against the copy an
# earlier run left in EARLIER, one letter an output: F present and not the earlier one,
# P present, N absent or not the earlier one, A absent, - not looked at.
outputs_after_failure() {
  local dir=$1 earlier=$2 i f
  shift 2
  for i in "${!outputs[@]}"; do
    f=${outputs[$i]}
    case ${*:i+1:1} in
    F)
      if [ ! -f "$dir/$f" ]; then
        fail "$dir: no $f from the steps that ran"
      elif cmp -s "$dir/$f" "$earlier/$f"; then
        fail "$dir: $f is the earlier run's"
      fi
      ;;
    P) [ -f "$dir/$f" ] || fail "$dir: no $f from the steps that ran" ;;
    N)
      if [ -e "$dir/$f" ] && cmp -s "$dir/$f" "$earlier/$f"; then
        fail "$dir: $f is still the earlier run's"
      fi
      ;;
    A) [ ! -e "$dir/$f" ] || fail "$dir: $f is there, though its step did not run" ;;
    -) ;;
    *) fail "outputs_after_failure: expectation ${*:i+1:1} for $f" ;;
    esac
  done
}

# ---------------------------------------------------------------------------------------
part_syntax() {
  local f
  for f in "$kit"/*.sh "$here"/*.sh; do
    bash -n "$f" || fail "bash -n $f"
    grep -q '^set -eu' "$f" || fail "$f does not set -eu"
  done
}

part_shellcheck() {
  command -v shellcheck >/dev/null ||
    skip "shellcheck is not installed (Debian package shellcheck)"
  shellcheck "$kit"/*.sh "$here"/*.sh || fail "shellcheck"
}

# ---------------------------------------------------------------------------------------
# The template and instruction files, then one run directory through successive parameter
# sets as in a calibration loop, each result against a direct run of the same values.
part_forward() {
  local fields expected ranges i v got want dir=$work/loop front_flows=()

  # TValues.tpl: three fields, one a line in the cells' order, each wide enough for a
  # value with 17 significant digits, its sign and exponent.
  [ "$(head -n 1 "$kit/TValues.tpl")" = "ptf ~" ] || fail "TValues.tpl: first line not 'ptf ~'"
  fields=$(template_fields "$kit/TValues.tpl" | awk '{ print $1, $2 }')
  expected=$(printf '2 kx_42_12\n3 kx_42_13\n4 kx_43_12')
  [ "$fields" = "$expected" ] || fail "TValues.tpl fields: $fields"
  template_fields "$kit/TValues.tpl" | awk '$3 < 23 { exit 1 }' ||
    fail "TValues.tpl: a field narrower than 23 columns"
  [ "$(wc -l <"$kit/TValues.tpl")" -eq 4 ] || fail "TValues.tpl: not 4 lines"

  # The widest values the estimator writes go into TValues.dat whole.
  fill_template "$kit/TValues.tpl" "$work/widest.dat" kx_42_12=-1.2345678901234567E-01 \
    kx_42_13=1.2345678901234567E+100 kx_43_12=-9.9999999999999999E-300 ||
    fail "fill_template refused the widest values"
  got=$(awk '{ print $1 }' "$work/widest.dat" | paste -sd ' ')
  [ "$got" = "-1.2345678901234567E-01 1.2345678901234567E+100 -9.9999999999999999E-300" ] ||
    fail "TValues.dat from the widest values: $got"

  # The instruction files read whole fields: the 24 columns of each Ombrel_Report.out
  # record, the 10 of each Kestrovan.out record.
  for f in Ombrel_Report.ins Kestrovan.ins; do
    [ "$(head -n 1 "$kit/$f")" = "pif @" ] || fail "$f: first line not 'pif @'"
  done
  ranges=$(instruction_ranges "$kit/Ombrel_Report.ins")
  [ "$ranges" = "$(printf 'front_flow 1 24\nright_flow 1 24')" ] ||
    fail "Ombrel_Report.ins reads $ranges"
  ranges=$(instruction_ranges "$kit/Kestrovan.ins" | awk '{ print $2, $3 }' | paste -sd ' ')
  [ "$ranges" = "1 10 1 10" ] || fail "Kestrovan.ins reads columns $ranges"
  [ "$(instruction_ranges "$kit/Kestrovan.ins" | wc -l)" -eq 2 ] ||
    fail "Kestrovan.ins: not two observations"

  # Fields as full as the tools write them are read whole.
  printf '%24s\r\n%24s\r\n' -1.234567890123456E+003 -12.1831710000000 >"$work/full_ombrel.out"
  printf '%10s\r\n%10s\r\n' -123.45678 -0.00001 >"$work/full_kestrovan.out"
  got=$(read_instructions "$kit/Ombrel_Report.ins" "$work/full_ombrel.out" | paste -sd ' ')
  [ "$got" = "front_flow -1.234567890123456E+003 right_flow -12.1831710000000" ] ||
    fail "Ombrel_Report.ins on full fields: $got"
  got=$(read_instructions "$kit/Kestrovan.ins" "$work/full_kestrovan.out" |
    awk '{ print $2 }' | paste -sd ' ')
  [ "$got" = "-123.45678 -0.00001" ] || fail "Kestrovan.ins on full fields: $got"
  # What a failed kestrovan leaves (an empty file) cannot be read as a result.
  : >"$work/empty.out"
  if read_instructions "$kit/Kestrovan.ins" "$work/empty.out" >/dev/null 2>&1; then
    fail "Kestrovan.ins read values from an empty file"
  fi

  make_heads
  reference_runs
  new_run_dir "$dir"
  for i in "${!param_sets[@]}"; do
    read -r -a v <<<"${param_sets[$i]}"
    fill_params "$dir" "$i" || fail "fill_template, set $i"
    forward "$dir"
    [ "$status" -eq 0 ] || {
      cat "$work/logs/loop.err" >&2
      fail "forward_run.sh, set $i: status $status"
      continue
    }
    [ ! -s "$work/logs/loop.err" ] || fail "forward_run.sh, set $i: wrote on standard error"
    same_outputs "$dir" "$work/ref_$i"

    # Each parameter in its own cell of hcond3.ref, to the 6 digits of G15.6.
    got=$(tr -d '\r' <"$dir/hcond3.ref" |
      awk 'NR == 1232 { print $5, $6 } NR == 1262 { print $5 }' | paste -sd ' ')
    awk -v got="$got" -v want="${v[*]}" 'BEGIN {
        n = split(got, g, " "); split(want, w, " ")
        if (n != 3) exit 1
        for (i = 1; i <= 3; i++) { d = g[i] - w[i]; if (d < 0) d = -d; if (d > 5e-6 * w[i]) exit 1 }
      }' || fail "set $i: cells (42,12), (42,13), (43,12) hold $got for ${v[*]}"

    # The observations through the instruction files, against the direct run's records.
    got=$(read_instructions "$kit/Kestrovan.ins" "$dir/Kestrovan.out" | awk '{ print $2 }')
    want=$(record_values "$work/ref_$i/Kestrovan.out")
    [ "$got" = "$want" ] || fail "set $i: Kestrovan.ins read '$got', the direct run '$want'"
    got=$(read_instructions "$kit/Ombrel_Report.ins" "$dir/Ombrel_Report.out")
    want=$(record_values "$work/ref_$i/Ombrel_Report.out" |
      awk 'NR == 1 { print "front_flow", $1 } NR == 2 { print "right_flow", $1 }')
    [ "$got" = "$want" ] || fail "set $i: Ombrel_Report.ins read '$got', the direct run '$want'"
    printf '%s\n' "$got" | awk '$2 + 0 == 0 || $2 !~ /^-?[0-9.]+(E[-+][0-9]+)?$/ { exit 1 }' ||
      fail "set $i: the flows read are not numbers: $got"
    front_flows+=("$(printf '%s\n' "$got" | awk 'NR == 1 { print $2 }')")
  done
  # The parameters reached the model: each set its own flows.
  [ "$(printf '%s\n' "${front_flows[@]}" | sort -u | wc -l)" -eq "${#param_sets[@]}" ] ||
    fail "the front flows of the parameter sets are not all different: ${front_flows[*]}"

  # The tools found on PATH when RECIO_BIN is not set.
  fill_params "$dir" 0
  forward "$dir" -u RECIO_BIN PATH="$tools_dir:$PATH"
  [ "$status" -eq 0 ] || fail "forward_run.sh with the tools on PATH: status $status"
  same_outputs "$dir" "$work/ref_0"

  # Run from inside the run directory, without an argument.
  fill_params "$dir" 1
  status=0
  (cd "$dir" && bash "$kit/forward_run.sh") 2>"$work/logs/cwd.err" || status=$?
  [ "$status" -eq 0 ] || fail "forward_run.sh in the current directory: status $status"
  same_outputs "$dir" "$work/ref_1"

  # Usage errors touch nothing.
  for args in "a b" "" "-x"; do
    status=0
    # shellcheck disable=SC2086 # "a b" is two arguments on purpose
    (cd "$dir" && bash "$kit/forward_run.sh" ${args:-""}) 2>/dev/null || status=$?
    [ "$status" -eq 2 ] || fail "forward_run.sh '$args': status $status, not 2"
  done
  [ -f "$dir/Ombrel_Report.out" ] || fail "a usage error removed the outputs"
}

# ---------------------------------------------------------------------------------------
# A failed step: status, the step named, and no output of the earlier run left behind.
# name | status | words on standard error | the outputs afterwards (see outputs_after_failure)
failure_cases=(
  "tvalues_short|65|TValues.dat has 2 records, not three|A A A A A A A"
  "tvalues_text|65|TValues.dat record 2: \"abc\" is not a number|A A A A A A A"
  "tvalues_comma|65|TValues.dat record 1: \"8,5\" is not one number (a decimal comma?)|A A A A A A A"
  "tvalues_missing|65|TValues.dat is missing in|A A A A A A A"
  "model_fails|3|step model failed (status 3)|F A A A A A A"
  "model_writes_nothing|1|the model exited 0 but wrote no bigtrn.hds|F A A A A A A"
  "heads_short|24|step kestrovan failed (status 24)|F F F F N A A"
  "flow_not_number|59|step ombrel failed (status 59)|F P F F P A N"
  "flow_empty|65|flowrightface.dat in|F P F F P A A"
  "listing_missing|65|flowfrontface.dat is missing in|A A A - A A A"
  "no_model_command|2|MODEL_COMMAND is not set|A A A A A A A"
  "tool_missing|127|step pellarin failed (status 127)|A A A A A A A"
  "output_not_removable|1|cannot remove Kestrovan.out|A A A A - A A"
)

part_failures() {
  local entry name want words expect dir earlier env_args f
  make_heads
  for entry in "${failure_cases[@]}"; do
    IFS='|' read -r name want words expect <<<"$entry"
    dir=$work/$name
    earlier=$work/$name.earlier
    # A complete earlier run, then the next parameter set with one thing broken.
    new_run_dir "$dir"
    fill_params "$dir" 0
    forward "$dir"
    [ "$status" -eq 0 ] || fail "$name: the earlier run failed ($status)"
    mkdir -p "$earlier"
    for f in "${outputs[@]}"; do cp "$dir/$f" "$earlier/"; done
    fill_params "$dir" 1
    env_args=()
    case $name in
    tvalues_short) printf '1.0\n2.0\n' >"$dir/TValues.dat" ;;
    tvalues_text) printf '1.0\nabc\n3.0\n' >"$dir/TValues.dat" ;;
    tvalues_comma) printf '8,5\n2.0\n3.0\n' >"$dir/TValues.dat" ;;
    tvalues_missing) rm "$dir/TValues.dat" ;;
    model_fails) echo fail >"$dir/stand_in.fault" ;;
    model_writes_nothing) echo nothing >"$dir/stand_in.fault" ;;
    heads_short) echo short >"$dir/stand_in.fault" ;;
    flow_not_number) echo badflow >"$dir/stand_in.fault" ;;
    flow_empty) echo emptyflow >"$dir/stand_in.fault" ;;
    listing_missing)
      # The listings are inputs here, not the model's outputs; one is gone.
      rm "$dir/flowfrontface.dat"
      env_args=(MODEL_OUTPUTS=bigtrn.hds)
      ;;
    no_model_command) env_args=(-u MODEL_COMMAND) ;;
    tool_missing)
      mkdir -p "$work/no_tools"
      env_args=(RECIO_BIN="$work/no_tools")
      ;;
    output_not_removable)
      rm "$dir/Kestrovan.out"
      mkdir -p "$dir/Kestrovan.out/x"
      ;;
    esac
    forward "$dir" "${env_args[@]}"
    [ "$status" -eq "$want" ] || fail "$name: status $status, not $want"
    grep -qF "$words" "$work/logs/$name.err" || {
      cat "$work/logs/$name.err" >&2
      fail "$name: standard error does not say '$words'"
    }
    # An unfit input is one line that says so, and nothing else.
    if [ "$want" -eq 65 ] && [ "$(wc -l <"$work/logs/$name.err")" -ne 1 ]; then
      fail "$name: more than one line on standard error: $(cat "$work/logs/$name.err")"
    fi
    # shellcheck disable=SC2086 # one letter an output
    outputs_after_failure "$dir" "$earlier" $expect
  done
}

# ---------------------------------------------------------------------------------------
# The parameter file as the check before the tools takes it: what the tools would read as
# another value than the one written (a decimal comma, a slash, a repeat count, a second
# value, a logical constant) or could not read at all is refused with status 65 and one
# line naming the record and its text, before any tool runs; every form of one number the
# tools read passes, and pellarin then runs (the model here exits 7 at once).
# TValues.dat (printf format) | status | the line on standard error, after "forward_run.sh: "
input_cases=(
  '8,5\n62.5\n0.25\n|65|TValues.dat record 1: "8,5" is not one number (a decimal comma?)'
  '85.0\n62.5,\n0.25\n|65|TValues.dat record 2: "62.5," is not one number (a comma separates values)'
  '85.0\n,62.5\n0.25\n|65|TValues.dat record 2: ",62.5" is not one number (a comma separates values)'
  '85.0\n/\n0.25\n|65|TValues.dat record 2: "/" is not a number (a slash keeps the previous value)'
  '85.0\n62.5\n3*0.25\n|65|TValues.dat record 3: "3*0.25" is a repeat count, not one number'
  '85.0 1.0\n62.5\n0.25\n|65|TValues.dat record 1: "85.0 1.0" is not one number (more than one value)'
  '85.0\nInfinity\n0.25\n|65|TValues.dat record 2: "Infinity" is not a finite number'
  '85.0\n62.5\n-nan\n|65|TValues.dat record 3: "-nan" is not a finite number'
  '85.0\n62.5\nT\n|65|TValues.dat record 3: "T" is not a number'
  "'85.0'\\n62.5\\n0.25\\n|65|TValues.dat record 1: \"'85.0'\" is not a number"
  '85.0\n62.5\n1.2.5\n|65|TValues.dat record 3: "1.2.5" is not a number'
  '85.0\n62.5\n2.5E+\n|65|TValues.dat record 3: "2.5E+" is not a number'
  '1.8e308\n62.5\n0.25\n|65|TValues.dat record 1: "1.8e308" is not a finite number (out of range)'
  '85.0\n62.5\n-1.7976931348623159D308\n|65|TValues.dat record 3: "-1.7976931348623159D308" is not a finite number (out of range)'
  '85.0\n \t\n0.25\n|65|TValues.dat record 2 is blank'
  '85.0\n62.5\n|65|TValues.dat has 2 records, not three (kx_42_12, kx_42_13, kx_43_12)'
  '|65|TValues.dat has 0 records, not three (kx_42_12, kx_42_13, kx_43_12)'
  '85.0\n62.5\n0.25\n7.0\n|65|TValues.dat record 4: "7.0" is a record too many (three values, one a record)'
  '85.0\n62.5\n0.25\n\n|65|TValues.dat record 4: "" is a record too many (three values, one a record)'
  '1.5D1\r\n6.25q1\r\n2.5-1|7|step model failed (status 7) in'
  ' \t+85\t\n.625E2 \n25.E-2\n|7|step model failed (status 7) in'
  '1.7976931348623157e308\n1E\n0.00000000000000000000000000025e27\n|7|step model failed (status 7) in'
)

part_inputs() {
  local entry content want line dir=$work/inputs n=0 got
  for entry in "${input_cases[@]}"; do
    n=$((n + 1))
    content=${entry%%|*}
    entry=${entry#*|}
    want=${entry%%|*}
    line=${entry#*|}
    new_run_dir "$dir"
    # An earlier round's results, which a refused round must not leave behind.
    printf 'stale\r\n' >"$dir/hcond3.ref"
    printf 'stale\r\n' >"$dir/Kestrovan.out"
    # shellcheck disable=SC2059 # the case's content is a printf format
    printf "$content" >"$dir/TValues.dat"
    forward "$dir" MODEL_COMMAND='exit 7'
    got=$(cat "$work/logs/inputs.err")
    if [ "$status" -ne "$want" ]; then
      fail "input case $n ($content): status $status, not $want: $got"
    elif [ "$want" -eq 65 ]; then
      [ "$got" = "forward_run.sh: $line" ] || fail "input case $n ($content): '$got', not '$line'"
      [ ! -e "$dir/hcond3.ref" ] || fail "input case $n ($content): hcond3.ref is there"
    else
      [[ "$got" == *"forward_run.sh: $line"* ]] || fail "input case $n ($content): '$got'"
      if [ ! -f "$dir/hcond3.ref" ] || grep -q stale "$dir/hcond3.ref"; then
        fail "input case $n ($content): pellarin wrote no hcond3.ref"
      fi
    fi
    [ ! -e "$dir/Kestrovan.out" ] || fail "input case $n ($content): the earlier Kestrovan.out is left"
  done

  # The limit of the range is pellarin's own: what the check refuses as out of range the
  # tool refuses too (64), and the largest value the check passes it reads.
  for entry in "1.8e308 64" "-1.7976931348623159D308 64" "1.7976931348623157e308 0" \
    "1.797693134862315807937e308 0"; do
    new_run_dir "$dir"
    printf '%s\n62.5\n0.25\n' "${entry% *}" >"$dir/TValues.dat"
    status=0
    (cd "$dir" && "$tools_dir/pellarin") >/dev/null 2>&1 || status=$?
    [ "$status" -eq "${entry#* }" ] || fail "pellarin on ${entry% *}: status $status, not ${entry#* }"
  done
}

# ---------------------------------------------------------------------------------------
# Fifty run directories through run_parallel.sh: all good, then again with six broken; the
# joblog gives every run's status.
# directory number | how it is broken | the status its run must end with | the outputs
# afterwards (see outputs_after_failure; the parameters are those of the first pass)
broken_dirs=(
  "07|tvalues_short|65|A A A A A A A"
  "13|tvalues_text|65|A A A A A A A"
  "21|fail|3|P A A A A A A"
  "34|short|24|P P P P N A A"
  "42|badflow|59|P P P P P A N"
  "49|nothing|1|P A A A A A A"
)

# joblog_statuses JOBLOG: one line "directory exitval signal" a job.
joblog_statuses() {
  awk -F '\t' 'NR > 1 { n = split($9, w, " "); d = w[n]; gsub(/\047/, "", d)
      sub(/.*\//, "", d); print d, $7, $8 }' "$1" | sort
}

part_parallel() {
  local n d f entry num how want expect expected got i list=$work/run_dirs.txt
  parallel --version 2>/dev/null | grep 'GNU parallel' >/dev/null ||
    skip "GNU parallel is not installed (Debian package parallel; .ci/run installs it)"
  make_heads
  reference_runs
  : >"$list"
  for n in $(seq 1 50); do
    d=$(printf 'run_%02d' "$n")
    new_run_dir "$work/$d"
    fill_params "$work/$d" $((n % 3))
    echo "$work/$d" >>"$list"
  done

  status=0
  bash "$kit/run_parallel.sh" "$list" "$work/joblog_1.txt" 8 >"$work/logs/parallel_1.out" 2>&1 ||
    status=$?
  [ "$status" -eq 0 ] || {
    cat "$work/logs/parallel_1.out" >&2
    fail "run_parallel.sh, all good: status $status"
  }
  expected=$(for n in $(seq 1 50); do printf 'run_%02d 0 0\n' "$n"; done)
  got=$(joblog_statuses "$work/joblog_1.txt")
  [ "$got" = "$expected" ] || fail "joblog of the good runs: $got"
  for n in $(seq 1 50); do
    d=$(printf 'run_%02d' "$n")
    same_outputs "$work/$d" "$work/ref_$((n % 3))"
    mkdir -p "$work/earlier/$d"
    cp "$work/$d"/*.out "$work/$d"/*.ref "$work/$d"/*.log "$work/$d"/*.dat "$work/earlier/$d/"
  done

  for entry in "${broken_dirs[@]}"; do
    IFS='|' read -r num how want expect <<<"$entry"
    d=$work/run_$num
    case $how in
    tvalues_short) printf '1.0\n2.0\n' >"$d/TValues.dat" ;;
    tvalues_text) printf '1.0\nabc\n3.0\n' >"$d/TValues.dat" ;;
    *) echo "$how" >"$d/stand_in.fault" ;;
    esac
  done
  status=0
  bash "$kit/run_parallel.sh" "$list" "$work/joblog_2.txt" 8 >"$work/logs/parallel_2.out" 2>&1 ||
    status=$?
  # GNU parallel's status: the number of runs that failed.
  [ "$status" -eq "${#broken_dirs[@]}" ] || fail "run_parallel.sh, six broken: status $status"
  expected=$(for n in $(seq 1 50); do
    want=0
    for entry in "${broken_dirs[@]}"; do
      IFS='|' read -r num how i expect <<<"$entry"
      [ "$((10#$num))" -ne "$n" ] || want=$i
    done
    printf 'run_%02d %s 0\n' "$n" "$want"
  done)
  got=$(joblog_statuses "$work/joblog_2.txt")
  [ "$got" = "$expected" ] || fail "joblog with six broken: $got, not $expected"
  for n in $(seq 1 50); do
    d=$(printf 'run_%02d' "$n")
    expect=
    for entry in "${broken_dirs[@]}"; do
      IFS='|' read -r num how i got <<<"$entry"
      [ "$((10#$num))" -ne "$n" ] || expect=$got
    done
    if [ -n "$expect" ]; then
      # No result of the first pass is left behind.
      # shellcheck disable=SC2086 # one letter an output
      outputs_after_failure "$work/$d" "$work/earlier/$d" $expect
    else
      same_outputs "$work/$d" "$work/ref_$((n % 3))"
    fi
  done
  # Each run's standard error comes out tagged with its directory.
  grep -q "^$work/run_21	.*step model failed (status 3)" "$work/logs/parallel_2.out" ||
    fail "parallel's output does not tag run_21's failure"

  # The broken runs mended, parallel's --resume-failed runs them again, and only them.
  for entry in "${broken_dirs[@]}"; do
    IFS='|' read -r num how want expect <<<"$entry"
    rm -f "$work/run_$num/stand_in.fault"
    fill_params "$work/run_$num" $((10#$num % 3))
  done
  status=0
  bash "$kit/run_parallel.sh" "$list" "$work/joblog_2.txt" 8 -- --resume-failed \
    >"$work/logs/parallel_3.out" 2>&1 || status=$?
  [ "$status" -eq 0 ] || fail "run_parallel.sh -- --resume-failed: status $status"
  got=$(joblog_statuses "$work/joblog_2.txt" | awk '$2 == 0 { print $1 }' | sort | uniq -c |
    awk '$1 != 1 { print $2 }' | paste -sd ' ')
  [ -z "$got" ] || fail "after --resume-failed, runs with more than one success: $got"
  [ "$(($(wc -l <"$work/joblog_2.txt") - 1))" -eq $((50 + ${#broken_dirs[@]})) ] ||
    fail "--resume-failed ran $(($(wc -l <"$work/joblog_2.txt") - 51)) runs, not ${#broken_dirs[@]}"
  for entry in "${broken_dirs[@]}"; do
    IFS='|' read -r num how want expect <<<"$entry"
    same_outputs "$work/run_$num" "$work/ref_$((10#$num % 3))"
  done

  # A model that fails its first try: a run of it fails, and passes with --retries 2.
  printf '%s\n' "$work/run_05" >"$work/flaky.txt"
  echo flaky >"$work/run_05/stand_in.fault"
  rm -f "$work/run_05/stand_in.tried"
  status=0
  bash "$kit/run_parallel.sh" "$work/flaky.txt" "$work/joblog_4.txt" 1 >/dev/null 2>&1 || status=$?
  [ "$status" -eq 1 ] || fail "the flaky run without retries: status $status, not 1"
  rm -f "$work/run_05/stand_in.tried"
  status=0
  bash "$kit/run_parallel.sh" "$work/flaky.txt" "$work/joblog_5.txt" 1 -- --retries 2 \
    >/dev/null 2>&1 || status=$?
  [ "$status" -eq 0 ] || fail "the flaky run with -- --retries 2: status $status, not 0"
  same_outputs "$work/run_05" "$work/ref_2"

  # --halt now,fail=1: the first failure ends the batch; no later run starts.
  echo fail >"$work/run_01/stand_in.fault"
  printf '%s\n' "$work/run_01" "$work/run_02" "$work/run_03" >"$work/halt.txt"
  status=0
  bash "$kit/run_parallel.sh" "$work/halt.txt" "$work/joblog_6.txt" 1 -- --halt now,fail=1 \
    >/dev/null 2>&1 || status=$?
  [ "$status" -ne 0 ] || fail "run_parallel.sh -- --halt now,fail=1 with a failing first run: status 0"
  [ "$(joblog_statuses "$work/joblog_6.txt")" = "run_01 3 0" ] ||
    fail "--halt now,fail=1 ran: $(joblog_statuses "$work/joblog_6.txt")"

  # A usage error of the script itself.
  status=0
  bash "$kit/run_parallel.sh" "$list" a 8 extra >/dev/null 2>&1 || status=$?
  [ "$status" -eq 2 ] || fail "run_parallel.sh with four operands: status $status, not 2"
}

# ---------------------------------------------------------------------------------------
# slurm_array.sh by hand: the task id set as Slurm sets it, then the status lines.

# slurm_task WANT STATUS_DIR [VAR=VALUE...]: runs the task of WANT, the status line it must
# write ("<task> <dir> <status> <step>"), with forward_run.sh as the step and the
# environment given; checks the line and the exit status.
slurm_task() {
  local want=$1 dir=$2 id got line
  shift 2
  id=${want%% *}
  status=0
  env SLURM_ARRAY_TASK_ID="$id" "$@" bash "$kit/slurm_array.sh" runs.txt "$kit/forward_run.sh" \
    "$dir" >/dev/null 2>&1 || status=$?
  got=$(cat "$dir/task_$id.status" 2>/dev/null || true)
  [ "$got" = "$want" ] || fail "task $id ($*): status line '$got', not '$want'"
  line=${want#* * }
  [ "$status" -eq "${line%% *}" ] || fail "task $id ($*): exit status $status"
}

part_slurm() {
  local id want got line d f direct_run_tools
  make_heads
  reference_runs
  cd "$work"
  # Run directories relative to where the job is submitted from.
  new_run_dir s1
  fill_params s1 0
  new_run_dir s2
  fill_params s2 1
  new_run_dir s3
  printf '1.0\nabc\n3.0\n' >s3/TValues.dat
  printf 's1\ns2\ns3\nno_such_dir\n' >runs.txt

  # forward_run.sh as the step, the inputs as arguments.
  for want in "1 s1 0 ok" "2 s2 0 ok" "3 s3 65 inputs" "4 no_such_dir 2 usage" \
    "5 - 2 usage" "0 - 2 usage"; do
    slurm_task "$want" status
  done
  same_outputs s1 "$work/ref_0"
  same_outputs s2 "$work/ref_1"
  grep -qF 'TValues.dat record 2: "abc" is not a number' status/task_3.log ||
    fail "task 3: its log lacks the reason"

  # Task 3 again after the fix: its one line says so.
  fill_params s3 2
  SLURM_ARRAY_TASK_ID=3 bash "$kit/slurm_array.sh" runs.txt "$kit/forward_run.sh" status \
    >/dev/null 2>&1 || fail "task 3 after the fix"
  [ "$(cat status/task_3.status)" = "3 s3 0 ok" ] || fail "task 3 after the fix: $(cat status/task_3.status)"
  same_outputs s3 "$work/ref_2"
  got=$(cat status/*.status | sort -n | paste -sd '|')
  [ "$got" = "0 - 2 usage|1 s1 0 ok|2 s2 0 ok|3 s3 0 ok|4 no_such_dir 2 usage|5 - 2 usage" ] ||
    fail "collected status lines: $got"

  # An array that counts from 0: task K runs line K + 1, whether the array says so
  # (SLURM_ARRAY_TASK_MIN=0) or TASK_BASE=0 does (some tasks of it run again).
  rm -rf status0
  for want in "0 s1 0 ok" "1 s2 0 ok" "2 s3 0 ok" "3 no_such_dir 2 usage" "4 - 2 usage"; do
    slurm_task "$want" status0 SLURM_ARRAY_TASK_MIN=0
  done
  same_outputs s3 "$work/ref_2"
  slurm_task "2 s3 0 ok" status0 TASK_BASE=0 SLURM_ARRAY_TASK_MIN=2
  slurm_task "2 s2 0 ok" status0 TASK_BASE=1 SLURM_ARRAY_TASK_MIN=0
  slurm_task "2 - 2 usage" status0 TASK_BASE=2
  slurm_task "0 - 2 usage" status0 TASK_BASE=1

  # The tools as the steps, the inputs in the environment; the head file and the flow
  # listings already in place, as after a model run.
  for d in t1 t2; do
    new_run_dir "$d"
    fill_params "$d" 0
    cp "$samples/flowfrontface.dat" "$samples/flowrightface.dat" "$d/"
  done
  ln "$STAND_IN_HEADS" t1/bigtrn.hds
  head -c $((10 * 86988)) "$STAND_IN_HEADS" >t2/bigtrn.hds
  # An earlier run's results, which must not outlive this one's failure.
  cp "$work/ref_0/Kestrovan.out" "$work/ref_0/Ombrel_Report.out" t2/
  direct_run_tools=ref_tools
  new_run_dir "$direct_run_tools"
  cp t1/TValues.dat t1/flowfrontface.dat t1/flowrightface.dat "$direct_run_tools/"
  ln "$STAND_IN_HEADS" "$direct_run_tools/bigtrn.hds"
  (cd "$direct_run_tools" && "$tools_dir/pellarin" && "$tools_dir/kestrovan" &&
    "$tools_dir/ombrel" >ombrel.log) || fail "the direct run of the tools"
  printf 't1\nt2\nt1\n' >tool_runs.txt
  for want in "1 t1 0 ok" "2 t2 24 kestrovan"; do
    id=${want%% *}
    status=0
    SLURM_ARRAY_TASK_ID=$id RUN_LIST=tool_runs.txt STEPS="pellarin kestrovan ombrel" \
      STATUS_DIR=tool_status bash "$kit/slurm_array.sh" >/dev/null 2>&1 || status=$?
    got=$(cat "tool_status/task_$id.status" 2>/dev/null || true)
    [ "$got" = "$want" ] || fail "tools, task $id: status line '$got', not '$want'"
    line=${want#* * }
    [ "$status" -eq "${line%% *}" ] || fail "tools, task $id: exit status $status"
  done
  for f in hcond3.ref Kestrovan.out Ombrel_Report.out ombrel.log; do
    cmp -s "t1/$f" "$direct_run_tools/$f" || fail "tools, task 1: $f differs from the direct run's"
  done
  [ ! -s t2/Kestrovan.out ] || fail "tools, task 2: Kestrovan.out holds a result"
  [ ! -e t2/Ombrel_Report.out ] || fail "tools, task 2: the earlier Ombrel_Report.out is left"
  [ -f t2/hcond3.ref ] || fail "tools, task 2: pellarin did not run"

  # A step that is not a tool, a missing task id.
  status=0
  SLURM_ARRAY_TASK_ID=3 bash "$kit/slurm_array.sh" tool_runs.txt "pellarin model" tool_status \
    >/dev/null 2>&1 || status=$?
  if [ "$status" -ne 2 ] || [ "$(cat tool_status/task_3.status)" != "3 t1 2 usage" ]; then
    fail "an unknown step: status $status, line $(cat tool_status/task_3.status)"
  fi
  [ -f t1/Ombrel_Report.out ] || fail "an unknown step removed outputs"
  status=0
  env -u SLURM_ARRAY_TASK_ID bash "$kit/slurm_array.sh" tool_runs.txt pellarin no_task \
    >/dev/null 2>&1 || status=$?
  if [ "$status" -ne 2 ] || [ -e no_task ]; then
    fail "no task id: status $status"
  fi
}

# ---------------------------------------------------------------------------------------
# The kit of an installation, as a user has it: the whole loop (the template filled, the
# forward run, the observations read back through the instruction files) and the failed
# rounds, none of which leaves an earlier round's result behind; the programs are those of
# the installation, found by the scripts themselves: RECIO_BIN is unset and PATH holds the
# system's directories only.
part_installed() {
  [ -x "$kit/forward_run.sh" ] || { echo "FAIL: no installed kit in $kit" >&2; exit 1; }
  unset RECIO_BIN
  export PATH=/usr/bin:/bin
  if command -v pellarin >/dev/null; then
    echo "note: $(command -v pellarin) is on PATH; the runs still use the kit's own programs"
  fi
  part_forward
  part_failures
}

case $part in
syntax) part_syntax ;;
shellcheck) part_shellcheck ;;
inputs) part_inputs ;;
forward) part_forward ;;
failures) part_failures ;;
parallel) part_parallel ;;
slurm) part_slurm ;;
installed) part_installed ;;
*)
  echo "$usage" >&2
  exit 2
  ;;
esac

if [ "$bad" -ne 0 ]; then
  echo "calibration $part: FAILED (the run directories are in $work)"
  exit 1
fi
rm -rf "$work"
echo "calibration $part: all checks hold"
