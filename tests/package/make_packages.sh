#!/usr/bin/env bash
# Makes the packages of a build tree with CPack, as a packager does (`cpack -G "DEB;TGZ"`),
# into a directory of their own that the package tests read.
#
# Usage: make_packages.sh <build-dir> <package-dir>
# Exit status 0 when CPack made them, 77 (skipped) without dpkg-deb, 1 otherwise.
set -u
build_dir=$1
out=$2

if ! command -v dpkg-deb >/dev/null; then
  echo "packages: dpkg-deb is not installed (Debian package dpkg), so no .deb can be made"
  exit 77
fi
rm -rf "$out"
mkdir -p "$out/work"
if ! (cd "$out/work" && cpack --config "$build_dir/CPackConfig.cmake" -G "DEB;TGZ" -B "$out/work") \
  >"$out/cpack.log" 2>&1; then
  cat "$out/cpack.log"
  echo "packages: cpack failed"
  exit 1
fi
mv "$out"/work/*.deb "$out"/work/*.tar.gz "$out/" && rm -rf "$out/work"
ls "$out"
