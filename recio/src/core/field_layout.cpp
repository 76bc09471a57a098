// Real-number fields of fixed width: places rounded digits, signs, points and exponents.
#include "core/field_layout.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

namespace recio {
namespace {

void fill(char* out, long long n, char c) noexcept {
  if (n > 0) std::memset(out, c, static_cast<std::size_t>(n));
}

// `text` followed by blanks, or asterisks when it is longer than the field.
void left_aligned(char* out, int w, const char* text) noexcept {
  const int n = static_cast<int>(std::strlen(text));
  if (n > w) {
    fill(out, w, '*');
    return;
  }
  std::memcpy(out, text, static_cast<std::size_t>(n));
  fill(out + n, w - n, ' ');
}

// Blanks followed by `text`, or asterisks when it is longer than the field.
void right_aligned(char* out, int w, const char* text) noexcept {
  const int n = static_cast<int>(std::strlen(text));
  if (n > w) {
    fill(out, w, '*');
    return;
  }
  fill(out, w - n, ' ');
  std::memcpy(out + w - n, text, static_cast<std::size_t>(n));
}

// The exponent part of an exponent form: "E", a sign and two digits, or, beyond two
// digits, the sign and three digits without the "E". Always 4 columns.
void put_exponent(char*& p, int e) noexcept {
  const int magnitude = e < 0 ? -e : e;
  if (magnitude <= 99) *p++ = 'E';
  *p++ = e < 0 ? '-' : '+';
  if (magnitude > 99) *p++ = static_cast<char>('0' + magnitude / 100);
  *p++ = static_cast<char>('0' + magnitude / 10 % 10);
  *p++ = static_cast<char>('0' + magnitude % 10);
}

// Fw.d of a finite x. Returns false when the value does not fit and the field holds
// w asterisks.
bool fixed_field(char* out, int w, int d, double x, TieRule tie) noexcept {
  const DecimalDigits r = round_fractional(x, d, tie);
  const bool negative = std::signbit(x) && !r.is_zero();
  const int s = r.is_zero() ? 0 : r.exponent;
  const int int_digits = std::max(s, 0);
  const long long needed = int_digits + 1LL + d + (negative ? 1 : 0);
  if (needed > w) {
    fill(out, w, '*');
    return false;
  }
  // With no integer digits a "0" goes before the point when a column is left over
  // after the sign: a single free column goes to the minus sign of a negative value.
  const bool leading_zero = int_digits == 0 && w - needed >= 1;
  const long long start = w - needed - (leading_zero ? 1 : 0);
  fill(out, start, ' ');
  char* p = out + start;
  if (negative) *p++ = '-';
  if (leading_zero) *p++ = '0';
  for (int i = 1; i <= int_digits; ++i) *p++ = r.at(i);
  *p++ = '.';
  // Decimal j has the place value 10^-j, which is digit D(s + j).
  for (int j = 1; j <= d; ++j) *p++ = r.at(s + j);
  return true;
}

void f_infinity(char* out, int w, bool negative) noexcept {
  const int sign = negative ? 1 : 0;
  if (w >= 8 + sign) {
    right_aligned(out, w, negative ? "-Infinity" : "Infinity");
  } else if (w >= 3 + sign) {
    right_aligned(out, w, negative ? "-Inf" : "Inf");
  } else {
    fill(out, w, '*');
  }
}

// The fixed form of G: F(w-4).d in the first w-4 columns and 4 blanks. A value that
// does not fit fills the whole field with asterisks.
void g_fixed(char* out, int w, int d, double x, TieRule tie) noexcept {
  if (w <= 4 || !fixed_field(out, w - 4, d, x, tie)) {
    fill(out, w, '*');
    return;
  }
  fill(out + w - 4, 4, ' ');
}

// The exponent form of G without scale factor: [-][0].D1...Dd and the exponent part.
void g_exponent(char* out, int w, int d, double x, TieRule tie) noexcept {
  const DecimalDigits r = round_significant(x, d, tie);
  const bool negative = std::signbit(x);
  const long long needed = d + 5LL + (negative ? 1 : 0);
  if (needed > w) {
    fill(out, w, '*');
    return;
  }
  const bool leading_zero = w - needed >= 1;
  const long long start = w - needed - (leading_zero ? 1 : 0);
  fill(out, start, ' ');
  char* p = out + start;
  if (negative) *p++ = '-';
  if (leading_zero) *p++ = '0';
  *p++ = '.';
  for (int i = 1; i <= d; ++i) *p++ = r.at(i);
  put_exponent(p, r.exponent);
}

// Digits D1...Dn all '9' and D(n+1) >= '5': the value rounds up to a power of ten at
// n digits.
bool rounds_to_power_of_ten(const DecimalDigits& r, int n) noexcept {
  for (int i = 1; i <= n; ++i) {
    if (r.at(i) != '9') return false;
  }
  return r.at(n + 1) >= '5';
}

// The fixed form of G under scale factor 1: u = S integer digits ("0" when u is 0), the
// point and d - u decimals of the d-digit rounding, right-justified in w - 4 columns,
// and 4 blanks.
template <typename Digits>
void scale1_fixed(char* out, int w, int d, bool negative, const Digits& short_form) noexcept {
  const int u = short_form.exponent;
  const long long needed = (negative ? 1 : 0) + std::max(u, 1) + 1LL + (d - u);
  if (needed > w - 4) {
    fill(out, w, '*');
    return;
  }
  const long long start = w - 4 - needed;
  fill(out, start, ' ');
  char* p = out + start;
  if (negative) *p++ = '-';
  if (u == 0) *p++ = '0';
  for (int i = 1; i <= u; ++i) *p++ = short_form.at(i);
  *p++ = '.';
  for (int i = u + 1; i <= d; ++i) *p++ = short_form.at(i);
  fill(p, 4, ' ');
}

// The exponent form of G under scale factor 1: D1, the point, D2...D(d+1) of the
// (d+1)-digit rounding and the exponent part of S - 1, right-justified in w columns.
template <typename Digits>
void scale1_exponent(char* out, int w, int d, bool negative, const Digits& long_form) noexcept {
  const long long needed = (negative ? 1 : 0) + d + 2LL + 4;
  if (needed > w) {
    fill(out, w, '*');
    return;
  }
  const long long start = w - needed;
  fill(out, start, ' ');
  char* p = out + start;
  if (negative) *p++ = '-';
  *p++ = long_form.at(1);
  *p++ = '.';
  for (int i = 2; i <= d + 1; ++i) *p++ = long_form.at(i);
  put_exponent(p, long_form.exponent - 1);
}

// A rounding held as an integer, read digit by digit as DecimalDigits is.
struct SmallDigits {
  char digit[max_cut_digits];
  int count;
  int exponent;

