#!/usr/bin/env bash
# Installs the build into a scratch prefix and builds two small programs of the field against
# the installed library alone, once through its CMake package (find_package(recio)) and once
# through `pkg-config --cflags --libs recio` and the compiler; runs what each build made.
#
# Usage: consumer_test.sh <build-dir> <consumer-sources> <c++ compiler> <generator>
#                         <libdir> <version> [extra compiler and linker flags]
# Exit status 0 when every check holds, 77 (skipped) when pkg-config is missing after the
# CMake half passed, 1 otherwise.
set -u
build_dir=$1
sources=$2
cxx=$3
generator=$4
libdir=$5
version=$6
extra=${7:-}

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
prefix=$scratch/prefix
fail=0
complain() {
  echo "consumer: $*"
  fail=1
}

cmake --install "$build_dir" --prefix "$prefix" >"$scratch/install.log" 2>&1 ||
  { cat "$scratch/install.log"; echo "consumer: cmake --install failed"; exit 1; }

for f in include/recio/items.h include/recio/recio.h include/recio/console.h \
  include/recio/where.h include/recio/version.h "$libdir/librecio.a" "$libdir/librecio_console.a" \
  "$libdir/cmake/recio/recioConfig.cmake" "$libdir/cmake/recio/recioConfigVersion.cmake" \
  "$libdir/pkgconfig/recio.pc"; do
  [ -f "$prefix/$f" ] || complain "$f is not installed"
done
# Nothing of the library's insides or of the test builds is installed.
for f in "$prefix"/include/recio/*; do
  case ${f##*/} in
    items.h | recio.h | console.h | where.h | version.h) ;;
    *) complain "include/recio/${f##*/} is installed but is no public header" ;;
  esac
done
[ -z "$(find "$prefix" -name '*fault*' -print -quit)" ] || complain "a fault-plan file is installed"

# check_runs <label> <directory holding batch_consumer and console_consumer>
check_runs() {
  local label=$1 bin=$2 out err status run
  run=$scratch/run-$label
  mkdir -p "$run"

  out=$("$bin/batch_consumer" --version)
  [ "$out" = "batch_consumer (recio tools) $version"$'\n'"Copyright (C) 2026 the recio tools developers."$'\n'"License MIT: the terms are in the file LICENSE that comes with the kit." ] ||
    complain "$label: batch_consumer --version printed '$out'"

  # The input is missing: the line goes out, then the failure path of the installed library.
  out=$(cd "$run" && "$bin/batch_consumer" 2>"$scratch/err")
  status=$?
  err=$(head -n 1 "$scratch/err")
  [ "$status" -eq 29 ] || complain "$label: batch_consumer without its input exited $status"
  [ "$out" = "batch  2.50" ] || complain "$label: batch_consumer printed '$out'"
  [ "$err" = "recio: severe (29): file not found, unit 1, file $(cd "$run" && pwd -P)/consumer.dat" ] ||
    complain "$label: batch_consumer's message was '$err'"
  [ "$(tail -n 1 "$scratch/err")" = "batch_consumer: open consumer.dat: No such file or directory" ] ||
    complain "$label: batch_consumer's last line was '$(tail -n 1 "$scratch/err")'"

  : >"$run/consumer.dat"
  out=$(cd "$run" && "$bin/batch_consumer" 2>"$scratch/err")
  status=$?
  [ "$status" -eq 0 ] && [ ! -s "$scratch/err" ] ||
    complain "$label: batch_consumer with its input exited $status: $(cat "$scratch/err")"
  [ "$out" = "batch  2.50" ] || complain "$label: batch_consumer printed '$out'"

  out=$("$bin/console_consumer" 2>"$scratch/err")
  status=$?
  [ "$status" -eq 3 ] || complain "$label: console_consumer exited $status, not its routine's 3"
  [ "$out" = "console  2.50" ] || complain "$label: console_consumer printed '$out'"
  [ ! -s "$scratch/err" ] || complain "$label: console_consumer wrote '$(cat "$scratch/err")'"

  "$bin/console_consumer" stray 2>"$scratch/err"
  status=$?
  [ "$status" -eq 2 ] && grep -q "extra operand 'stray'" "$scratch/err" ||
    complain "$label: console_consumer with an operand exited $status: $(cat "$scratch/err")"
}

# 1. find_package(recio <this version> EXACT) in a project of its own.
cmake -S "$sources" -B "$scratch/cmake-build" -G "$generator" -DCMAKE_CXX_COMPILER="$cxx" \
  -DCMAKE_PREFIX_PATH="$prefix" -DRECIO_WANTED_VERSION="$version" \
  -DCMAKE_CXX_FLAGS="$extra" -DCMAKE_EXE_LINKER_FLAGS="$extra" >"$scratch/cmake.log" 2>&1 &&
  cmake --build "$scratch/cmake-build" >>"$scratch/cmake.log" 2>&1
if [ $? -ne 0 ]; then
  cat "$scratch/cmake.log"
  complain "the CMake consumer did not build"
else
  grep -q "$prefix/$libdir/cmake/recio" "$scratch/cmake-build/CMakeCache.txt" ||
    complain "the CMake consumer found a recio other than the scratch installation"
  check_runs cmake "$scratch/cmake-build"
fi

# 2. pkg-config and the compiler, with the scratch installation as the only place searched.
if ! command -v pkg-config >/dev/null; then
  [ "$fail" -eq 0 ] || exit 1
  echo "consumer: pkg-config is not installed; the pkg-config build is skipped"
  exit 77
fi
export PKG_CONFIG_LIBDIR=$prefix/$libdir/pkgconfig
unset PKG_CONFIG_PATH
[ "$(pkg-config --modversion recio)" = "$version" ] ||
  complain "recio.pc says version '$(pkg-config --modversion recio)'"
flags=$(pkg-config --cflags --libs recio) || complain "pkg-config --cflags --libs recio failed"
mkdir -p "$scratch/pc-build"
built=1
for program in batch_consumer console_consumer; do
  # shellcheck disable=SC2086 # the flags are words
  "$cxx" -std=c++20 $extra "$sources/$program.cpp" $flags -o "$scratch/pc-build/$program" ||
    { complain "$program did not build with: $flags"; built=0; }
done
[ "$built" -eq 1 ] && check_runs pkg-config "$scratch/pc-build"

[ "$fail" -eq 0 ] && echo "consumer: both builds against the installed library link and run"
exit "$fail"
