#include "os/memory.h"

#include <sys/mman.h>

#include <cstdint>

namespace recio {

void advise_huge_pages(void* data, std::size_t bytes) noexcept {
#if defined(MADV_HUGEPAGE) && defined(__x86_64__)
  constexpr std::uintptr_t huge_page = std::uintptr_t{1} << 21; // the x86-64 PMD page
  const auto start = reinterpret_cast<std::uintptr_t>(data);
  const std::uintptr_t first = (start + huge_page - 1) & ~(huge_page - 1);
  const std::uintptr_t last = (start + bytes) & ~(huge_page - 1);
  if (last > first) (void)madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
#else
  (void)data;
  (void)bytes;
#endif
}

} // namespace recio