  explicit SmallDigits(const RoundedDigits& r) noexcept : count(r.count), exponent(r.exponent) {
    write_digits(digit, r.digits, r.count);
  }
  [[nodiscard]] char at(int i) const noexcept {
    return (i >= 1 && i <= count) ? digit[i - 1] : '0';
  }
};

} // namespace

void layout_f(char* out, int w, int d, double x, TieRule tie) noexcept {
  if (w <= 0) return;
  if (std::isnan(x)) {
    right_aligned(out, w, "NaN");
    return;
  }
  if (std::isinf(x)) {
    f_infinity(out, w, std::signbit(x));
    return;
  }
  fixed_field(out, w, std::max(d, 0), x, tie);
}

void layout_g(char* out, int w, int d, double x, TieRule tie) noexcept {
  if (w <= 0) return;
  if (std::isnan(x)) {
    if (w - 4 < 3) {
      fill(out, w, '*');
    } else {
      right_aligned(out, w, "NaN");
    }
    return;
  }
  if (std::isinf(x)) {
    const bool negative = std::signbit(x);
    const int sign = negative ? 1 : 0;
    if (w >= 9 + sign) {
      left_aligned(out, w, negative ? " -Infinity" : " Infinity");
    } else {
      left_aligned(out, w, negative ? " -Inf" : " Inf");
    }
    return;
  }
  if (d < 1) {
    fill(out, w, '*');
    return;
  }
  if (x == 0.0) {
    g_fixed(out, w, d - 1, 0.0, tie);
    return;
  }

  // The form is chosen on |x| rounded to P significant digits. A rounded exponent of
  // -2 or less means |x| < 0.01, which always takes the exponent form; otherwise S0 is
  // needed only when it could make P smaller than w.
  DecimalDigits r = round_significant(x, w, tie);
  if (r.exponent <= -2) {
    g_exponent(out, w, d, x, tie);
    return;
  }
  const int b = std::max(17, d + 2);
  if (r.exponent - 1 < w - b) {
    const int p = std::min(w, b + decimal_exponent(x));
    if (p < w) r = round_significant(x, p, tie);
  }

  const int s = r.exponent;
  int k = 0;
  if (s < -1 || s >= d + 1) {
    g_exponent(out, w, d, x, tie);
    return;
  }
  if (rounds_to_power_of_ten(r, d)) {
    if (s >= d) {
      g_exponent(out, w, d, x, tie);
      return;
    }
    k = s + 1;
  } else {
    if (s == -1) {
      g_exponent(out, w, d, x, tie);
      return;
    }
    k = s;
  }
  g_fixed(out, w, d - k, x, tie);
}

void layout_g_scale1_general(char* out, int w, int d, double x, TieRule tie) noexcept {
  if (w <= 0) return;
  const bool negative = std::signbit(x);
  if (std::isnan(x)) {
    left_aligned(out, w, negative ? "-NaN" : "NaN");
    return;
  }
  if (std::isinf(x)) {
    left_aligned(out, w, negative ? "-Inf" : "Inf");
    return;
  }
  if (d < 1) {
    fill(out, w, '*');
    return;
  }
  if (x == 0.0) {
    // "0." and d - 1 zeros, right-justified in w - 4 columns, no sign.
    if (w - 4 < d + 1) {
      fill(out, w, '*');
      return;
    }
    fill(out, w - 4 - (d + 1), ' ');
    char* p = out + (w - 4 - (d + 1));
    *p++ = '0';
    *p++ = '.';
    fill(p, d - 1, '0');
    fill(out + w - 4, 4, ' ');
    return;
  }

  // The fixed form covers 0.1 <= |x| < 10^d. The choice is made on the exponent u
  // after rounding: the fixed form rounds to d digits and the exponent form to d + 1,
  // and a carry into a new leading digit moves the value to the other form. Both
  // roundings settle it: fixed when the (d+1)-digit result is at least 0.1 and the
  // d-digit result is below 10^d. One exact cut to d + 1 digits yields both: the
  // d-digit cut is that one with its last digit dropped, exactly.
  if (CutDigits cut; d + 1 <= max_cut_digits && cut_significant(x, d + 1, cut)) {
    const RoundedDigits long_form = round_cut(cut, tie);
    const RoundedDigits short_form = round_cut(drop_last_digit(cut), tie);
    if (long_form.exponent >= 0 && short_form.exponent <= d) {
      scale1_fixed(out, w, d, negative, SmallDigits(short_form));
    } else {
      scale1_exponent(out, w, d, negative, SmallDigits(long_form));
    }
    return;
  }
  const DecimalDigits short_form = round_significant(x, d, tie);
  const DecimalDigits long_form = round_significant(x, d + 1, tie);
  if (long_form.exponent >= 0 && short_form.exponent <= d) {
    scale1_fixed(out, w, d, negative, short_form);
  } else {
    scale1_exponent(out, w, d, negative, long_form);
  }
}

void layout_real24(char* out, double x) noexcept {
  if (std::isnan(x)) {
    left_aligned(out, real24_width, " NaN");
    return;
  }
  if (std::isinf(x)) {
    left_aligned(out, real24_width, std::signbit(x) ? " -Infinity" : " Infinity");
    return;
  }
  if (x == 0.0) {
    std::memcpy(out, "  0.000000000000000E+000", real24_width);
    return;
  }
  const bool negative = std::signbit(x);
  constexpr int fixed_digits = 15;
  constexpr int fixed_columns = 19;
  const DecimalDigits r = round_significant(x, fixed_digits, TieRule::to_even);
  if (r.exponent >= 0 && r.exponent <= fixed_digits) {
    // 0.1 <= m < 10^15: k integer digits ("0" when there are none), the point and the
    // remaining 15 - k digits.
    const int k = r.exponent;
    const int needed = (negative ? 1 : 0) + std::max(k, 1) + 1 + (fixed_digits - k);
    const int start = fixed_columns - needed;
    fill(out, start, ' ');
    char* p = out + start;
    if (negative) *p++ = '-';
    if (k == 0) *p++ = '0';
    for (int i = 1; i <= k; ++i) *p++ = r.at(i);
    *p++ = '.';
    for (int i = k + 1; i <= fixed_digits; ++i) *p++ = r.at(i);
    fill(p, real24_width - fixed_columns, ' ');
    return;
  }

  // d1.d2...d16, "E", the sign of e and |e| in three digits.
  constexpr int exponent_digits = 16;
  const DecimalDigits e = round_significant(x, exponent_digits, TieRule::to_even);
  const int power = e.exponent - 1;
  const int needed = (negative ? 1 : 0) + exponent_digits + 1 + 5;
  const int start = real24_width - needed;
  fill(out, start, ' ');
  char* p = out + start;
  if (negative) *p++ = '-';
  *p++ = e.at(1);
  *p++ = '.';
  for (int i = 2; i <= exponent_digits; ++i) *p++ = e.at(i);
  *p++ = 'E';
  *p++ = power < 0 ? '-' : '+';
  const int magnitude = power < 0 ? -power : power;
  *p++ = static_cast<char>('0' + magnitude / 100);
  *p++ = static_cast<char>('0' + magnitude / 10 % 10);
  *p++ = static_cast<char>('0' + magnitude % 10);
}

} // namespace recio
