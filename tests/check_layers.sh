#!/usr/bin/env bash
# Checks the arrows between the layers of the record I/O library, as the includes draw them:
# - the core includes standard C++ headers, the shared item types and other core headers;
# - only the OS layer and the fault plan include operating-system headers;
# - a layer includes nothing of the layers above it;
# - each program includes exactly one public header of the library (and its own headers);
# - nothing reaches into the library's sources by a relative path.
set -u
root="${1:-$(cd "$(dirname "$0")/.." && pwd)}"
cd "$root" || exit 2
fail=0
complain() { echo "layering: $*"; fail=1; }

includes() { grep -Hn -E '^[[:space:]]*#[[:space:]]*include' "$@" 2>/dev/null; }

# Operating-system headers: the POSIX and glibc interfaces the OS layer wraps.
os_header='#[[:space:]]*include[[:space:]]*<(sys/[^>]*|(unistd|fcntl|dlfcn|execinfo|link|poll|termios|pwd|grp|signal|dirent|spawn|pthread)\.h)>'

while IFS= read -r line; do complain "core includes an OS header: $line"; done < <(
  includes recio/src/core/*.h recio/src/core/*.cpp | grep -E "$os_header")
while IFS= read -r line; do complain "core includes a higher layer: $line"; done < <(
  includes recio/src/core/*.h recio/src/core/*.cpp | grep -E '"(os|unit|batch|console)/|"recio/(recio|console)\.h"')
while IFS= read -r line; do complain "an OS header outside the OS layer: $line"; done < <(
  includes recio/src/unit/* recio/src/batch/* recio/src/console/* recio/include/recio/* |
    grep -E "$os_header")
while IFS= read -r line; do complain "the OS layer includes a higher layer: $line"; done < <(
  includes recio/src/os/* | grep -E '"(core|unit|batch|console)/')
while IFS= read -r line; do complain "the unit layer includes a convention set: $line"; done < <(
  includes recio/src/unit/* | grep -E '"(batch|console)/|"recio/(recio|console)\.h"')
while IFS= read -r line; do complain "one convention set includes the other: $line"; done < <(
  { includes recio/src/batch/* | grep -E '"console/|"recio/console\.h"'
    includes recio/src/console/* | grep -E '"batch/|"recio/recio\.h"'
    includes recio/include/recio/recio.h | grep -E '"recio/console\.h"'
    includes recio/include/recio/console.h | grep -E '"recio/recio\.h"'; })

for tool_dir in tools/*/; do
  for f in "$tool_dir"*.cpp "$tool_dir"*.h; do
    [ -e "$f" ] || continue
    public=$(includes "$f" | grep -cE '[<"]recio/(recio|console)\.h[>"]')
    [ "$public" -le 1 ] || complain "$f includes more than one public header"
    while IFS= read -r line; do
      inc=$(sed -E 's/.*#[[:space:]]*include[[:space:]]*[<"]([^>"]*)[>"].*/\1/' <<<"$line")
      case "$inc" in
        recio/recio.h | recio/console.h) ;;
        recio/*) complain "$f includes a library header that is not public: $inc" ;;
        */*) complain "$f includes by path: $inc" ;;
        *.h) [ -e "$tool_dir$inc" ] || [[ "$line" == *"<"* ]] ||
               complain "$f includes a header that is not its own: $inc" ;;
      esac
    done < <(includes "$f" | grep -v -E '<[a-z_]+>')
  done
  grep -lE '[<"]recio/(recio|console)\.h[>"]' "$tool_dir"*.cpp >/dev/null ||
    complain "$tool_dir includes no public header"
done

while IFS= read -r line; do complain "a relative path into the library: $line"; done < <(
  git ls-files -- '*.cpp' '*.h' | xargs grep -Hn -E '#[[:space:]]*include[[:space:]]*"(\.\./)+(recio|tools)/' 2>/dev/null)

[ "$fail" -eq 0 ] && echo "layering: every include follows the layers"
exit "$fail"
