// Memory: advice to the kernel on how to back large working arrays, and the limits on it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace recio {

/// Asks the kernel to back the whole huge pages within [data, data + bytes) with huge
/// pages, so that an array filled once, value by value, takes a page fault per 2 MiB
/// instead of per 4 KiB and fewer address-translation misses. Advice only, outside the
/// system-call table: where the kernel has no such pages or refuses, nothing changes.
void advise_huge_pages(void* data, std::size_t bytes) noexcept;

/// A limit the process runs under on the memory it may have.
struct MemoryLimit {
  const char* what = nullptr; ///< "address space", "data segment"; nullptr: no limit known
  const char* ulimit = "";    ///< the shell's option that sets it: "-v", "-d"
  std::uint64_t bytes = 0;
};

/// The tightest of the address-space and data-segment limits of the process, as the
/// words of an allocation that failed name it.
MemoryLimit memory_limit() noexcept;

} // namespace recio
