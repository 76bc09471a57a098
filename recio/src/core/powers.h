// Constant tables of powers of ten and five and the constants derived from them, for scanning and digits.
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

/// Largest k in small_pow10: 10^-37 is the smallest power of ten a run of 4-byte reals
/// scales by (sixteen digits of which at least two are zeros after the mantissa's, at 10^-22).
inline constexpr int small_pow10_last = 37;

/// 10^-37 to 10^-23 as the nearest doubles (correctly rounded), 10^-k at index
/// small_pow10_last - k: the powers below pow10_double, so that the two make one table.
inline constexpr double small_pow10[small_pow10_last - pow10_double_last] = {
    1e-37, 1e-36, 1e-35, 1e-34, 1e-33, 1e-32, 1e-31, 1e-30,
    1e-29, 1e-28, 1e-27, 1e-26, 1e-25, 1e-24, 1e-23};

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

/// Largest |e| for which floor_log10_pow2 is exact.
inline constexpr int floor_log10_pow2_limit = 2620;

/// floor(e x log10(2)) for |e| <= floor_log10_pow2_limit: 315653 / 2^20 is log10(2)
/// rounded up, close enough that the product stays below the next integer over that range.
[[nodiscard]] constexpr int floor_log10_pow2(int e) noexcept { return (e * 315653) >> 20; }

/// ceil(2^shift / 10^k) for k from 1 to N - 1 (entry 0 is not used): multipliers that
/// divide by a power of ten with one multiplication and one shift.
template <std::size_t N> constexpr std::array<std::uint64_t, N> tenths_multipliers(int shift) {
  std::array<std::uint64_t, N> t{};
  for (std::size_t k = 1; k < N; ++k) {
    const uint128 power = pow10_u64[k];
    t[k] = static_cast<std::uint64_t>(((uint128{1} << shift) + power - 1) / power);
  }
  return t;
}

/// The quotient of w < cut_tenths_limit by 10^k, 1 <= k <= 5, rounded down, is
/// (w x cut_tenths[k]) >> cut_tenths_shift: that overshoots w / 10^k by less than
/// w / 2^67, which is below 1 / 10^k as w x 10^k < 10^20 < 2^67, so it never reaches the
/// next whole number.
inline constexpr int cut_tenths_shift = 67;
inline constexpr std::uint64_t cut_tenths_limit = 1'000'000'000'000'000ULL; // 10^15
inline constexpr std::array<std::uint64_t, 6> cut_tenths = tenths_multipliers<6>(cut_tenths_shift);

/// The quotient of a multiple v < 2^exact_tenths_shift of 10^k, 1 <= k <= 15, by 10^k is
/// (v x exact_tenths[k]) >> exact_tenths_shift: the multiplier exceeds 2^54 / 10^k by less
/// than 1, so the product exceeds quotient x 2^54 by less than quotient x 10^k = v < 2^54.
inline constexpr int exact_tenths_shift = 54;
inline constexpr std::array<std::uint64_t, 16> exact_tenths =
    tenths_multipliers<16>(exact_tenths_shift);

/// Decimal orders of magnitude beyond which a real of type T needs no conversion: a
/// nonzero decimal of order k lies in [10^(k-1), 10^k), so from overflow_order on it is at
/// least 10^(overflow_order - 1), beyond the largest finite T and half its last unit, and
/// up to zero_order it is below 10^zero_order, less than half the smallest subnormal T.
template <class T> struct DecimalRange;
template <> struct DecimalRange<double> {
  static constexpr int overflow_order = 310; // 10^309 > DBL_MAX
  static constexpr int zero_order = -324;    // 10^-324 < 2^-1075
};
template <> struct DecimalRange<float> {
  static constexpr int overflow_order = 40; // 10^39 > FLT_MAX
  static constexpr int zero_order = -46;    // 10^-46 < 2^-150
};

} // namespace recio
