// Slow reference fields: Fw.d, Gw.d, Gw.d under scale factor 1 and the 24-column free-format field.
//
// Each field is laid out here from the exact decimal expansion of the value
// (exact_decimal.h) and the layout rules of its edit descriptor, written out without
// the library's code, so that the fuzz target, the exhaustive sweep and the tests can
// compare the library's fields with it. A field that does not fit is asterisks.
// Infinities in a Gw.d field narrower than the word " -Infinity" are not covered.
#pragma once

#include "exact_decimal.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>

namespace recio::oracle {

/// What building one field met, for the statistics of a sweep.
struct FieldNotes {
  bool tie = false;   ///< an exact halfway case in one of its roundings
  bool fixed = false; ///< a G or free-format field in its fixed form
  /// Gw.d under scale factor 1: a carry raised the decimal exponent and moved the value
  /// to a form whose rounding did not carry, a case the layout rules leave open.
  bool open_case = false;
};

/// The exact expansion of a finite x; zero for NaN and infinities (whose fields do not
/// look at it).
inline Decimal exact_of(double x) { return std::isfinite(x) ? exact_decimal(x) : Decimal{}; }

namespace layout_detail {

inline std::string stars(int w) { return std::string(static_cast<std::size_t>(w), '*'); }

inline std::string blanks(int n) {
  return std::string(static_cast<std::size_t>(std::max(n, 0)), ' ');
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

/// "E", a sign and two digits; beyond 99 the sign and three digits without "E".
inline std::string exponent_part(int e) {
  const int magnitude = e < 0 ? -e : e;
  std::string s;
  if (magnitude <= 99) s.push_back('E');
  s.push_back(e < 0 ? '-' : '+');
  if (magnitude > 99) s.push_back(static_cast<char>('0' + magnitude / 100 % 10));
  s.push_back(static_cast<char>('0' + magnitude / 10 % 10));
  s.push_back(static_cast<char>('0' + magnitude % 10));
  return s;
}

/// `text` (digits and a point, or a point and what follows it) with a minus sign when
/// `negative`, right-justified in w columns; asterisks when the two do not fit. With
/// `zero_before_point` a "0" goes before the point when a column is left for it.
inline std::string signed_field(std::string text, bool negative, bool zero_before_point, int w) {
  const int needed = static_cast<int>(text.size()) + (negative ? 1 : 0);
  if (needed > w) return stars(w);
  if (zero_before_point && w - needed >= 1) text = "0" + text;
  if (negative) text = "-" + text;
  return right_justified(text, w);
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

} // namespace layout_detail

/// Fw.d of x, whose exact expansion is `exact` (see exact_of).
inline std::string field_f(int w, int d, double x, const Decimal& exact, Tie tie,
                           FieldNotes* notes = nullptr) {
  using namespace layout_detail;
  if (std::isnan(x)) return w < 3 ? stars(w) : right_justified("NaN", w);
  if (std::isinf(x)) {
    const bool minus = x < 0;
    const int s = minus ? 1 : 0;
    std::string text;
    if (w >= 8 + s) {
      text = "Infinity";
    } else if (w >= 3 + s) {
      text = "Inf";
    } else {
      return stars(w);
    }
    return right_justified(minus ? "-" + text : text, w);
  }
  const Decimal r = round_frac(exact, d, tie, notes);
  const bool zero = r.digits.empty();
  const bool negative = !zero && std::signbit(x);
  const int exponent = zero ? 0 : r.exponent;
  const int int_digits = std::max(exponent, 0);
  // Decimal j (place value 10^-j) is digit D(exponent + j); leading zeros come out of
  // digit_at for positions below 1.
  return signed_field(digit_run(r, 1, int_digits) + "." + digit_run(r, exponent + 1, exponent + d),
                      negative, int_digits == 0, w);
}

/// Gw.d of x without scale factor.
inline std::string field_g(int w, int d, double x, const Decimal& exact, Tie tie,
                           FieldNotes* notes = nullptr) {
  using namespace layout_detail;
  if (std::isnan(x)) return w - 4 < 3 ? stars(w) : right_justified("NaN", w);
  if (std::isinf(x)) return left_justified(x < 0 ? " -Infinity" : " Infinity", w);
  if (x == 0) return field_f(w - 4, d - 1, 0.0, Decimal{}, tie) + "    ";
  const bool negative = std::signbit(x);
  // The choice of form is made on the value rounded to P significant digits.
  const int s0 = exact.exponent;
  const int p = std::min(w, std::max(17, d + 2) + s0);
  bool exponent_form = true;
  int k = 0;
  if (p >= 1) {
    const Decimal r = round_sig(exact, p, tie, notes);
    const int s = r.exponent;
    bool nines = true;
    for (int i = 1; i <= d; ++i) nines = nines && digit_at(r, i) == '9';
    if (s < -1 || s >= d + 1) {
      exponent_form = true;
    } else if (nines && digit_at(r, d + 1) >= '5') {
      exponent_form = s >= d;
      k = s + 1;
    } else {
      exponent_form = s == -1;
      k = s;
    }
  }
  if (!exponent_form) {
    note_fixed(notes);
    return field_f(w - 4, d - k, x, exact, tie, notes) + "    ";
  }
  // Exponent form: d significant digits rounded afresh from the exact value.
  const Decimal r = round_sig(exact, d, tie, notes);
  return signed_field("." + digit_run(r, 1, d) + exponent_part(r.exponent), negative, true, w);
}

/// Gw.d of x under scale factor 1.
inline std::string field_g_scale1(int w, int d, double x, const Decimal& exact, Tie tie,
                                  FieldNotes* notes = nullptr) {
  using namespace layout_detail;
  if (std::isnan(x) || std::isinf(x)) {
    const std::string word = std::isnan(x) ? "NaN" : "Inf";
    return left_justified(std::signbit(x) ? "-" + word : word, w);
  }
  if (x == 0)
    return right_justified("0." + std::string(static_cast<std::size_t>(d - 1), '0'), w - 4) +
           "    ";
  const bool negative = std::signbit(x);
  int u = exact.exponent; // 10^(u-1) <= |x| < 10^u
  for (;;) {
    const bool fixed = u >= 0 && u <= d;
    const Decimal r = round_sig(exact, fixed ? d : d + 1, tie, notes);
    if (r.exponent > u) { // carry into a new leading digit: choose again
      u = r.exponent;
      continue;
    }
    if (r.exponent != u && notes != nullptr) notes->open_case = true;
    if (fixed) {
      note_fixed(notes);
      std::string text =
          (u == 0 ? std::string("0") : digit_run(r, 1, u)) + "." + digit_run(r, u + 1, d);
      if (negative) text = "-" + text;
      if (static_cast<int>(text.size()) > w - 4) return stars(w);
      return right_justified(text, w - 4) + "    ";
    }
    std::string text = digit_run(r, 1, 1) + "." + digit_run(r, 2, d + 1) + exponent_part(u - 1);
    if (negative) text = "-" + text;
    return right_justified(text, w);
  }
}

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
