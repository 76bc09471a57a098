// Exact decimal digits of a binary real, rounded to a digit count under a chosen tie rule.
#pragma once

#include "core/exact_scaling.h"

#include <cstdint>

namespace recio {

/// How a value lying exactly halfway between its two decimal neighbours is rounded.
enum class TieRule : std::uint8_t {
  to_even,       ///< to the neighbour whose last kept digit is even
  away_from_zero ///< to the neighbour of larger magnitude
};

/// What the digits dropped by a rounding say about the digits kept.
enum class RoundDecision : std::uint8_t {
  down, ///< the dropped part is below half a unit of the last kept digit: keep them
  up,   ///< the dropped part is above half a unit: add one unit to the last kept digit
  tie   ///< the dropped part is exactly half a unit: the TieRule chooses down or up
};

/// Room for every significant digit a binary64 value can have. The exact decimal
/// expansion of a double has at most 767 significant digits; all later ones are 0.
inline constexpr int max_decimal_digits = 768;

/// A rounded magnitude written as 0.D1 D2 D3 ... x 10^exponent with D1 != '0', or zero.
///
/// Only the first `count` digits are stored; every digit after them is '0'. A rounding
/// to more digits than the exact expansion has therefore stores just the exact ones.
struct DecimalDigits {
  int count = 0;                  ///< number of digits held in `digit`; 0 means the result is zero
  int exponent = 0;               ///< S, with 10^(S-1) <= magnitude < 10^S; 0 for zero
  char digit[max_decimal_digits]; ///< ASCII '0'..'9', D1 first; only `count` are set

  [[nodiscard]] bool is_zero() const noexcept { return count == 0; }

  /// Digit D_i with i counted from 1; '0' for every position outside 1..count, which
  /// makes leading zeros (i < 1) and trailing zeros (i > count) uniform for layouts.
  [[nodiscard]] char at(int i) const noexcept {
    return (i >= 1 && i <= count) ? digit[i - 1] : '0';
  }
};

/// The decimal exponent S0 of |x| before any rounding: 10^(S0-1) <= |x| < 10^S0.
/// x must be finite and nonzero. A 4-byte real passed here is widened exactly.
[[nodiscard]] int decimal_exponent(double x) noexcept;

/// |x| rounded to n significant digits (n >= 1), to nearest, exact halfway values by
/// `tie`. A carry out of D1 raises the exponent by one. x must be finite; zero gives a
/// zero result. The sign of x is ignored. At most n digits are held (fewer when the
/// rest are zeros); a request beyond max_decimal_digits is the exact expansion.
[[nodiscard]] DecimalDigits round_significant(double x, int n, TieRule tie) noexcept;

/// |x| rounded to d digits after the decimal point (d >= 0), to nearest, exact halfway
/// values by `tie`. x must be finite; the sign is ignored. A result that rounds to no
/// unit of the last decimal is zero. Otherwise D1 ... D(exponent + d) are the digits
/// of the rounded value from its leading digit down to the d-th decimal.
[[nodiscard]] DecimalDigits round_fractional(double x, int d, TieRule tie) noexcept;

/// The exact digits exact[0..len) of 0.E1 E2 ... x 10^s0 (no digit after them is
/// nonzero) rounded to their first `keep` digits, exact halfway values by `tie`, into
/// `out`. keep may be 0 (the result is zero or one unit of 10^s0, exponent s0 + 1) or
/// negative (zero).
void round_exact(const char* exact, int len, int s0, int keep, TieRule tie,
                 DecimalDigits& out) noexcept;

/// Whether a value cut to an integer of last digit parity `last_odd`, with `dropped`
/// beyond it, rounds to nearest up by one unit: above half always, half by `tie`.
[[nodiscard]] inline bool rounds_up(DroppedPart dropped, bool last_odd, TieRule tie) noexcept {
  switch (dropped) {
  case DroppedPart::zero:
  case DroppedPart::below_half: return false;
  case DroppedPart::half: return tie == TieRule::away_from_zero || last_odd;
  case DroppedPart::above_half: return true;
  }
  return false;
}

/// A cut rounded to nearest: `count` digits D1...Dn as an integer and the exponent S.
struct RoundedDigits {
  std::uint64_t digits = 0; ///< 10^(count-1) <= digits < 10^count
  int count = 0;
  int exponent = 0; ///< S of the rounded magnitude
};

/// c rounded to its c.count digits, exact halfway values by `tie`. A carry out of D1
/// gives 10^(count-1) and raises the exponent by one.
[[nodiscard]] inline RoundedDigits round_cut(const CutDigits& c, TieRule tie) noexcept {
  RoundedDigits r{c.digits, c.count, c.exponent};
  if (rounds_up(c.dropped, (c.digits & 1U) != 0, tie)) {
    ++r.digits;
    if (r.digits == power_of_ten(c.count)) {
      r.digits = power_of_ten(c.count - 1);
      ++r.exponent;
    }
  }
  return r;
}

} // namespace recio
