// Exponent forms of reals: Ew.d and Dw.d under a scale factor, ESw.d and ENw.d, with and without Ee.
#include "core/field_parts.h"

#include <cmath>

namespace recio::fields {
namespace {

// floor(a / 3) for any sign of a.
int floor_third(int a) noexcept { return a >= 0 ? a / 3 : -((2 - a) / 3); }

// ENw.d of a finite x: X the multiple of 3 that puts |x| / 10^X in [1, 1000), that
// quotient rounded to d decimals (S - X + d significant digits); a rounding that
// reaches 1000 moves X up by 3 and shows 1 and d zeros, the same digits.
void en_field(char* out, const RealField& f, char sign, double x, TieRule tie) noexcept {
  if (x == 0.0) {
    put_exponent_form(out, f.w, sign, {1, 0, f.d, false}, DecimalDigits{}, 0, f.e, 'E');
    return;
  }
  const int s0 = decimal_exponent(x);
  int power = 3 * floor_third(s0 - 1);
  const DecimalDigits r = round_significant(x, s0 - power + f.d, tie);
  if (r.exponent - power == 4) power += 3;
  put_exponent_form(out, f.w, sign, {r.exponent - power, 0, f.d, false}, r, power, f.e, 'E');
}

} // namespace

void exponent_field(char* out, const RealField& f, double x, TieRule tie) noexcept {
  if (std::isnan(x)) {
    right_aligned(out, f.w, "NaN");
    return;
  }
  const bool negative = std::signbit(x) && x != 0.0;
  const char sign = sign_of(negative, f.sign);
  if (std::isinf(x)) {
    infinity_field(out, f.w, sign);
    return;
  }
  switch (f.form) {
  case RealForm::e:
  case RealForm::d: {
    // The letter D only in a two-digit exponent part without Ee; an Ee part says "E".
    const char letter = f.form == RealForm::d && f.e == 0 ? 'D' : 'E';
    put_e(out, f.w, f.d, f.e, f.scale, letter, sign,
          round_significant(x, e_digits(f.d, f.scale), tie));
    break;
  }
  case RealForm::es: {
    const DecimalDigits r = round_significant(x, f.d + 1, tie);
    put_exponent_form(out, f.w, sign, {1, 0, f.d, false}, r, r.is_zero() ? 0 : r.exponent - 1, f.e,
                      'E');
    break;
  }
  case RealForm::en: en_field(out, f, sign, x, tie); break;
  case RealForm::f:
  case RealForm::g: break;
  }
}

} // namespace recio::fields
