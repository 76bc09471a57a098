// Fields of fixed width: integers, logicals and every real descriptor of the format notation.
#pragma once

#include "core/decimal_out.h"
#include "core/float_fields.h"

#include <cstdint>

namespace recio {

// Every layout writes exactly w bytes to `out` (nothing when w <= 0) and allocates
// nothing; no buffer on the stack grows with w. A value that does not fit is written
// as w asterisks; that is not an error. Digits come from the exact binary value (a
// 4-byte real is widened exactly first), rounded once to the digits shown, halfway
// values by the TieRule.
//
// The notation's own choices hold: zero under Ew.d with a scale factor k > 1 keeps the
// layout of every other value ("00.000E+00" under 2PE12.4); zero, and a value that
// rounds to zero under F, has no minus sign in any real kind (a plus sign under SP);
// not-a-number never takes a plus sign; a scale factor out of range and G with d = 0 are
// errors of the descriptor, not asterisks. Where the notation is silent this layer
// chooses:
// - G with d = 0 on a real reports zero_digits_for_real before it looks at the scale
//   factor (with d = 0 the plain layout's range -d < k < d + 2 holds only k = 1 anyway).
// - Dw.d takes no Ee; a RealField of form d with e > 0 is laid out as Ew.dEe, with the
//   letter "E" that every exponent part with Ee has.
// - Iw.m with m > w (which the format parser refuses) is w asterisks, as any integer
//   field that needs more than w columns.
// - The layouts take w >= 1, d >= 0 and e >= 0; w <= 0 writes nothing.

/// Sign control in force: S and SS write no plus sign, SP writes one before every value
/// that is not negative.
enum class SignControl : std::uint8_t { no_plus, plus };

/// The real descriptors.
enum class RealForm : std::uint8_t { f, e, d, es, en, g };

/// A real descriptor with the statement's modes in force. e == 0: no Ee part.
/// w >= 1, 0 <= d and e >= 0, as the format parser guarantees.
struct RealField {
  RealForm form;
  int w;
  int d;
  int e;
  int scale;
  SignControl sign;
};

/// Why a real item cannot be laid out under its descriptor at all (independent of the value).
enum class FieldError : std::uint8_t { none, scale_factor_out_of_range, zero_digits_for_real };

/// The error a real item under `f` gives whatever its value: Ew.d and Dw.d need
/// -d < k < d + 2 for the scale factor k, as does G in its plain layout (k other than 1);
/// G with d = 0 takes no real. F, ES and EN take every real.
FieldError real_field_error(const RealField& f) noexcept;

/// The field of x under `f`: writes exactly f.w bytes at `out`, or nothing and returns
/// the error of real_field_error.
///
/// - Fw.d: |x| x 10^k rounded to d decimals. Ew.d, Dw.d: d significant digits after
///   the point with -k zeros in front of them (k <= 0), or d + 1 digits with k of them
///   before the point (k > 0). ESw.d: one digit before the point; ENw.d: one to three,
///   the exponent a multiple of 3. The exponent part is "E" (or "D") and two digits, a
///   sign and three digits beyond 99, asterisks beyond 999; with Ee, "E" and exactly e.
/// - Gw.d under scale factor 1: the scale-one layout (layout_g_scale1); under any other
///   factor the plain layout (layout_g) with its exponent form under that factor. With
///   Ee the fixed form is followed by e + 2 blanks instead of 4.
/// - NaN and infinities as the descriptor's kind writes them (F, E, D, ES, EN as F).
FieldError layout_real(char* out, const RealField& f, double x, TieRule tie) noexcept;

/// Iw.m (m < 0: no .m, as Iw.1) and Gw on integer items, any value of up to 8 bytes: the
/// digits of |v| with zeros in front up to m digits, a minus sign or (SP) a plus sign,
/// right-justified; Iw.0 of zero is w blanks; asterisks when more than w columns are needed.
void layout_integer(char* out, int w, int m, SignControl sign, std::int64_t v) noexcept;

/// Lw and Gw on logical items: w - 1 blanks and "T" or "F".
void layout_logical(char* out, int w, bool v) noexcept;

/// Fw.d: the value rounded to d decimals, right-justified. NaN is "NaN" and an infinity
/// "Infinity" or, in a narrower field, "Inf" (with "-" when negative), right-justified.
/// A "0" stands before the point when the integer part is zero and a column is free
/// for it (a minus sign has the first claim on a single free column). A result that
/// rounds to zero is written as positive zero.
void layout_f(char* out, int w, int d, double x, TieRule tie) noexcept;

/// Gw.d without scale factor: zero as F(w-4).(d-1) and 4 blanks; NaN right-justified;
/// an infinity as a blank, an optional "-" and "Infinity", left-aligned (" Inf" in a
/// field narrower than that, asterisks when even that does not fit). Other values take
/// the fixed form F(w-4).(d-k) and 4 blanks or the exponent form 0.D1...Dd with "E+dd"
/// (or a sign and three digits without "E" beyond two exponent digits), chosen on the
/// value rounded to P = min(w, max(17, d+2) + S0) significant digits. The choice and
/// the digits written come from one exact cut of the value's digits. d < 1 gives
/// asterisks.
void layout_g(char* out, int w, int d, double x, TieRule tie) noexcept;

/// Gw.d under scale factor 1: zero as "0." and d-1 zeros in w-4 columns and 4 blanks;
/// "Inf", "NaN" with "-" when the sign bit is set, at the left and followed by blanks;
/// values from 0.1 up to below 10^d in fixed form with d significant digits in w-4
/// columns and 4 blanks; all others as D1.D2...D(d+1)E+dd right-justified in w (three
/// exponent digits are written without "E"). d < 1 gives asterisks.
void layout_g_scale1_general(char* out, int w, int d, double x, TieRule tie) noexcept;

/// layout_g_scale1_general, with the console set's row field G14.7 taken by its dedicated
/// writer for every value it accepts (all but zero, NaN, infinities and the extreme
/// magnitudes); the bytes are the same either way.
inline void layout_g_scale1(char* out, int w, int d, double x, TieRule tie) noexcept {
  if (w == 14 && d == 7 && layout_g14_7_scale1(out, x, tie)) return;
  layout_g_scale1_general(out, w, d, x, tie);
}

/// Width of the free-format field of an 8-byte real.
inline constexpr int real24_width = 24;

/// The free-format field of an 8-byte real, real24_width bytes: 15 significant digits
/// in fixed form right-justified in 19 columns and 5 blanks for magnitudes that round
/// into [0.1, 10^15), otherwise d1.d2...d16E+eee right-justified; halfway values to
/// even. Zero is "  0.000000000000000E+000", NaN " NaN" and infinities " Infinity" and
/// " -Infinity", each padded with blanks.
void layout_real24(char* out, double x) noexcept;

} // namespace recio
