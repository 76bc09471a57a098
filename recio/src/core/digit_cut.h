// One exact cut of a real's significant digits, and the roundings to fewer digits taken from it.
#pragma once

#include "core/decimal_out.h"
#include "core/exact_scaling.h"

#include <cstdint>

namespace recio {

/// c rounded to its first m digits (0 <= m <= c.count), to nearest, exact halfway values
/// by `tie`. The digits after the m-th and what the cut dropped beyond them decide, so
/// the result is |x| rounded once, never a rounding of a rounding. A carry out of D1
/// raises the exponent by one; m = 0 gives zero (count 0) or one unit of 10^S0 (the
/// digit 1 with exponent S0 + 1).
RoundedDigits round_cut_to(const CutDigits& c, int m, TieRule tie) noexcept;

/// A rounding held as an integer, read digit by digit as DecimalDigits is.
struct SmallDigits {
  char digit[max_cut_digits];
  int count;
  int exponent;

  explicit SmallDigits(const RoundedDigits& r) noexcept : count(r.count), exponent(r.exponent) {
    write_digits(digit, r.digits, r.count);
  }
  [[nodiscard]] bool is_zero() const noexcept { return count == 0; }
  [[nodiscard]] char at(int i) const noexcept {
    return (i >= 1 && i <= count) ? digit[i - 1] : '0';
  }
};

/// Every significant digit of |x| (x finite and nonzero): the whole exact expansion, so
/// that every rounding of it is |x| rounded once. Costs a conversion to as many digits
/// as the expansion has (up to 767): for fields beyond the integer cut's 18 digits.
DecimalDigits exact_expansion(double x) noexcept;

/// The exact expansion `all` rounded to m significant digits (any m; m <= 0 as round_exact).
DecimalDigits round_expansion(const DecimalDigits& all, int m, TieRule tie) noexcept;

/// |x| rounded to `places` decimals for any places: negative places round to tens,
/// hundreds and so on (-2 rounds 149.9 to 100). Zero when nothing reaches the unit.
DecimalDigits round_to_places(double x, int places, TieRule tie) noexcept;

} // namespace recio
