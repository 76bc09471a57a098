// A field written into a buffer with guard bytes behind it, so that a check sees every column a layout left alone or wrote too many.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace test_support {

/// The byte a guarded buffer is filled with before the write; no field holds it.
inline constexpr char unwritten = '\x7f';
/// How many guard bytes follow the field.
inline constexpr int guard_bytes = 8;

/// What a write into a guarded buffer left there.
struct GuardedField {
  std::string field; ///< the w columns of the field
  std::string
      behind; ///< the guard bytes after it: guard_bytes times `unwritten` unless overwritten
};

/// Calls write(out) with `out` the start of w columns and guard_bytes after them, all
/// `unwritten`, and returns what they hold afterwards.
template <class Write> GuardedField run_guarded(int w, Write write) {
  std::vector<char> buffer(static_cast<std::size_t>(w + guard_bytes), unwritten);
  write(buffer.data());
  return {std::string(buffer.data(), static_cast<std::size_t>(w)),
          std::string(buffer.data() + w, static_cast<std::size_t>(guard_bytes))};
}

} // namespace test_support
