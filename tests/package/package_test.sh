#!/usr/bin/env bash
# The packages CPack made (make_packages.sh): the two Debian packages' control fields and
# contents, lintian on both, both installed with dpkg into a scratch root and used from
# there (the programs, a stripped program's failure trace, the generators, the demo
# scripts, the CMake package and recio.pc); the .tar.gz unpacked and used the same way.
#
# Usage: package_test.sh <package-dir> <version> <libdir> <tools, comma-separated>
#                        <generators, comma-separated> <program link> <consumer-sources>
#                        <c++ compiler> <generator> [extra compiler and linker flags]
# where the programs are linked static-pie (no shared library at all), with the C++ run-time
# linked in and the shared C library (static-runtime), or against the shared libraries.
# Exit status 0 when every check holds, 77 (skipped) without dpkg, or when every check but
# lintian's held and lintian is not installed (.ci/run installs it), 1 otherwise.
set -u
packages=$1
version=$2
libdir=$3
IFS=, read -r -a tools <<<"$4"
IFS=, read -r -a generators <<<"$5"
program_link=$6
consumer_sources=$7
cxx=$8
cmake_generator=$9
extra=${10:-}

if ! command -v dpkg >/dev/null || ! command -v dpkg-deb >/dev/null; then
  echo "package: dpkg is not installed (Debian package dpkg), so the .deb files cannot be checked"
  exit 77
fi
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail=0
complain() {
  echo "package: $*"
  fail=1
}

arch=$(dpkg --print-architecture)
revision=$(ls "$packages" | sed -n "s/^recio-tools_${version//./\\.}-\([^_]*\)_${arch}\.deb$/\1/p")
tools_deb=$packages/recio-tools_${version}-${revision}_${arch}.deb
dev_deb=$packages/librecio-dev_${version}-${revision}_${arch}.deb
# The Python module's package, when the build has the module (RECIO_PYTHON names the
# interpreter it is for, RECIO_PYTHON_DIR where it goes under the prefix, and
# RECIO_PYTHON_PRELOAD the sanitizer's run-time that a sanitizer build's module needs).
python=${RECIO_PYTHON:-}
python_dir=${RECIO_PYTHON_DIR:-lib/python3/dist-packages}
python_deb=$packages/python3-recio_${version}-${revision}_${arch}.deb
python_debs=()
if [ -n "$python" ]; then
  python_debs=("$python_deb")
  [ -f "$python_deb" ] || { echo "package: no python3-recio .deb of $version in $packages: $(ls "$packages")"; exit 1; }
