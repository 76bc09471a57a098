// The pieces every field is made of: padding, signs, the fixed form's digits, mantissas and exponent parts.
#pragma once

#include "core/exact_scaling.h"
#include "core/field_layout.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

// The templates below take the rounded digits as any type with at(i) (digit D_i from 1,
// '0' outside the digits held), `exponent` (S after any carry) and is_zero(): the core's
// DecimalDigits and the integer cut's SmallDigits.
namespace recio::fields {

inline void fill(char* out, long long n, char c) noexcept {
  if (n > 0) std::memset(out, c, static_cast<std::size_t>(n));
}

/// `text` followed by blanks, or asterisks when it is longer than the field.
inline void left_aligned(char* out, int w, const char* text) noexcept {
  const auto n = static_cast<long long>(std::strlen(text));
  if (n > w) {
    fill(out, w, '*');
    return;
  }
  std::memcpy(out, text, static_cast<std::size_t>(n));
  fill(out + n, w - n, ' ');
}

/// Blanks followed by `text`, or asterisks when it is longer than the field.
inline void right_aligned(char* out, int w, const char* text) noexcept {
  const auto n = static_cast<long long>(std::strlen(text));
  if (n > w) {
    fill(out, w, '*');
    return;
  }
  fill(out, w - n, ' ');
  std::memcpy(out + w - n, text, static_cast<std::size_t>(n));
}

/// The sign a field shows: '-' for a negative value, '+' for any other under SP, else
/// none ('\0').
inline char sign_of(bool negative, SignControl sign) noexcept {
  if (negative) return '-';
  return sign == SignControl::plus ? '+' : '\0';
}

/// An infinity as F writes it (and E, D, ES, EN): the sign and "Infinity" when they fit,
/// else the sign and "Inf", right-justified; asterisks when even that does not fit.
inline void infinity_field(char* out, int w, char sign) noexcept {
  char text[10] = {};
  char* p = text;
  if (sign != '\0') *p++ = sign;
  const int s = sign != '\0' ? 1 : 0;
  std::memcpy(p, w >= 8 + s ? "Infinity" : "Inf", w >= 8 + s ? 8 : 3);
  right_aligned(out, w, text);
}

/// The fixed form of a rounded value r whose leading digit has place 10^(s-1) (s = 0
/// for zero): the sign, the integer digits, ".", d decimals, right-justified in w, with a
/// "0" before the point when there are no integer digits and a column is left over after
/// everything else. Returns false, the field then w asterisks, when it needs more than w.
template <class Digits>
bool put_fixed(char* out, int w, int d, int s, char sign, const Digits& r) noexcept {
  const int int_digits = std::max(s, 0);
  const long long needed = int_digits + 1LL + d + (sign != '\0' ? 1 : 0);
  if (needed > w) {
    fill(out, w, '*');
    return false;
  }
  const bool leading_zero = int_digits == 0 && w - needed >= 1;
  const long long start = w - needed - (leading_zero ? 1 : 0);
  fill(out, start, ' ');
  char* p = out + start;
  if (sign != '\0') *p++ = sign;
  if (leading_zero) *p++ = '0';
  for (int i = 1; i <= int_digits; ++i) *p++ = r.at(i);
  *p++ = '.';
  // Decimal j has the place value 10^-j, which is digit D(s + j).
  for (int j = 1; j <= d; ++j) *p++ = r.at(s + j);
  return true;
}

/// Columns of an exponent part: 4 without Ee (e = 0), e + 2 with it.
inline int exponent_columns(int e) noexcept { return e > 0 ? e + 2 : 4; }

/// Whether the exponent X fits its part: |X| <= 999 without Ee, at most e digits with it.
inline bool exponent_fits(int x, int e) noexcept {
  const auto magnitude = static_cast<std::uint64_t>(x < 0 ? -static_cast<long long>(x) : x);
  if (e == 0) return magnitude <= 999;
  return e > pow10_u64_last || magnitude < power_of_ten(e);
}

/// Writes the exponent part of X at p (exponent_fits(x, e) holds) and returns its end:
/// without Ee `letter`, the sign and two digits, or beyond 99 the sign and three digits
/// without the letter; with Ee "E", the sign and |X| in exactly e digits.
inline char* put_exponent_part(char* p, int x, int e, char letter) noexcept {
  const auto magnitude = static_cast<std::uint64_t>(x < 0 ? -static_cast<long long>(x) : x);
  const char sign = x < 0 ? '-' : '+';
  if (e == 0) {
    if (magnitude <= 99) *p++ = letter;
    *p++ = sign;
    const int len = magnitude > 99 ? 3 : 2;
    write_digits(p, magnitude, len);
    return p + len;
  }
  *p++ = 'E';
  *p++ = sign;
  const int len = decimal_length(magnitude);
  fill(p, e - len, '0');
  p += e - len;
  write_digits(p, magnitude, len);
  return p + len;
}

/// The mantissa of an exponent form: `before` digits D1..., the point, `zeros` zeros
/// and the next `after` digits; with `optional_zero` a "0" before the point when a
/// column is left over after everything else.
struct Mantissa {
  int before;
  int zeros;
  int after;
  bool optional_zero;
};

/// An exponent form of rounded digits r with exponent X, right-justified in w; w
/// asterisks when X does not fit its part or the whole needs more than w columns.
template <class Digits> void put_exponent_form(char* out, int w, char sign, const Mantissa& m,
                                               const Digits& r, int x, int e,
                                               char letter) noexcept {
  const long long needed =
      (sign != '\0' ? 1 : 0) + m.before + 1LL + m.zeros + m.after + exponent_columns(e);
  if (needed > w || !exponent_fits(x, e)) {
    fill(out, w, '*');
    return;
  }
  const bool leading_zero = m.optional_zero && w - needed >= 1;
  const long long start = w - needed - (leading_zero ? 1 : 0);
  fill(out, start, ' ');
  char* p = out + start;
  if (sign != '\0') *p++ = sign;
  if (leading_zero) *p++ = '0';
  for (int i = 1; i <= m.before; ++i) *p++ = r.at(i);
  *p++ = '.';
  fill(p, m.zeros, '0');
  p += m.zeros;
  for (int i = m.before + 1; i <= m.before + m.after; ++i) *p++ = r.at(i);
  put_exponent_part(p, x, e, letter);
}

/// Significant digits Ew.d shows under scale factor k (-d < k < d + 2).
inline int e_digits(int d, int k) noexcept { return k <= 0 ? d + k : d + 1; }

/// Ew.d (Ee when e > 0) under scale factor k of the digits r of |x| rounded to
/// e_digits(d, k): "." with -k zeros and d + k digits after it (k <= 0, a "0" in front
/// when a column is left), or k digits, "." and d - k + 1 digits (k > 0); X = S - k, 0
/// for zero.
template <class Digits> void put_e(char* out, int w, int d, int e, int k, char letter, char sign,
                                   const Digits& r) noexcept {
  const int x = r.is_zero() ? 0 : r.exponent - k;
  if (k <= 0) {
    put_exponent_form(out, w, sign, {0, -k, d + k, true}, r, x, e, letter);
  } else {
    put_exponent_form(out, w, sign, {k, 0, d - k + 1, false}, r, x, e, letter);
  }
}

/// Ew.d, Dw.d, ESw.d and ENw.d of x (f.form one of them; real_field_error(f) is none).
void exponent_field(char* out, const RealField& f, double x, TieRule tie) noexcept;

/// Gw.d of x in the plain layout (scale factor f.scale other than 1) with the sign control
/// and Ee of `f`.
void g_plain(char* out, const RealField& f, double x, TieRule tie) noexcept;

/// Gw.d of x in the scale-one layout, with the sign control and Ee of `f`.
void g_scale_one(char* out, const RealField& f, double x, TieRule tie) noexcept;

} // namespace recio::fields
