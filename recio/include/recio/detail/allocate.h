// Working-array allocation whose failure takes the failure path (message 41).
#pragma once

#include <cstdint>
#include <limits>
#include <new>
#include <stdexcept>
#include <vector>

namespace recio {

namespace detail {
[[noreturn]] void fail_allocation();
}

template <typename T> std::vector<T> allocate_array(std::int64_t count) {
  if (count < 0) count = 0;
  if (static_cast<std::uint64_t>(count) > std::numeric_limits<std::size_t>::max() / sizeof(T))
    detail::fail_allocation();
  std::vector<T> v;
  try {
    // Left uninitialised in spirit: the tools never read an element before writing it,
    // except where the caller documents a fixed starting value (zero).
    v.resize(static_cast<std::size_t>(count));
  } catch (const std::bad_alloc&) {
    detail::fail_allocation();
  } catch (const std::length_error&) {
    detail::fail_allocation();
  }
  return v;
}

} // namespace recio
