#!/usr/bin/env bash
# Makes the Debian package and the tar archive of the build with CPack (into a scratch
# directory), checks the package's control fields, unpacks both into scratch roots and runs
# each program from there: --version, and pellarin on the sample data that came with it.
#
# Usage: package_test.sh <build-dir> <version> <tools, comma-separated> <program link>
# where the programs are linked static-pie (no shared library at all), with the C++ run-time
# linked in and the shared C library (static-runtime), or against the shared libraries.
# Exit status 0 when every check holds, 77 (skipped) without dpkg-deb, 1 otherwise.
set -u
build_dir=$1
version=$2
IFS=, read -r -a tools <<<"$3"
program_link=$4

if ! command -v dpkg-deb >/dev/null; then
  echo "package: dpkg-deb is not installed (Debian package dpkg), so the .deb cannot be unpacked"
  exit 77
fi
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail=0
complain() {
  echo "package: $*"
  fail=1
}

(cd "$scratch" && cpack --config "$build_dir/CPackConfig.cmake" -G "DEB;TGZ" -B "$scratch/out") \
  >"$scratch/cpack.log" 2>&1 || { cat "$scratch/cpack.log"; echo "package: cpack failed"; exit 1; }
debs=("$scratch"/out/*.deb)
tars=("$scratch"/out/*.tar.gz)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || { echo "package: no single .deb: ${debs[*]}"; exit 1; }
[ ${#tars[@]} -eq 1 ] && [ -f "${tars[0]}" ] || { echo "package: no single .tar.gz: ${tars[*]}"; exit 1; }
deb=${debs[0]}

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = recio-tools ] || complain "Package is '$(field Package)'"
[ "$(field Version)" = "$version" ] || complain "Version is '$(field Version)', not $version"
[ "$(field Section)" = science ] || complain "Section is '$(field Section)'"
[[ "$(field Maintainer)" == *"<"*"@"*">" ]] || complain "Maintainer is '$(field Maintainer)'"
[ -n "$(field Description)" ] || complain "the package has no description"
depends=$(field Depends)
case $program_link in
static-pie)
  # The programs carry the C library and the C++ run-time: the package needs none of them.
  [ -z "$depends" ] || complain "Depends is '$depends', though the programs are linked static-pie"
  ;;
static-runtime | shared)
  [[ "$depends" == *libc6* ]] || complain "Depends is '$depends', without the C library"
  # With the C++ run-time linked in, the package needs no C++ library.
  if [ "$program_link" = static-runtime ] && [[ "$depends" == *libstdc++* || "$depends" == *libgcc* ]]; then
    complain "Depends is '$depends', though the programs carry the C++ run-time"
  fi
  ;;
*) complain "unknown program link '$program_link'" ;;
esac

# check_tree <label> <root of the installed tree>
check_tree() {
  local label=$1 root=$2 tool out run
  for tool in "${tools[@]}"; do
    out=$("$root/bin/$tool" --version 2>&1)
    [ "$?" -eq 0 ] && [ "${out%%$'\n'*}" = "$tool (recio tools) $version" ] ||
      complain "$label: $tool --version printed '$out'"
    [ -f "$root/share/man/man1/$tool.1" ] || complain "$label: no man page of $tool"
    # Linked static-pie, a packed program starts without the dynamic loader.
    if [ "$program_link" = static-pie ] && command -v readelf >/dev/null &&
      readelf -lW "$root/bin/$tool" | grep -q INTERP; then
      complain "$label: $tool names a dynamic loader, though the programs are linked static-pie"
    fi
  done
  for f in share/doc/recio-tools/README.md share/doc/recio-tools/NEWS.md \
    share/doc/recio-tools/LICENSE include/recio/recio.h include/recio/console.h \
    lib/librecio.a lib/librecio_console.a lib/cmake/recio/recioConfig.cmake \
    lib/pkgconfig/recio.pc; do
    [ -f "$root/$f" ] || complain "$label: $f is missing"
  done
  [ -z "$(find "$root" -name '*fault*' -print -quit)" ] || complain "$label: a fault-plan file is packed"

  # A real job with the packed program and the packed sample data.
  run=$scratch/run-$label
  mkdir -p "$run"
  cp "$root/share/doc/recio-tools/examples/hcond2.ref" "$root/share/doc/recio-tools/examples/TValues.dat" "$run/" ||
    complain "$label: the sample data of pellarin is missing"
  "$root/bin/pellarin" -C "$run" || complain "$label: pellarin on the sample data exited $?"
  [ -f "$run/hcond3.ref" ] && [ "$(wc -c <"$run/hcond3.ref")" -eq 418026 ] ||
    complain "$label: pellarin wrote no hcond3.ref of 418026 bytes"

  # recio.pc finds the tree where it was unpacked.
  if command -v pkg-config >/dev/null; then
    local include
    include=$(PKG_CONFIG_LIBDIR=$root/lib/pkgconfig pkg-config --variable=includedir recio)
    [ -f "$include/recio/recio.h" ] ||
      complain "$label: recio.pc puts the headers in '$include', not in the unpacked tree"
  fi
}

dpkg-deb -x "$deb" "$scratch/deb-root" || complain "dpkg-deb -x failed"
check_tree deb "$scratch/deb-root/usr"

mkdir -p "$scratch/tgz-root"
tar -xzf "${tars[0]}" -C "$scratch/tgz-root" || complain "tar -xzf failed"
tops=("$scratch"/tgz-root/*)
[ ${#tops[@]} -eq 1 ] && [ -d "${tops[0]}" ] || complain "the archive has not one top directory: ${tops[*]}"
check_tree tgz "${tops[0]}"

[ "$fail" -eq 0 ] && echo "package: the .deb and the .tar.gz unpack and their programs run"
exit "$fail"
