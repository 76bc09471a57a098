// Exact decimal scaling of a binary real in fixed-width integers: |x| x 10^k cut to an integer.
#pragma once

#include "core/powers.h"

#include <bit>
#include <cstdint>

namespace recio {

/// |x| = mantissa x 2^exponent with an odd mantissa (both 0 for a zero). Infinities and
/// NaNs are not values here.
struct OddBinary {
  std::uint64_t mantissa;
  int exponent;
};

inline OddBinary odd_binary(double x) noexcept {
  const auto bits = std::bit_cast<std::uint64_t>(x);
  const int field = static_cast<int>((bits >> 52) & 0x7ffU);
  std::uint64_t mantissa = bits & ((std::uint64_t{1} << 52) - 1);
  int exponent = -1074;
  if (field != 0) {
    mantissa |= std::uint64_t{1} << 52;
    exponent = field - 1075;
  }
  if (mantissa == 0) return {0, 0};
  const int zeros = std::countr_zero(mantissa);
  return {mantissa >> zeros, exponent + zeros};
}

/// What cutting a scaled value down to an integer dropped, measured against half a unit
/// of the integer's last digit. This is all a rounding to nearest needs to know.
enum class DroppedPart : std::uint8_t {
  zero,       ///< nothing: the integer is the exact value
  below_half, ///< more than nothing, less than half a unit
  half,       ///< exactly half a unit: the value lies halfway between two integers
  above_half  ///< more than half a unit, less than one
};

/// |x| x 10^k as its integer part and what lies beyond it.
struct ScaledValue {
  std::uint64_t whole = 0;                 ///< floor(|x| x 10^k)
  DroppedPart dropped = DroppedPart::zero; ///< |x| x 10^k - whole, against 1/2
};

/// Largest |k| that scale_exact takes: 5^k must fit in 128 bits.
inline constexpr int max_scaling_power = pow5_u128_last;

/// |x| x 10^k cut to an integer, computed exactly: |x| = m x 2^e with a 53-bit m, and
/// m x 5^k x 2^(e+k) is formed in integers of 64 to 192 bits, so no floating-point
/// rounding is involved. x must be finite; the sign is ignored. Returns false and
/// leaves `out` alone when |k| > max_scaling_power or when the integer part or a
/// product does not fit its fixed width; the caller then takes a general path.
bool scale_exact(double x, int k, ScaledValue& out) noexcept;

/// |x| cut (not rounded) to its first n significant digits.
struct CutDigits {
  std::uint64_t digits = 0;                ///< D1...Dn as an integer: 10^(n-1) <= digits < 10^n
  int count = 0;                           ///< n
  int exponent = 0;                        ///< S0 with 10^(S0-1) <= |x| < 10^S0
  DroppedPart dropped = DroppedPart::zero; ///< the digits after Dn, against half a unit of Dn
};

/// Most significant digits a CutDigits holds (10^18 < 2^63).
inline constexpr int max_cut_digits = 18;

/// |x| cut to n significant digits (1 <= n <= max_cut_digits), exactly, with its exact
/// decimal exponent S0. x must be finite and nonzero; the sign is ignored. Returns
/// false and leaves `out` alone when the value is out of reach of scale_exact.
bool cut_significant(double x, int n, CutDigits& out) noexcept;

/// The same cut one digit shorter (c.count >= 2): the digit dropped joins what was
/// already dropped, so the result is exactly the cut of the value to count - 1 digits.
[[nodiscard]] inline CutDigits drop_last_digit(const CutDigits& c) noexcept {
  const std::uint64_t last = c.digits % 10;
  DroppedPart dropped = DroppedPart::above_half;
  if (last < 5) {
    dropped =
        (last == 0 && c.dropped == DroppedPart::zero) ? DroppedPart::zero : DroppedPart::below_half;
  } else if (last == 5 && c.dropped == DroppedPart::zero) {
    dropped = DroppedPart::half;
  }
  return {c.digits / 10, c.count - 1, c.exponent, dropped};
}

/// 10^n for 0 <= n <= 19.
[[nodiscard]] inline std::uint64_t power_of_ten(int n) noexcept {
  return pow10_u64[static_cast<unsigned>(n)];
}

/// Number of decimal digits of v (1 for 0).
[[nodiscard]] int decimal_length(std::uint64_t v) noexcept;

/// Writes the `count` low-order decimal digits of v, most significant first, to out.
void write_digits(char* out, std::uint64_t v, int count) noexcept;

} // namespace recio
