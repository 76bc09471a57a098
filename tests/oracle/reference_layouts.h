// Slow reference fields of every descriptor: F, E, D, ES, EN, both G layouts, I, L and the 24-column free-format field.
//
// Each field is laid out here from the exact decimal expansion of the value
// (exact_decimal.h) and the layout rules of its edit descriptor, written out without
// the library's code, so that the fuzz targets, the exhaustive sweep and the tests can
// compare the library's fields with it. A field that does not fit is asterisks. A scale
// factor is an exact shift of the decimal exponent here, and every rounding is one
// rounding of the exact digits, made where the rules make it.
#pragma once

#include "exact_decimal.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

namespace recio::oracle {

/// What building one field met, for the statistics of a sweep.
struct FieldNotes {
  bool tie = false;   ///< an exact halfway case in one of its roundings
  bool fixed = false; ///< a G or free-format field in its fixed form
};

/// The statement modes a field is laid out under: scale factor k, and SP (plus signs).
struct Modes {
  int k = 0;
  bool plus = false;
};

/// The exact expansion of a finite x; zero for NaN and infinities (whose fields do not
/// look at it).
inline Decimal exact_of(double x) { return std::isfinite(x) ? exact_decimal(x) : Decimal{}; }

namespace layout_detail {

inline std::string stars(int w) {
  return std::string(static_cast<std::size_t>(std::max(w, 0)), '*');
}

inline std::string blanks(int n) {
  return std::string(static_cast<std::size_t>(std::max(n, 0)), ' ');
}

inline std::string zeros(int n) {
  return std::string(static_cast<std::size_t>(std::max(n, 0)), '0');
}

/// Blanks and then `text`; asterisks when the text does not fit.
inline std::string right_justified(const std::string& text, int w) {
  const int n = static_cast<int>(text.size());
  return n > w ? stars(w) : blanks(w - n) + text;
}

/// `text` and then blanks; asterisks when the text does not fit.
inline std::string left_justified(const std::string& text, int w) {
  const int n = static_cast<int>(text.size());
  return n > w ? stars(w) : text + blanks(w - n);
}

/// Digit D_i (from 1) of a magnitude 0.D1 D2 ... x 10^exponent: '0' outside the digits held.
inline char digit_at(const Decimal& v, int i) {
  return i >= 1 && i <= static_cast<int>(v.digits.size())
             ? v.digits[static_cast<std::size_t>(i - 1)]
             : '0';
}

/// Digits D_from ... D_to.
inline std::string digit_run(const Decimal& v, int from, int to) {
  std::string s;
  for (int i = from; i <= to; ++i) s.push_back(digit_at(v, i));
  return s;
}

/// The exact value times 10^k: the same digits, the exponent moved.
inline Decimal times_power_of_ten(const Decimal& v, int k) {
  return v.digits.empty() ? v : Decimal{v.digits, v.exponent + k};
}

/// The sign a field shows: "-" when negative, "+" under SP otherwise, else nothing.
inline std::string sign_text(bool negative, const Modes& modes) {
  if (negative) return "-";
  return modes.plus ? "+" : "";
}

/// The exponent part of X: without Ee (e = 0) `letter`, the sign and two digits, beyond 99
/// the sign and three digits; with Ee "E", the sign and e digits. Empty when X does not
/// fit (the field is then asterisks).
inline std::string exponent_part(int x, int e, char letter) {
  const long long magnitude = x < 0 ? -static_cast<long long>(x) : x;
  const std::string sign = x < 0 ? "-" : "+";
  const std::string digits = std::to_string(magnitude);
  const int length = static_cast<int>(digits.size());
  if (e == 0) {
    if (magnitude <= 99) return letter + sign + zeros(2 - length) + digits;
    if (magnitude <= 999) return sign + digits;
    return "";
  }
  if (length > e) return "";
  return "E" + sign + zeros(e - length) + digits;
}

/// `text` (digits and a point, or a point and what follows it) after the sign,
/// right-justified in w columns; asterisks when the two do not fit. With
/// `zero_before_point` a "0" goes before the text when a column is left for it.
inline std::string signed_field(std::string text, const std::string& sign, bool zero_before_point,
                                int w) {
  const int needed = static_cast<int>(text.size() + sign.size());
  if (needed > w) return stars(w);
  if (zero_before_point && w - needed >= 1) text = "0" + text;
  return right_justified(sign + text, w);
}

inline Decimal round_sig(const Decimal& exact, int n, Tie tie, FieldNotes* notes) {
  if (notes != nullptr && halfway_significant(exact, n)) notes->tie = true;
  return round_significant(exact, n, tie);
}

inline Decimal round_frac(const Decimal& exact, int d, Tie tie, FieldNotes* notes) {
  if (notes != nullptr && halfway_fractional(exact, d)) notes->tie = true;
  return round_fractional(exact, d, tie);
}

inline void note_fixed(FieldNotes* notes) {
  if (notes != nullptr) notes->fixed = true;
}

/// F's not-a-number and infinities, which E, D, ES and EN share.
inline std::string f_special(int w, double x, const Modes& modes) {
  if (std::isnan(x)) return w < 3 ? stars(w) : right_justified("NaN", w);
  const std::string s = sign_text(x < 0, modes);
  const int n = static_cast<int>(s.size());
  if (w >= 8 + n) return right_justified(s + "Infinity", w);
  if (w >= 3 + n) return right_justified(s + "Inf", w);
  return stars(w);
}

} // namespace layout_detail

/// Fw.d of x, whose exact expansion is `exact` (see exact_of), under `modes`: |x| x 10^k
/// rounded to d decimals.
inline std::string field_f(int w, int d, double x, const Decimal& exact, Tie tie,
                           FieldNotes* notes = nullptr, Modes modes = {}) {
  using namespace layout_detail;
  if (!std::isfinite(x)) return f_special(w, x, modes);
  const Decimal r = round_frac(times_power_of_ten(exact, modes.k), d, tie, notes);
  const bool zero = r.digits.empty();
  const int exponent = zero ? 0 : r.exponent;
  const int int_digits = std::max(exponent, 0);
  // Decimal j (place value 10^-j) is digit D(exponent + j); leading zeros come out of
  // digit_at for positions below 1.
  return signed_field(digit_run(r, 1, int_digits) + "." + digit_run(r, exponent + 1, exponent + d),
                      sign_text(!zero && std::signbit(x), modes), int_digits == 0, w);
}

/// Ew.d (e = 0) or Ew.dEe of x under `modes`, -d < k < d + 2; `letter` "D" makes Dw.d.
inline std::string field_e(int w, int d, int e, double x, const Decimal& exact, Tie tie,
                           FieldNotes* notes = nullptr, Modes modes = {}, char letter = 'E') {
  using namespace layout_detail;
  if (!std::isfinite(x)) return f_special(w, x, modes);
  const bool zero = exact.digits.empty();
  const int k = modes.k;
  const Decimal r = zero ? Decimal{} : round_sig(exact, k <= 0 ? d + k : d + 1, tie, notes);
  const std::string exponent = exponent_part(zero ? 0 : r.exponent - k, e, letter);
  if (exponent.empty()) return stars(w);
  const std::string sign = sign_text(!zero && std::signbit(x), modes);
  if (k <= 0)
    return signed_field("." + zeros(-k) + digit_run(r, 1, d + k) + exponent, sign, true, w);
  return signed_field(digit_run(r, 1, k) + "." + digit_run(r, k + 1, d + 1) + exponent, sign, false,
                      w);
}

/// ESw.d (e = 0) or ESw.dEe of x; the scale factor of `modes` does not apply.
inline std::string field_es(int w, int d, int e, double x, const Decimal& exact, Tie tie,
                            FieldNotes* notes = nullptr, Modes modes = {}) {
  using namespace layout_detail;
  if (!std::isfinite(x)) return f_special(w, x, modes);
  const bool zero = exact.digits.empty();
  const Decimal r = zero ? Decimal{} : round_sig(exact, d + 1, tie, notes);
  const std::string exponent = exponent_part(zero ? 0 : r.exponent - 1, e, 'E');
  if (exponent.empty()) return stars(w);
  return signed_field(digit_run(r, 1, 1) + "." + digit_run(r, 2, d + 1) + exponent,
                      sign_text(!zero && std::signbit(x), modes), false, w);
}

/// ENw.d (e = 0) or ENw.dEe of x; the scale factor of `modes` does not apply.
inline std::string field_en(int w, int d, int e, double x, const Decimal& exact, Tie tie,
                            FieldNotes* notes = nullptr, Modes modes = {}) {
  using namespace layout_detail;
  if (!std::isfinite(x)) return f_special(w, x, modes);
  const bool zero = exact.digits.empty();
  int power = 0;
  Decimal y;
  if (!zero) {
    // X = 3 floor((S - 1) / 3) puts y = |x| / 10^X in [1, 1000); y to d decimals, and
    // when that reaches 1000, X + 3 and y again from |x|.
    const int s = exact.exponent;
    power = 3 * ((s - 1 >= 0) ? (s - 1) / 3 : -((3 - s) / 3));
    y = round_frac(times_power_of_ten(exact, -power), d, tie, notes);
    if (y.exponent == 4) {
      power += 3;
      y = round_frac(times_power_of_ten(exact, -power), d, tie, nullptr);
    }
  }
  const int int_digits = zero ? 1 : y.exponent;
  const std::string exponent = exponent_part(power, e, 'E');
  if (exponent.empty()) return stars(w);
  return signed_field(
      digit_run(y, 1, int_digits) + "." + digit_run(y, int_digits + 1, int_digits + d) + exponent,
      sign_text(!zero && std::signbit(x), modes), false, w);
}

/// Gw.d (e = 0) or Gw.dEe of a real x in the plain layout (scale factor k other than 1,
/// -d < k < d + 2, d >= 1).
inline std::string field_g(int w, int d, double x, const Decimal& exact, Tie tie,
                           FieldNotes* notes = nullptr, Modes modes = {}, int e = 0) {
  using namespace layout_detail;
  const int n = e > 0 ? e + 2 : 4; // the blanks after the fixed form
  if (std::isnan(x)) return w - n < 3 ? stars(w) : right_justified("NaN", w);
  if (std::isinf(x)) {
    const std::string s = sign_text(x < 0, modes);
    return left_justified(" " + s + (w >= 9 + static_cast<int>(s.size()) ? "Infinity" : "Inf"), w);
  }
  // The fixed form F(w-n).(d-j) without scale factor, and n blanks; asterisks over the
  // whole width when it does not fit.
  const auto fixed_form = [&](int decimals, const Decimal& digits, FieldNotes* fixed_notes) {
    if (w - n < 1) return stars(w);
    const std::string f =
        field_f(w - n, decimals, x, digits, tie, fixed_notes, Modes{0, modes.plus});
    return f.find('*') != std::string::npos ? stars(w) : f + blanks(n);
  };
  if (exact.digits.empty()) return fixed_form(d - 1, exact, nullptr);
  // The choice of form is made on the value rounded to P significant digits.
  const int s0 = exact.exponent;
  const int p = std::min(w, std::max(17, d + 2) + s0);
  bool exponent_form = true;
  int j = 0;
  if (p > d) {
    const Decimal r = round_sig(exact, p, tie, notes);
    const int s = r.exponent;
    bool nines = true;
    for (int i = 1; i <= d; ++i) nines = nines && digit_at(r, i) == '9';
    if (s < -1 || s >= d + 1) {
      exponent_form = true;
    } else if (nines && digit_at(r, d + 1) >= '5') {
      exponent_form = s >= d;
      j = s + 1;
    } else {
      exponent_form = s == -1;
      j = s;
    }
  }
  if (!exponent_form) {
    note_fixed(notes);
    return fixed_form(d - j, exact, notes);
  }
  // Exponent form: Ew.d under the scale factor, rounded afresh from the exact value.
  return field_e(w, d, e, x, exact, tie, notes, modes);
}

/// Gw.d (e = 0) or Gw.dEe of a real x under scale factor 1 (d >= 1): the value rounded to
/// d digits (short) and to d + 1 (long); fixed form from the short rounding when the long
/// one is at least 0.1 and the short one below 10^d, else 1PEw.d of the long rounding.
inline std::string field_g_scale1(int w, int d, double x, const Decimal& exact, Tie tie,
                                  FieldNotes* notes = nullptr, Modes modes = {}, int e = 0) {
  using namespace layout_detail;
  const int n = e > 0 ? e + 2 : 4;
  if (std::isnan(x)) return left_justified(std::signbit(x) ? "-NaN" : "NaN", w);
  if (std::isinf(x)) return left_justified(sign_text(x < 0, modes) + "Inf", w);
  const std::string sign = sign_text(std::signbit(x) && !exact.digits.empty(), modes);
  if (exact.digits.empty()) {
    const std::string text = sign + "0." + zeros(d - 1);
    if (static_cast<int>(text.size()) > w - n) return stars(w);
    return right_justified(text, w - n) + blanks(n);
  }
  const Decimal short_form = round_significant(exact, d, tie);
  const Decimal long_form = round_significant(exact, d + 1, tie);
  if (long_form.exponent >= 0 && short_form.exponent <= d) {
    if (notes != nullptr && halfway_significant(exact, d)) notes->tie = true;
    note_fixed(notes);
    const int u = short_form.exponent;
    const std::string text = sign + (u == 0 ? std::string("0") : digit_run(short_form, 1, u)) +
                             "." + digit_run(short_form, u + 1, d);
    if (static_cast<int>(text.size()) > w - n) return stars(w);
    return right_justified(text, w - n) + blanks(n);
  }
  if (notes != nullptr && halfway_significant(exact, d + 1)) notes->tie = true;
  const std::string exponent = exponent_part(long_form.exponent - 1, e, 'E');
  if (exponent.empty()) return stars(w);
  return right_justified(
      sign + digit_run(long_form, 1, 1) + "." + digit_run(long_form, 2, d + 1) + exponent, w);
}

/// Iw (m < 0) or Iw.m of v, with a plus sign under `plus`.
inline std::string field_i(int w, int m, bool plus, std::int64_t v) {
  using namespace layout_detail;
  if (m == 0 && v == 0) return blanks(w);
  const std::uint64_t magnitude =
      v < 0 ? 0 - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v);
  std::string digits = std::to_string(magnitude);
  if (m > static_cast<int>(digits.size()))
    digits = zeros(m - static_cast<int>(digits.size())) + digits;
  return right_justified(sign_text(v < 0, Modes{0, plus}) + digits, w);
}

