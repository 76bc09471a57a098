#!/usr/bin/env bash
# The calibration kit from the Debian package alone: recio-tools installed with dpkg into a
# scratch root, its documentation left out (--path-exclude=/usr/share/doc/*, as some
# systems install packages), then the whole calibration cycle run from that tree
# (tests/calibration/calibration_test.sh installed): nothing of the build tree on PATH,
# RECIO_BIN unset, the head files made by the installed generator.
#
# Usage: installed_kit_test.sh <package-dir> <work-dir>
# Exit status 0 when the cycle passes, 77 (skipped) without dpkg or without the packages
# (make_packages.sh skipped), 1 otherwise.
set -u
packages=$1
work=$2
here=$(cd "$(dirname "$0")" && pwd)

if ! command -v dpkg >/dev/null; then
  echo "kit: dpkg is not installed (Debian package dpkg), so the package cannot be installed"
  exit 77
fi
debs=("$packages"/recio-tools_*.deb)
if [ ! -f "${debs[0]}" ]; then
  echo "kit: no recio-tools package in $packages (made by the test package_files)"
  exit 77
fi
rm -rf "$work"
mkdir -p "$work"
# shellcheck source-path=SCRIPTDIR source=dpkg_root.sh
. "$here/dpkg_root.sh"
root=$work/root
dpkg_root "$root" "$work/dpkg.log" "${debs[@]}" -- --path-exclude='/usr/share/doc/*' || exit 1
if [ -e "$root/usr/share/doc/recio-tools" ] && [ -n "$(ls -A "$root/usr/share/doc/recio-tools")" ]; then
  echo "kit: the documentation was installed, though it was left out"
  exit 1
fi
exec bash "$here/../calibration/calibration_test.sh" installed "$root/usr/bin" "$root/usr" \
  "$root/usr/bin/recio-gen-bigtrn" "$work/cycle"
