// Advice to the kernel on how to back large working arrays.
#pragma once

#include <cstddef>

namespace recio {

/// Asks the kernel to back the whole huge pages within [data, data + bytes) with huge
/// pages, so that an array filled once, value by value, takes a page fault per 2 MiB
/// instead of per 4 KiB and fewer address-translation misses. Advice only, outside the
/// system-call table: where the kernel has no such pages or refuses, nothing changes.
void advise_huge_pages(void* data, std::size_t bytes) noexcept;

} // namespace recio