/// Lw of v.
inline std::string field_l(int w, bool v) { return layout_detail::blanks(w - 1) + (v ? "T" : "F"); }

/// The 24-column free-format field of an 8-byte real; halfway values go to even.
inline std::string field_real24(double x, const Decimal& exact, FieldNotes* notes = nullptr) {
  using namespace layout_detail;
  if (std::isnan(x)) return " NaN" + blanks(20);
  if (std::isinf(x)) return x < 0 ? " -Infinity" + blanks(14) : " Infinity" + blanks(15);
  if (x == 0) return "  0.000000000000000E+000";
  const bool negative = std::signbit(x);
  const Decimal m = round_sig(exact, 15, Tie::to_even, notes);
  const int k = m.exponent; // digits before the point; 0 <= k <= 15 means 0.1 <= m < 10^15
  if (k >= 0 && k <= 15) {
    note_fixed(notes);
    std::string text =
        (k == 0 ? std::string("0") : digit_run(m, 1, k)) + "." + digit_run(m, k + 1, 15);
    if (negative) text = "-" + text;
    return right_justified(text, 19) + blanks(5);
  }
  const Decimal r = round_sig(exact, 16, Tie::to_even, notes);
  const int e = r.exponent - 1; // x = d1.d2...d16 x 10^e
  const int magnitude = e < 0 ? -e : e;
  std::string text = digit_run(r, 1, 1) + "." + digit_run(r, 2, 16) + "E" + (e < 0 ? "-" : "+");
  text.push_back(static_cast<char>('0' + magnitude / 100));
  text.push_back(static_cast<char>('0' + magnitude / 10 % 10));
  text.push_back(static_cast<char>('0' + magnitude % 10));
  if (negative) text = "-" + text;
  return right_justified(text, 24);
}

} // namespace recio::oracle