fi
tars=("$packages"/*.tar.gz)
[ -n "$revision" ] && [ -f "$tools_deb" ] && [ -f "$dev_deb" ] ||
  { echo "package: no recio-tools and librecio-dev .deb of $version in $packages: $(ls "$packages")"; exit 1; }
[ ${#tars[@]} -eq 1 ] && [ -f "${tars[0]}" ] || { echo "package: no single .tar.gz: ${tars[*]}"; exit 1; }

# --- control fields -------------------------------------------------------------------
# check_fields <deb> <package> <section>
check_fields() {
  local deb=$1 want=$2 section=$3 f
  f() { dpkg-deb -f "$deb" "$1"; }
  [ "$(f Package)" = "$want" ] || complain "$deb: Package is '$(f Package)'"
  [ "$(f Version)" = "$version-$revision" ] || complain "$want: Version is '$(f Version)'"
  [ "$(f Source)" = recio-tools ] || complain "$want: Source is '$(f Source)'"
  [ "$(f Section)" = "$section" ] || complain "$want: Section is '$(f Section)'"
  [ "$(f Architecture)" = "$arch" ] || complain "$want: Architecture is '$(f Architecture)'"
  [[ "$(f Maintainer)" == *"<"*"@"*">" ]] || complain "$want: Maintainer is '$(f Maintainer)'"
  [ "$(f Description | wc -l)" -gt 3 ] || complain "$want: no long description"
}
check_fields "$tools_deb" recio-tools science
check_fields "$dev_deb" librecio-dev libdevel
depends=$(dpkg-deb -f "$tools_deb" Depends)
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
[ -z "$(dpkg-deb -f "$dev_deb" Depends)" ] || complain "librecio-dev depends on '$(dpkg-deb -f "$dev_deb" Depends)'"
if [ -n "$python" ]; then
  check_fields "$python_deb" python3-recio python
  # The interpreter of the minor version it is built for, numpy, and the libraries it links.
  depends=$(dpkg-deb -f "$python_deb" Depends)
  for d in 'python3 (>= ' 'python3 (<< ' python3-numpy libc6 libstdc++6; do
    [[ "$depends" == *"$d"* ]] || complain "python3-recio: Depends is '$depends', without $d"
  done
fi

# --- contents: which package holds what ----------------------------------------------
# contents <deb>: one line "<mode> <owner> <path>" an entry, paths without the leading ".".
contents() { dpkg-deb -c "$1" | awk '{ p = $6; sub(/^\./, "", p); print $1, $2, p }'; }
contents "$tools_deb" >"$scratch/tools.list"
contents "$dev_deb" >"$scratch/dev.list"
lists=(tools dev)
if [ -n "$python" ]; then
  contents "$python_deb" >"$scratch/python.list"
  lists+=(python)
fi
for list in "${lists[@]}"; do
  # Packed as root builds them whoever builds: every entry root's, the usual modes.
  awk '$2 != "root/root" || ($1 !~ /^d/ && $1 != "-rw-r--r--" && $1 != "-rwxr-xr-x") ||
       ($1 ~ /^d/ && $1 != "drwxr-xr-x")' "$scratch/$list.list" >"$scratch/odd"
  [ ! -s "$scratch/odd" ] || complain "entries of the $list package with an unusual owner or mode: $(cat "$scratch/odd")"
done
files_of() { awk '$1 !~ /^d/ { print $3 }' "$scratch/$1.list" | sort; }
tools_files=$(files_of tools)
dev_files=$(files_of dev)
expect_in() { # expect_in <list name> <files> <path>...
  local name=$1 files=$2 p
  shift 2
  for p in "$@"; do
    grep -qxF "$p" <<<"$files" || complain "$name does not hold $p"
  done
}
tools_expected=()
for t in "${tools[@]}" "${generators[@]}"; do
  tools_expected+=("/usr/bin/$t" "/usr/share/man/man1/$t.1.gz")
done
expect_in recio-tools "$tools_files" "${tools_expected[@]}" \
  /usr/share/doc/recio-tools/copyright /usr/share/doc/recio-tools/changelog.Debian.gz \
  /usr/share/doc/recio-tools/changelog.gz /usr/share/lintian/overrides/recio-tools \
  /usr/share/recio-tools/calibration/forward_run.sh /usr/share/recio-tools/calibration/TValues.tpl \
  /usr/share/recio-tools/calibration/Kestrovan.ins /usr/share/recio-tools/calibration/Ombrel_Report.ins \
  /usr/share/recio-tools/examples/run_all.sh /usr/share/recio-tools/examples/hcond2.ref
expect_in librecio-dev "$dev_files" /usr/include/recio/recio.h /usr/include/recio/console.h \
  "/usr/$libdir/librecio.a" "/usr/$libdir/librecio_console.a" \
  "/usr/$libdir/cmake/recio/recioConfig.cmake" "/usr/$libdir/pkgconfig/recio.pc" \
  /usr/share/doc/librecio-dev/copyright /usr/share/doc/librecio-dev/changelog.Debian.gz
# Each file in one package: the programs and the kit in recio-tools, the library in
# librecio-dev; the kit nowhere under /usr/share/doc.
grep -E '^/usr/(include|lib)/' <<<"$tools_files" | sed 's/^/  /' >"$scratch/odd"
[ ! -s "$scratch/odd" ] || complain "recio-tools holds library files: $(cat "$scratch/odd")"
grep -vE "^/usr/(include/recio|$libdir|share/doc/librecio-dev|share/lintian/overrides)/" <<<"$dev_files" >"$scratch/odd"
[ ! -s "$scratch/odd" ] || complain "librecio-dev holds files outside the library's places: $(cat "$scratch/odd")"
grep -E '^/usr/share/doc/.*\.(sh|tpl|ins|dat|ref)$' <<<"$tools_files" >"$scratch/odd"
[ ! -s "$scratch/odd" ] || complain "kit files under /usr/share/doc: $(cat "$scratch/odd")"
if [ -n "$python" ]; then
  python_files=$(files_of python)
  module=$(grep -E '^/usr/lib/python3/dist-packages/recio\.cpython-[^/]*\.so$' <<<"$python_files")
  [ -n "$module" ] || complain "python3-recio holds no module recio in /usr/lib/python3/dist-packages: $python_files"
  expect_in python3-recio "$python_files" /usr/share/doc/python3-recio/copyright \
    /usr/share/doc/python3-recio/changelog.Debian.gz /usr/share/lintian/overrides/python3-recio
  grep -vE "^/usr/(lib/python3/dist-packages|share/doc/python3-recio|share/lintian/overrides)/" <<<"$python_files" >"$scratch/odd"
  [ ! -s "$scratch/odd" ] || complain "python3-recio holds files outside the module's places: $(cat "$scratch/odd")"
fi
# The CMake package names the two targets a program links; the layers are imported apart.
dpkg-deb -x "$dev_deb" "$scratch/dev-x"
targets=$(grep -ho 'add_library([^ ]*' "$scratch/dev-x/usr/$libdir/cmake/recio/recioTargets.cmake" |
  sed 's/add_library(//' | sort | paste -sd ' ')
[ "$targets" = "recio::recio recio::recio_console" ] || complain "recioTargets.cmake defines '$targets'"
# copyright in the machine-readable form, with the license text; changelog of this version.
copyright=$(dpkg-deb --fsys-tarfile "$tools_deb" | tar -xO ./usr/share/doc/recio-tools/copyright)
[[ "$copyright" == "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/"* &&
  "$copyright" == *$'\nFiles: *\n'*$'\nLicense: Expat\n Permission is hereby granted'* ]] ||
  complain "recio-tools' copyright is not in the machine-readable form: $copyright"
first=$(dpkg-deb --fsys-tarfile "$dev_deb" | tar -xO ./usr/share/doc/librecio-dev/changelog.Debian.gz |
  gzip -dc | head -n 1)
[[ "$first" == "recio-tools ($version-$revision) "* ]] || complain "the changelog begins '$first'"

# --- lintian -------------------------------------------------------------------------
# No error, no warning, and no override that matches nothing; every override shipped
# carries its reason (a comment above it, which lintian shows with the hint).
lintian_missing=0
if command -v lintian >/dev/null; then
  lintian --tag-display-limit 0 --show-overrides --info "$tools_deb" "$dev_deb" "${python_debs[@]}" \
    >"$scratch/lintian.out" 2>"$scratch/lintian.err"
  status=$?
  [ "$status" -eq 0 ] || complain "lintian exited $status: $(cat "$scratch/lintian.out" "$scratch/lintian.err")"
  grep -E '^[EW]: |unused-override|mismatched-override' "$scratch/lintian.out" >"$scratch/odd"
  [ ! -s "$scratch/odd" ] || complain "lintian: $(cat "$scratch/odd")"
  awk '/^O: / && prev !~ /^N: / { print } { prev = $0 }' "$scratch/lintian.out" >"$scratch/odd"
  [ ! -s "$scratch/odd" ] || complain "overrides without their reason: $(cat "$scratch/odd")"
else
  echo "package: lintian is not installed (Debian package lintian); the packages are not linted"
  lintian_missing=1
fi

# --- installed with dpkg into a scratch root ------------------------------------------
# shellcheck source-path=SCRIPTDIR source=dpkg_root.sh
. "$(dirname "$0")/dpkg_root.sh"
root=$scratch/root
dpkg_root "$root" "$scratch/dpkg.log" "$tools_deb" "$dev_deb" "${python_debs[@]}" ||
  complain "dpkg --root=$root -i failed"
installed=(recio-tools librecio-dev)
[ -z "$python" ] || installed+=(python3-recio)
for p in "${installed[@]}"; do
  [ "$(dpkg-query --admindir="$root/var/lib/dpkg" -W -f '${Status}' "$p" 2>/dev/null)" = "install ok installed" ] ||
    complain "$p is not installed in the scratch root"
done

# check_tree <label> <root of the installed tree> <libdir> <folder of the Python module>
check_tree() {
  local label=$1 tree=$2 lib=$3 pylib=$4 tool out run status
  # The module imports from the tree with the interpreter it is for, and lays out records.
  if [ -n "$python" ]; then
    out=$(cd / && PYTHONPATH=$tree/$pylib LD_PRELOAD=${RECIO_PYTHON_PRELOAD:-} ASAN_OPTIONS=detect_leaks=0 \
      "$python" -c 'import recio
print(recio.__file__)
print(recio.__version__)
print(recio.format_records("(2(1X,1PG14.7))", [0.1, -2.5]))' 2>&1)
    [ "$out" = "$(printf '%s\n%s\n%s' "$(ls "$tree/$pylib"/recio.cpython-*.so 2>/dev/null)" "$version" "['  0.1000000      -2.500000    ']")" ] ||
      complain "$label: the Python module from $tree/$pylib gave: $out"
  fi
  for tool in "${tools[@]}"; do
    out=$("$tree/bin/$tool" --version 2>&1)
    [ "$?" -eq 0 ] && [ "${out%%$'\n'*}" = "$tool (recio tools) $version" ] ||
      complain "$label: $tool --version printed '$out'"
    # Linked static-pie, a packed program starts without the dynamic loader.
    if [ "$program_link" = static-pie ] && command -v readelf >/dev/null &&
      readelf -lW "$tree/bin/$tool" | grep -q INTERP; then
      complain "$label: $tool names a dynamic loader, though the programs are linked static-pie"
    fi
  done
  for tool in "${generators[@]}"; do
    out=$("$tree/bin/$tool" --help 2>&1)
    [[ "$out" == "Usage: $tool "* ]] || complain "$label: $tool --help began '${out%%$'\n'*}'"
  done
  [ -z "$(find "$tree" -name '*fault*' -print -quit)" ] || complain "$label: a fault-plan file is packed"

  # A real job with the packed program and the packed sample data; a head file from the
  # packed generator.
  run=$scratch/run-$label
  mkdir -p "$run"
  cp "$tree/share/recio-tools/examples/hcond2.ref" "$tree/share/recio-tools/examples/TValues.dat" "$run/" ||
    complain "$label: the sample data of pellarin is missing"
  "$tree/bin/pellarin" -C "$run" || complain "$label: pellarin on the sample data exited $?"
  [ -f "$run/hcond3.ref" ] && [ "$(wc -c <"$run/hcond3.ref")" -eq 418026 ] ||
    complain "$label: pellarin wrote no hcond3.ref of 418026 bytes"
  "$tree/bin/recio-gen-bigtrn" "$run/bigtrn.hds" || complain "$label: recio-gen-bigtrn exited $?"
  "$tree/bin/kestrovan" -C "$run" || complain "$label: kestrovan on the generated heads exited $?"
  cmp -s "$run/Kestrovan.out" <(printf '   0.14777\r\n   0.00715\r\n') ||
    complain "$label: Kestrovan.out is not the sample's"

  # The failure trace of a stripped program names the routines, from its dynamic symbols:
  # ombrel in an empty directory fails on the empty front listing it creates.
  mkdir -p "$run/empty"
  (cd "$run/empty" && "$tree/bin/ombrel" >/dev/null 2>"$run/trace")
  status=$?
  [ "$status" -eq 24 ] || complain "$label: ombrel in an empty directory exited $status"
  for routine in ombrel 'recio::run_progra' _start; do
    grep -qE "^.*  [0-9A-F]+  $routine +Unknown  Unknown$" "$run/trace" ||
      complain "$label: the failure trace names no routine $routine: $(cat "$run/trace")"
  done

  # The demo scripts run every program of the installed tree and say so; a tree without
  # the programs is an error, not a demo that ran nothing.
  bash "$tree/share/recio-tools/examples/run_all.sh" "$tree" "$run/demo" >"$run/demo.out" 2>&1 ||
    complain "$label: run_all.sh $tree exited $?: $(tail -n 5 "$run/demo.out")"
  for tool in "${tools[@]}"; do
    grep -q "^=* $tool =*$" "$run/demo.out" || complain "$label: the demo did not run $tool"
  done
  if bash "$tree/share/recio-tools/examples/run_all.sh" "$scratch/nothing" "$run/demo2" >/dev/null 2>&1; then
    complain "$label: run_all.sh on a directory without programs exited 0"
  fi

  # recio.pc and the CMake package find the tree where it was installed or unpacked.
  if command -v pkg-config >/dev/null; then
    local include
    include=$(PKG_CONFIG_LIBDIR=$tree/$lib/pkgconfig pkg-config --variable=includedir recio)
    [ -f "$include/recio/recio.h" ] ||
      complain "$label: recio.pc puts the headers in '$include', not in the installed tree"
  fi
  if cmake -S "$consumer_sources" -B "$run/consumer" -G "$cmake_generator" \
    -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_PREFIX_PATH="$tree" -DRECIO_WANTED_VERSION="$version" \
    -DCMAKE_CXX_FLAGS="$extra" -DCMAKE_EXE_LINKER_FLAGS="$extra" >"$run/consumer.log" 2>&1 && cmake --build "$run/consumer" >>"$run/consumer.log" 2>&1; then
    grep -q "recio_DIR:PATH=$tree/$lib/cmake/recio" "$run/consumer/CMakeCache.txt" ||
      complain "$label: the consumer found a recio other than the installed tree's"
    out=$("$run/consumer/batch_consumer" --version)
    [[ "$out" == "batch_consumer (recio tools) $version"* ]] ||
      complain "$label: the consumer built against the tree printed '$out'"
  else
    complain "$label: a program did not build against the tree's CMake package: $(tail -n 20 "$run/consumer.log")"
  fi
}
check_tree deb "$root/usr" "$libdir" lib/python3/dist-packages

# With the documentation left out, as some systems install packages, nothing but the
# documentation is missing: the kit stays in /usr/share/recio-tools.
lean=$scratch/lean
dpkg_root "$lean" "$scratch/dpkg-lean.log" "$tools_deb" "$dev_deb" "${python_debs[@]}" -- --path-exclude='/usr/share/doc/*' ||
  complain "dpkg --root=$lean --path-exclude=/usr/share/doc/* -i failed"
[ ! -e "$lean/usr/share/doc/recio-tools/README.md" ] || complain "--path-exclude left the documentation in"
for f in calibration/forward_run.sh calibration/run_parallel.sh calibration/slurm_array.sh \
  calibration/TValues.tpl calibration/Kestrovan.ins calibration/Ombrel_Report.ins \
  examples/run_all.sh examples/hcond2.ref; do
  [ -f "$lean/usr/share/recio-tools/$f" ] || complain "without the documentation, share/recio-tools/$f is missing"
done

# --- the .tar.gz ----------------------------------------------------------------------
mkdir -p "$scratch/tgz-root"
tar -xzf "${tars[0]}" -C "$scratch/tgz-root" || complain "tar -xzf failed"
tops=("$scratch"/tgz-root/*)
[ ${#tops[@]} -eq 1 ] && [ -d "${tops[0]}" ] || complain "the archive has not one top directory: ${tops[*]}"
for f in share/doc/recio-tools/README.md share/doc/recio-tools/NEWS.md share/doc/recio-tools/LICENSE; do
  [ -f "${tops[0]}/$f" ] || complain "tgz: $f is missing"
done
[ ! -e "${tops[0]}/share/lintian" ] && [ ! -e "${tops[0]}/share/doc/recio-tools/copyright" ] ||
  complain "tgz: the archive holds the Debian packages' own files"
check_tree tgz "${tops[0]}" "$libdir" "$python_dir"

if [ "$fail" -eq 0 ]; then
  if [ "$lintian_missing" -eq 1 ]; then
    exit 77
  fi
  echo "package: the .deb files ($(basename -a "$tools_deb" "$dev_deb" "${python_debs[@]}" | paste -sd ' ')) are lintian-clean, install with dpkg and run; so does the .tar.gz"
fi
exit "$fail"
