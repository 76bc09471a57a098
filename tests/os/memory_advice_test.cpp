// The advice on huge pages for large arrays: it must cover the whole 2 MiB pages inside
// the array and nothing outside it, for any start and length the allocator gives.
#include <sys/mman.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>

#include "os/memory.h"

namespace {

constexpr std::uintptr_t huge_page = std::uintptr_t{1} << 21;

// Whether the mapping that holds `address` carries the huge-page advice ("hg" among the
// VmFlags of /proc/self/smaps); nullopt-like -1 when no mapping holds it.
int advised(std::uintptr_t address) {
  std::ifstream smaps("/proc/self/smaps");
  std::string line;
  bool inside = false;
  while (std::getline(smaps, line)) {
    std::uintptr_t from = 0;
    std::uintptr_t to = 0;
    char dash = 0;
    std::istringstream head(line);
    if (head >> std::hex >> from >> dash >> to && dash == '-' && line.find(':') > line.find(' ')) {
      inside = address >= from && address < to;
      continue;
    }
    if (inside && line.rfind("VmFlags:", 0) == 0) {
      std::istringstream flags(line.substr(8));
      for (std::string f; flags >> f;)
        if (f == "hg") return 1;
      return 0;
    }
  }
  return -1;
}

TEST(MemoryAdvice, CoversTheWholeHugePagesInsideTheArrayOnly) {
  if (advised(reinterpret_cast<std::uintptr_t>(&huge_page)) < 0)
    GTEST_SKIP() << "/proc/self/smaps shows no VmFlags here";
#if !defined(MADV_HUGEPAGE) || !defined(__x86_64__)
  GTEST_SKIP() << "no huge-page advice on this platform";
#endif
  // Eight huge pages of address space, aligned, for arrays placed within it.
  constexpr std::size_t room = 8 * huge_page;
  void* const map =
      mmap(nullptr, room + huge_page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(map, MAP_FAILED);
  const std::uintptr_t base =
      (reinterpret_cast<std::uintptr_t>(map) + huge_page - 1) & ~(huge_page - 1);
  // A kernel built without transparent huge pages refuses the advice itself.
  if (madvise(reinterpret_cast<void*>(base), huge_page, MADV_HUGEPAGE) != 0) {
    munmap(map, room + huge_page);
    GTEST_SKIP() << "the kernel takes no huge-page advice";
  }

  struct Case {
    std::uintptr_t offset; // the array's start from the aligned base
    std::uintptr_t bytes;
    std::uintptr_t first; // the advised range from the base, empty when first == last
    std::uintptr_t last;
  };
  const Case cases[] = {
      {16, 3 * huge_page, huge_page, 3 * huge_page}, // calloc's header before it
      {0, 3 * huge_page, 0, 3 * huge_page},          // aligned both ends
      {huge_page - 1, huge_page + 2, huge_page, 2 * huge_page},
      {16, huge_page, 0, 0},          // no whole huge page inside
      {16, 2 * huge_page - 17, 0, 0}, // ends one byte short of one
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "array at base + " << c.offset << ", " << c.bytes << " bytes");
    ASSERT_EQ(madvise(map, room + huge_page, MADV_NOHUGEPAGE), 0);
    recio::advise_huge_pages(reinterpret_cast<void*>(base + c.offset), c.bytes);
    const std::uintptr_t last = c.last & ~(huge_page - 1);
    for (std::uintptr_t page = 0; page < room; page += huge_page) {
      // Each huge page is advised exactly when it lies wholly inside the array.
      const bool inside = page >= c.first && page < last;
      EXPECT_EQ(advised(base + page), inside ? 1 : 0) << "huge page at base + " << page;
    }
  }
  munmap(map, room + huge_page);
}

} // namespace
