// Constant tables of powers of ten and of five, shared by the scanning and the digit code.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace recio {

/// Unsigned 128-bit integers (a compiler extension): the powers of five beyond 2^64 and
/// the products of a mantissa with a power of five.
__extension__ using uint128 = unsigned __int128;

/// Index of the last entry of pow10_u64: 10^19 is the largest power of ten below 2^64.
inline constexpr int pow10_u64_last = 19;

/// 10^0 to 10^19 as uint64, 10^n at index n.
inline constexpr std::uint64_t pow10_u64[pow10_u64_last + 1] = {1ULL,
                                                                10ULL,
                                                                100ULL,
                                                                1000ULL,
                                                                10000ULL,
                                                                100000ULL,
                                                                1000000ULL,
                                                                10000000ULL,
                                                                100000000ULL,
                                                                1000000000ULL,
                                                                10000000000ULL,
                                                                100000000000ULL,
                                                                1000000000000ULL,
                                                                10000000000000ULL,
                                                                100000000000000ULL,
                                                                1000000000000000ULL,
                                                                10000000000000000ULL,
                                                                100000000000000000ULL,
                                                                1000000000000000000ULL,
                                                                10000000000000000000ULL};

/// Largest |k| in pow10_double: 10^22 is the largest power of ten a double holds exactly.
inline constexpr int pow10_double_last = 22;

/// 10^-22 to 10^22 as doubles, 10^k at index k + 22: exactly representable from 10^0 up,
/// the nearest doubles (correctly rounded) below 10^0.
inline constexpr double pow10_double[2 * pow10_double_last + 1] = {
    1e-22, 1e-21, 1e-20, 1e-19, 1e-18, 1e-17, 1e-16, 1e-15, 1e-14, 1e-13, 1e-12, 1e-11,
    1e-10, 1e-9,  1e-8,  1e-7,  1e-6,  1e-5,  1e-4,  1e-3,  1e-2,  1e-1,  1e0,   1e1,
    1e2,   1e3,   1e4,   1e5,   1e6,   1e7,   1e8,   1e9,   1e10,  1e11,  1e12,  1e13,
    1e14,  1e15,  1e16,  1e17,  1e18,  1e19,  1e20,  1e21,  1e22};

/// 10^k as a double for -22 <= k <= 22, from pow10_double.
[[nodiscard]] constexpr double pow10_double_of(int k) noexcept {
  return pow10_double[k + pow10_double_last];
}

/// Index of the last entry of pow5_u128: 5^55 is the largest power of five below 2^128.
inline constexpr int pow5_u128_last = 55;

/// 5^0 to 5^55 as uint128, 5^k at index k.
inline constexpr std::array<uint128, pow5_u128_last + 1> pow5_u128 = [] {
  std::array<uint128, pow5_u128_last + 1> t{};
  t[0] = 1;
  for (std::size_t i = 1; i < t.size(); ++i) t[i] = t[i - 1] * 5;
  return t;
}();

/// 5^27 is the largest power of five below 2^64.
inline constexpr int pow5_u64_last = 27;

/// 5^k as a uint64 for 0 <= k <= 27, from pow5_u128.
[[nodiscard]] constexpr std::uint64_t pow5_u64_of(int k) noexcept {
  return static_cast<std::uint64_t>(pow5_u128[static_cast<std::size_t>(k)]);
}

} // namespace recio
