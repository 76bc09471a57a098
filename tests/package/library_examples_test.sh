#!/usr/bin/env bash
# Builds the library's two example programs (examples/library) against the installed library
# alone, through its CMake package and through pkg-config, runs them on their sample data
# and compares every byte they write with the expected files worked out from the format
# rules; checks their own --version, their operands, and a failure trace that names their
# routines.
#
# Usage: library_examples_test.sh <build-dir> <examples/library> <c++ compiler> <generator>
#                                 <libdir> [extra compiler and linker flags]
# Exit status 0 when every check holds, 77 (skipped) when pkg-config is missing after the
# CMake half passed, 1 otherwise.
set -u
build_dir=$1
sources=$2
cxx=$3
generator=$4
libdir=$5
extra=${6:-}

data=$sources/data
test_name="library examples"
# shellcheck source=scratch_install.sh
. "$(dirname "$0")/scratch_install.sh"

# check_programs <label> <directory holding headcell and layerarray> <trace expected: 0/1>
check_programs() {
  local label=$1 bin=$2 named=$3 run status
  run=$scratch/run-$label
  mkdir -p "$run"
  cp "$data/heads.hds" "$data/values.dat" "$run/"

  "$bin/headcell" -C "$run" 2 3 >"$scratch/out" 2>"$scratch/err"
  status=$?
  [ "$status" -eq 0 ] && [ ! -s "$scratch/err" ] ||
    complain "$label: headcell 2 3 exited $status: $(cat "$scratch/err")"
  cmp -s "$scratch/out" "$data/headcell_2_3.expected" ||
    complain "$label: headcell 2 3 wrote: $(od -c "$scratch/out" | head -n 5)"

  (cd "$run" && "$bin/layerarray" 2 12) 2>"$scratch/err"
  status=$?
  [ "$status" -eq 0 ] && [ ! -s "$scratch/err" ] ||
    complain "$label: layerarray 2 12 exited $status: $(cat "$scratch/err")"
  cmp -s "$run/layer.ref" "$data/layer.ref.expected" ||
    complain "$label: layer.ref differs: $(od -c "$run/layer.ref" | head -n 5)"

  [ "$("$bin/headcell" --version)" = "headcell 1.0.0"$'\n'"Copyright (C) 2027 the authors of headcell."$'\n'"License MIT." ] ||
    complain "$label: headcell --version printed '$("$bin/headcell" --version)'"

  "$bin/headcell" 2 >/dev/null 2>"$scratch/err"
  status=$?
  [ "$status" -eq 2 ] && grep -q '^headcell: give the cell as two whole numbers' "$scratch/err" ||
    complain "$label: headcell with one operand exited $status: $(cat "$scratch/err")"

  # A cell outside the grid is the subscript check of the library.
  "$bin/headcell" -C "$run" 4 1 >/dev/null 2>"$scratch/err"
  status=$?
  [ "$status" -eq $((408 % 256)) ] &&
    grep -q 'Subscript #1 of the array HEADS has value 4 which is greater than the upper bound of 3' "$scratch/err" ||
    complain "$label: headcell 4 1 exited $status: $(cat "$scratch/err")"

  # No head file: message 29, and a trace whose frames name the program's own routine.
  rm "$run/heads.hds"
  "$bin/headcell" -C "$run" 2 3 >/dev/null 2>"$scratch/err"
  status=$?
  [ "$status" -eq 29 ] && [ "$(tail -n 1 "$scratch/err")" = "headcell: open heads.hds: No such file or directory" ] ||
    complain "$label: headcell without heads.hds exited $status: $(cat "$scratch/err")"
  if [ "$named" -eq 1 ]; then
    grep -Eq '^headcell +[0-9A-F]{8}  headcell ' "$scratch/err" ||
      complain "$label: the trace names no routine of headcell: $(cat "$scratch/err")"
  fi
}

# 1. find_package(recio) and recio_link_program, as the examples' own CMakeLists.txt does.
shared=OFF
[ -n "$extra" ] && shared=ON
cmake -S "$sources" -B "$scratch/cmake-build" -G "$generator" -DCMAKE_CXX_COMPILER="$cxx" \
  -DCMAKE_PREFIX_PATH="$prefix" -DRECIO_LINK_SHARED_C_LIBRARY="$shared" \
  -DCMAKE_CXX_FLAGS="$extra" -DCMAKE_EXE_LINKER_FLAGS="$extra" >"$scratch/cmake.log" 2>&1 &&
  cmake --build "$scratch/cmake-build" >>"$scratch/cmake.log" 2>&1
if [ $? -ne 0 ]; then
  cat "$scratch/cmake.log"
  complain "the examples did not build through the CMake package"
else
  if [ "$shared" = OFF ]; then
    file "$scratch/cmake-build/headcell" | grep -q 'static-pie linked' ||
      complain "headcell is not linked static-pie: $(file "$scratch/cmake-build/headcell")"
  fi
  check_programs cmake "$scratch/cmake-build" 1
fi

# 2. pkg-config and the compiler, with the scratch installation as the only place searched.
if ! command -v pkg-config >/dev/null; then
  [ "$fail" -eq 0 ] || exit 1
  echo "library examples: pkg-config is not installed; the pkg-config build is skipped"
  exit 77
fi
export PKG_CONFIG_LIBDIR=$prefix/$libdir/pkgconfig
unset PKG_CONFIG_PATH
flags=$(pkg-config --cflags --libs recio) || complain "pkg-config --cflags --libs recio failed"
mkdir -p "$scratch/pc-build"
built=1
for program in headcell layerarray; do
  # shellcheck disable=SC2086 # the flags are words
  "$cxx" -std=c++20 $extra "$sources/$program.cpp" $flags -o "$scratch/pc-build/$program" ||
    { complain "$program did not build with: $flags"; built=0; }
done
[ "$built" -eq 1 ] && check_programs pkg-config "$scratch/pc-build" 1

[ "$fail" -eq 0 ] && echo "library examples: both builds against the installed library write the expected bytes"
exit "$fail"
