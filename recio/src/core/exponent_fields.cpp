// Exponent forms of reals: Ew.d and Dw.d under a scale factor, ESw.d and ENw.d, with and without Ee.
#include "core/digit_cut.h"
#include "core/field_parts.h"

#include <cmath>

namespace recio::fields {
namespace {

// floor(a / 3) for any sign of a.
int floor_third(int a) noexcept { return a >= 0 ? a / 3 : -((2 - a) / 3); }

// ENw.d of a finite nonzero x of decimal exponent s0, its digits from `digits_of`: X
// the multiple of 3 that puts |x| / 10^X in [1, 1000), that quotient rounded to d
// decimals (S - X + d significant digits); a rounding that reaches 1000 moves X up by 3
// and shows 1 and d zeros, the same digits.
template <class DigitsOf>
void en_value(char* out, const RealField& f, char sign, int s0, DigitsOf digits_of) noexcept {
  int power = 3 * floor_third(s0 - 1);
  const auto r = digits_of(s0 - power + f.d);
  if (r.exponent - power == 4) power += 3;
  put_exponent_form(out, f.w, sign, {r.exponent - power, 0, f.d, false}, r, power, f.e, 'E');
}

void en_field(char* out, const RealField& f, char sign, double x, TieRule tie) noexcept {
  if (x == 0.0) {
    put_exponent_form(out, f.w, sign, {1, 0, f.d, false}, DecimalDigits{}, 0, f.e, 'E');
    return;
  }
  // One exact cut to the most digits the form shows, d + 3, gives S0 and every rounding.
  if (CutDigits cut; f.d + 3 <= max_cut_digits && cut_significant(x, f.d + 3, cut)) {
    en_value(out, f, sign, cut.exponent,
             [&](int m) { return SmallDigits(round_cut_to(cut, m, tie)); });
    return;
  }
  en_value(out, f, sign, decimal_exponent(x), [&](int m) { return round_significant(x, m, tie); });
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
