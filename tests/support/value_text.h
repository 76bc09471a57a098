// A real as failure messages show it: its bits in hexadecimal, then its value to the digits that tell it apart.
#pragma once

#include <bit>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <string>

namespace test_support {

/// "0x3fb999999999999a (0.10000000000000001)": the 8-byte real's bits and 17 digits.
inline std::string show(double v) {
  char buf[96];
  std::snprintf(buf, sizeof buf, "0x%016" PRIx64 " (%.17g)", std::bit_cast<std::uint64_t>(v), v);
  return buf;
}

/// "0x3dcccccd (0.100000001)": the 4-byte real's bits and 9 digits.
inline std::string show(float v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "0x%08" PRIx32 " (%.9g)", std::bit_cast<std::uint32_t>(v),
                static_cast<double>(v));
  return buf;
}

} // namespace test_support
