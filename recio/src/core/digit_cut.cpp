// Roundings of one exact cut of a real's digits: shorter cuts in integers, the whole expansion in text.
#include "core/digit_cut.h"

#include <algorithm>

namespace recio {

RoundedDigits round_cut_to(const CutDigits& c, int m, TieRule tie) noexcept {
  if (m >= c.count) return round_cut(c, tie);
  // The digits beyond the m-th, as an integer below unit, against half a unit of the
  // m-th digit; only when they are exactly half does what the cut dropped matter.
  const std::uint64_t unit = power_of_ten(c.count - m);
  const std::uint64_t rest = c.digits % unit;
  const std::uint64_t half = unit / 2;
  DroppedPart dropped = DroppedPart::above_half;
  if (rest < half) {
    dropped =
        (rest == 0 && c.dropped == DroppedPart::zero) ? DroppedPart::zero : DroppedPart::below_half;
  } else if (rest == half && c.dropped == DroppedPart::zero) {
    dropped = DroppedPart::half;
  }
  if (m == 0) {
    // Nothing kept: one unit of 10^S0 or nothing, the empty kept part counting as even.
    if (rounds_up(dropped, false, tie)) return {1, 1, c.exponent + 1};
    return {};
  }
  return round_cut({c.digits / unit, m, c.exponent, dropped}, tie);
}

DecimalDigits exact_expansion(double x) noexcept {
  // |x| = m x 2^q with m odd. For q < 0 the expansion ends at decimal -q with a nonzero
  // digit, so it has S0 - q significant digits; for q >= 0 it is an integer of S0 digits.
  const OddBinary b = odd_binary(x);
  const int s0 = decimal_exponent(x);
  const int length = b.exponent < 0 ? s0 - b.exponent : s0;
  return round_significant(x, std::min(length, max_decimal_digits), TieRule::to_even);
}

DecimalDigits round_expansion(const DecimalDigits& all, int m, TieRule tie) noexcept {
  DecimalDigits out;
  if (all.is_zero()) return out;
  round_exact(all.digit, all.count, all.exponent, m, tie, out);
  return out;
}

DecimalDigits round_to_places(double x, int places, TieRule tie) noexcept {
  if (places >= 0 || x == 0.0) return round_fractional(x, std::max(places, 0), tie);
  // To a unit of 10^-places: as many significant digits as reach it.
  const int m = decimal_exponent(x) + places;
  if (m >= 1) return round_significant(x, m, tie);
  if (m < 0) return {};
  return round_expansion(exact_expansion(x), 0, tie);
}

} // namespace recio
