// Exact conversion: the significant digits of a decimal and its scale to the nearest binary real.
#pragma once

#include <cstddef>
#include <cstdint>

namespace recio::scan {

/// Enough digits for every binary64 halfway point: the longest, near the smallest
/// subnormal, have 768 significant digits.
inline constexpr std::size_t real8_digits = 768;
/// The console convention set counts the first 10 significant digits only.
inline constexpr std::size_t real4_digits = 10;

/// The significant digits of a mantissa: at most Capacity of them are kept, and the value
/// is (kept digits as an integer) x 10^scale. Leading zeros are not significant. A nonzero
/// digit beyond the kept ones sets `inexact`. The digits are collected straight into the
/// normalised token handed to the standard conversion, which leaves room after them for a
/// sticky digit and the exponent.
template <std::size_t Capacity> struct Significand {
  char digits[Capacity + 32];
  std::size_t count = 0;
  std::int64_t scale = 0;
  bool inexact = false;
  bool any_digit = false;
};

/// Converts digits x 10^(scale + exponent) to the nearest T, ties to even, with the sign
/// `negative`. With `sticky`, a dropped nonzero tail is represented by one extra digit 1:
/// as long as the kept digits reach past the longest decimal expansion of a halfway point
/// between two neighbouring T values, the marked value rounds exactly as the full one
/// would. Returns false when the magnitude rounds beyond the largest finite T.
template <class T, std::size_t Capacity>
bool to_binary(Significand<Capacity>& s, std::int64_t exponent, bool negative, bool sticky, T& out);

extern template bool to_binary(Significand<real8_digits>&, std::int64_t, bool, bool, double&);
extern template bool to_binary(Significand<real4_digits>&, std::int64_t, bool, bool, float&);

} // namespace recio::scan
