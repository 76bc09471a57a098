// Real fields by descriptor: the dispatch, the fixed form Fw.d under a scale factor, the 24-column field.
#include "core/field_layout.h"

#include "core/digit_cut.h"
#include "core/field_parts.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace recio {
namespace {

using fields::fill;
using fields::left_aligned;
using fields::right_aligned;

// Fw.d under scale factor k and sign control `sign`: |x| x 10^k rounded to d decimals,
// which are the digits of |x| rounded to d + k decimals with their exponent moved by k.
void f_field(char* out, int w, int d, int k, SignControl sign, double x, TieRule tie) noexcept {
  if (std::isnan(x)) {
    right_aligned(out, w, "NaN");
    return;
  }
  if (std::isinf(x)) {
    fields::infinity_field(out, w, fields::sign_of(std::signbit(x), sign));
    return;
  }
  const DecimalDigits r = round_to_places(x, d + k, tie);
  const bool zero = r.is_zero();
  fields::put_fixed(out, w, d, zero ? 0 : r.exponent + k,
                    fields::sign_of(!zero && std::signbit(x), sign), r);
}

// Whether -d < k < d + 2: the scale factors under which Ew.d keeps a digit on each side.
bool scale_in_range(int k, int d) noexcept { return -static_cast<long long>(d) < k && k < d + 2LL; }

} // namespace

void layout_f(char* out, int w, int d, double x, TieRule tie) noexcept {
  if (w <= 0) return;
  if (std::isnan(x)) {
    right_aligned(out, w, "NaN");
    return;
  }
  if (std::isinf(x)) {
    fields::infinity_field(out, w, std::signbit(x) ? '-' : '\0');
    return;
  }
  d = std::max(d, 0);
  const DecimalDigits r = round_fractional(x, d, tie);
  const bool negative = std::signbit(x) && !r.is_zero();
  fields::put_fixed(out, w, d, r.is_zero() ? 0 : r.exponent, negative ? '-' : '\0', r);
}

FieldError real_field_error(const RealField& f) noexcept {
  switch (f.form) {
  case RealForm::e:
  case RealForm::d:
    return scale_in_range(f.scale, f.d) ? FieldError::none : FieldError::scale_factor_out_of_range;
  case RealForm::g:
    if (f.d == 0) return FieldError::zero_digits_for_real;
    if (f.scale != 1 && !scale_in_range(f.scale, f.d)) return FieldError::scale_factor_out_of_range;
    return FieldError::none;
  case RealForm::f:
  case RealForm::es:
  case RealForm::en: return FieldError::none;
  }
  return FieldError::none;
}

FieldError layout_real(char* out, const RealField& f, double x, TieRule tie) noexcept {
  const FieldError error = real_field_error(f);
  if (error != FieldError::none || f.w <= 0) return error;
  // The statement's start modes (no scale factor, S) take the tools' own entry points.
  const bool plain = f.sign == SignControl::no_plus && f.e == 0;
  switch (f.form) {
  case RealForm::f:
    if (f.sign == SignControl::no_plus && f.scale == 0) {
      layout_f(out, f.w, f.d, x, tie);
    } else {
      f_field(out, f.w, f.d, f.scale, f.sign, x, tie);
    }
    break;
  case RealForm::e:
  case RealForm::d:
  case RealForm::es:
  case RealForm::en: fields::exponent_field(out, f, x, tie); break;
  case RealForm::g:
    if (f.scale == 1) {
      if (plain) {
        layout_g_scale1(out, f.w, f.d, x, tie);
      } else {
        fields::g_scale_one(out, f, x, tie);
      }
    } else {
      fields::g_plain(out, f, x, tie);
    }
    break;
  }
  return FieldError::none;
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
