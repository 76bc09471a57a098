// Working-array allocation whose failure takes the failure path (message 41).
#pragma once

#include <cstdint>
#include <limits>
#include <memory>
#include <new>
#include <stdexcept>
#include <vector>

namespace recio {

namespace detail {
[[noreturn]] void fail_allocation();
}

namespace detail {
// A count below zero is an empty array; one whose byte size overflows cannot be had.
template <typename T> std::size_t checked_count(std::int64_t count) {
  if (count < 0) return 0;
  if (static_cast<std::uint64_t>(count) > std::numeric_limits<std::size_t>::max() / sizeof(T))
    fail_allocation();
  return static_cast<std::size_t>(count);
}
} // namespace detail

template <typename T> std::vector<T> allocate_array(std::int64_t count) {
  const std::size_t n = detail::checked_count<T>(count);
  std::vector<T> v;
  try {
    // Elements start at zero, so an element a read leaves unassigned has a fixed value.
    v.resize(n);
  } catch (const std::bad_alloc&) {
    detail::fail_allocation();
  } catch (const std::length_error&) {
    detail::fail_allocation();
  }
  return v;
}

template <typename T> std::unique_ptr<T[]> allocate_array_unset(std::int64_t count) {
  const std::size_t n = detail::checked_count<T>(count);
  std::unique_ptr<T[]> a(new (std::nothrow) T[n > 0 ? n : 1]);
  if (!a) detail::fail_allocation();
  return a;
}

} // namespace recio
