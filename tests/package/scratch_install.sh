# shellcheck shell=bash
# Sourced by the tests that build programs against an installed library: a scratch
# directory removed at exit, complain() (which marks the test failed), and the build tree
# installed into $prefix under it.
#
# Usage: test_name=<name>; build_dir=<build-dir>; . scratch_install.sh
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
prefix=$scratch/prefix
fail=0
complain() {
  echo "$test_name: $*"
  fail=1
}

cmake --install "$build_dir" --prefix "$prefix" >"$scratch/install.log" 2>&1 ||
  { cat "$scratch/install.log"; echo "$test_name: cmake --install failed"; exit 1; }
