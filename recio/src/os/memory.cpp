// Memory: huge-page advice for large arrays, and the process's limits on memory.
#include "os/memory.h"

#include "os/os_calls.h"

#include <sys/mman.h>
#include <sys/resource.h>

#include <cstdint>

namespace recio {

// Works out which whole 2 MiB pages lie inside an array and advises the kernel about those alone,
// and separately reads two process limits to report the smaller. The two functions share no state,
// and neither reports a failure.
void advise_huge_pages(void* data, std::size_t bytes) noexcept {
#if defined(MADV_HUGEPAGE) && defined(__x86_64__)
  constexpr std::uintptr_t huge_page = std::uintptr_t{1} << 21; // the x86-64 PMD page
  const auto start = reinterpret_cast<std::uintptr_t>(data);
  // The start is rounded up and the end down: 4 MiB from address 3 MiB gives first = 4 MiB and
  // last = 6 MiB, one huge page.
  const std::uintptr_t first = (start + huge_page - 1) & ~(huge_page - 1);
  const std::uintptr_t last = (start + bytes) & ~(huge_page - 1);
  if (last > first) (void)madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
#else
  (void)data;
  (void)bytes;
#endif
}

MemoryLimit memory_limit() noexcept {
  MemoryLimit tightest;
  const auto consider = [&](int resource, const char* what, const char* ulimit) {
    struct rlimit l {};
    if (os_calls().getrlimit(resource, &l) != 0 || l.rlim_cur == RLIM_INFINITY) return;
    // The strict comparison keeps the address space when both limits are equal.
    if (tightest.what == nullptr || l.rlim_cur < tightest.bytes)
      tightest = {what, ulimit, static_cast<std::uint64_t>(l.rlim_cur)};
  };
  consider(RLIMIT_AS, "address space", "-v");
  consider(RLIMIT_DATA, "data segment", "-d");
  return tightest;
}

} // namespace recio
