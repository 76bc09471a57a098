// The general form Gw.d of reals: the plain layout, chosen and written from one exact cut, and the scale-one layout.
#include "core/digit_cut.h"
#include "core/field_parts.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstring>

namespace recio {
namespace fields {
namespace {

// A G descriptor's numbers and n, the blanks that follow its fixed form.
struct GShape {
  int w;
  int d;
  int e;
  int k;
  SignControl sign;
  int n;
};

GShape shape_of(const RealField& f) noexcept {
  return {f.w, f.d, f.e, f.scale, f.sign, f.e > 0 ? f.e + 2 : 4};
}

// Roundings from the exact integer cut of |x| (count 0: none was made). A rounding to
// more digits than the cut holds is made from the exact value itself, once.
class CutSource {
public:
  CutSource(const CutDigits& cut, double x) noexcept : cut_(cut), x_(x) {}
  template <class Use> void round(int m, TieRule tie, Use use) const noexcept {
    assert(m >= 1 || cut_.count > 0); // without a cut only the exponent form's digits
    if (m <= cut_.count) {
      use(SmallDigits(round_cut_to(cut_, m, tie)));
    } else {
      use(round_significant(x_, m, tie));
    }
  }

private:
  CutDigits cut_;
  double x_;
};

// Roundings from the whole exact expansion of |x|, for judgements beyond the integer cut.
class ExpansionSource {
public:
  explicit ExpansionSource(double x) noexcept : all_(exact_expansion(x)) {}
  template <class Use> void round(int m, TieRule tie, Use use) const noexcept {
    use(round_expansion(all_, m, tie));
  }

private:
  DecimalDigits all_;
};

// D1...Dd all "9" and D(d+1) at least "5": the value rounds up to a power of ten at d digits.
template <class Digits> bool rounds_to_power_of_ten(const Digits& r, int d) noexcept {
  for (int i = 1; i <= d; ++i) {
    if (r.at(i) != '9') return false;
  }
  return r.at(d + 1) >= '5';
}

// The plain layout of a finite nonzero x of decimal exponent s0, every rounding taken
// from `source`. The form is judged on the P-digit rounding; the fixed form writes x
// rounded to d - j decimals, the exponent form x rounded to the digits Ew.d shows under
// the scale factor: each of them one rounding of the same exact digits.
template <class Source> void g_plain_value(char* out, const GShape& g, bool negative, int s0,
                                           const Source& source, TieRule tie) noexcept {
  const char sign = sign_of(negative, g.sign);
  const auto exponent_form = [&] {
    source.round(e_digits(g.d, g.k), tie,
                 [&](const auto& r) { put_e(out, g.w, g.d, g.e, g.k, 'E', sign, r); });
  };
  // A rounding moves S by one at most, so below S0 = -1 and above d no rounding can
  // reach the fixed form's range.
  const int p = std::min(g.w, std::max(17, g.d + 2) + s0);
  if (s0 < -1 || s0 > g.d || p <= g.d) {
    exponent_form();
    return;
  }
  bool fixed = false;
  int j = 0;
  source.round(p, tie, [&](const auto& r) {
    const int s = r.exponent;
    if (s < -1 || s >= g.d + 1) return;
    if (rounds_to_power_of_ten(r, g.d)) {
      fixed = s < g.d;
      j = s + 1;
    } else {
      fixed = s != -1;
      j = s;
    }
  });
  if (!fixed) {
    exponent_form();
    return;
  }
  // F(w-n).(d-j) without scale factor: d - j decimals are s0 + d - j significant digits.
  source.round(s0 + g.d - j, tie, [&](const auto& r) {
    const bool zero = r.is_zero();
    if (g.w - g.n < 1 || !put_fixed(out, g.w - g.n, g.d - j, zero ? 0 : r.exponent,
                                    sign_of(negative && !zero, g.sign), r)) {
      fill(out, g.w, '*');
      return;
    }
    fill(out + g.w - g.n, g.n, ' ');
  });
}

// The fixed form of the scale-one layout: the d digits of the short rounding with u = S
// of them before the point ("0" when u is 0) and d - u after it, right-justified in
// w - n columns, and n blanks.
template <class Digits>
void scale_one_fixed(char* out, const GShape& g, char sign, const Digits& short_form) noexcept {
  const int u = short_form.exponent;
  const long long needed = (sign != '\0' ? 1 : 0) + std::max(u, 1) + 1LL + (g.d - u);
  if (needed > g.w - g.n) {
    fill(out, g.w, '*');
    return;
  }
  const long long start = g.w - g.n - needed;
  fill(out, start, ' ');
  char* p = out + start;
  if (sign != '\0') *p++ = sign;
  if (u == 0) *p++ = '0';
  for (int i = 1; i <= u; ++i) *p++ = short_form.at(i);
  *p++ = '.';
  for (int i = u + 1; i <= g.d; ++i) *p++ = short_form.at(i);
  fill(p, g.n, ' ');
}

// The scale-one layout's choice: fixed when the long rounding is at least 0.1 and the
// short rounding below 10^d; otherwise D1.D2...D(d+1) of the long rounding and the
// exponent part of S - 1.
template <class Digits> void scale_one_value(char* out, const GShape& g, char sign,
                                             const Digits& short_form,
                                             const Digits& long_form) noexcept {
  if (long_form.exponent >= 0 && short_form.exponent <= g.d) {
    scale_one_fixed(out, g, sign, short_form);
  } else {
    put_exponent_form(out, g.w, sign, {1, 0, g.d, false}, long_form, long_form.exponent - 1, g.e,
                      'E');
  }
}

} // namespace

void g_plain(char* out, const RealField& f, double x, TieRule tie) noexcept {
  const GShape g = shape_of(f);
  const bool negative = std::signbit(x);
  if (std::isnan(x)) {
    if (g.w - g.n < 3) {
      fill(out, g.w, '*');
    } else {
      right_aligned(out, g.w, "NaN");
    }
    return;
  }
  if (std::isinf(x)) {
    // A blank, the sign and "Infinity" when they fit, else the short word.
    const char s = sign_of(negative, g.sign);
    char text[12] = {' '};
    char* p = text + 1;
    if (s != '\0') *p++ = s;
    const char* word = g.w >= 9 + (s != '\0' ? 1 : 0) ? "Infinity" : "Inf";
    std::memcpy(p, word, std::strlen(word) + 1);
    left_aligned(out, g.w, text);
    return;
  }
  if (x == 0.0) {
    // F(w-n).(d-1) of zero and n blanks.
    if (g.w - g.n < 1 ||
        !put_fixed(out, g.w - g.n, g.d - 1, 0, sign_of(false, g.sign), DecimalDigits{})) {
      fill(out, g.w, '*');
      return;
    }
    fill(out + g.w - g.n, g.n, ' ');
    return;
  }

  // One exact cut serves the judgement and the digits written. w digits cover P (at
  // most w) and the digits of an exponent form that fits (d + 1 <= w - 5) whenever the
  // integer cut holds that many; a judgement on more digits takes the whole exact
  // expansion.
  CutDigits cut;
  const bool have_cut = cut_significant(x, std::min(g.w, max_cut_digits), cut);
  const int s0 = have_cut ? cut.exponent : decimal_exponent(x);
  const int p = std::min(g.w, std::max(17, g.d + 2) + s0);
  if (s0 >= -1 && s0 <= g.d && p > g.d && (!have_cut || p > cut.count)) {
    g_plain_value(out, g, negative, s0, ExpansionSource(x), tie);
    return;
  }
  g_plain_value(out, g, negative, s0, CutSource(have_cut ? cut : CutDigits{}, x), tie);
}

void g_scale_one(char* out, const RealField& f, double x, TieRule tie) noexcept {
  const GShape g = shape_of(f);
  const bool negative = std::signbit(x);
  if (std::isnan(x)) {
    left_aligned(out, g.w, negative ? "-NaN" : "NaN");
    return;
  }
  const char sign = sign_of(negative, g.sign);
  if (std::isinf(x)) {
    char text[5] = {sign};
    std::memcpy(sign != '\0' ? text + 1 : text, "Inf", 3);
    left_aligned(out, g.w, text);
    return;
  }
  if (x == 0.0) {
    // "0." and d - 1 zeros with the sign of SP, right-justified in w - n columns.
    const char plus = sign_of(false, g.sign);
    const long long needed = (plus != '\0' ? 1 : 0) + g.d + 1LL;
    if (g.w - g.n < needed) {
      fill(out, g.w, '*');
      return;
    }
    char* p = out + (g.w - g.n - needed);
    fill(out, g.w - g.n - needed, ' ');
    if (plus != '\0') *p++ = plus;
    *p++ = '0';
    *p++ = '.';
    fill(p, g.d - 1, '0');
    fill(out + g.w - g.n, g.n, ' ');
    return;
  }

  // Both roundings from one exact cut to d + 1 digits: the d-digit cut is that one with
  // its last digit dropped, exactly.
  if (CutDigits cut; g.d + 1 <= max_cut_digits && cut_significant(x, g.d + 1, cut)) {
    scale_one_value(out, g, sign, SmallDigits(round_cut(drop_last_digit(cut), tie)),
                    SmallDigits(round_cut(cut, tie)));
    return;
  }
  scale_one_value(out, g, sign, round_significant(x, g.d, tie), round_significant(x, g.d + 1, tie));
}

} // namespace fields

namespace {

// Gw.d of the start modes (scale factor `k`, 0 or 1, no Ee, no plus signs) by `layout`:
// nothing when w <= 0, and asterisks for a finite value when d < 1.
void start_mode_g(void (*layout)(char*, const RealField&, double, TieRule) noexcept, char* out,
                  int w, int d, int k, double x, TieRule tie) noexcept {
  if (w <= 0) return;
  if (d < 1 && std::isfinite(x)) {
    fields::fill(out, w, '*');
    return;
  }
  layout(out, {RealForm::g, w, d, 0, k, SignControl::no_plus}, x, tie);
}

} // namespace

void layout_g(char* out, int w, int d, double x, TieRule tie) noexcept {
  start_mode_g(fields::g_plain, out, w, d, 0, x, tie);
}

void layout_g_scale1_general(char* out, int w, int d, double x, TieRule tie) noexcept {
  start_mode_g(fields::g_scale_one, out, w, d, 1, x, tie);
}

} // namespace recio
