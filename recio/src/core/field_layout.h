// Real-number fields of fixed width: F, G, G under scale factor 1, and the 24-column field.
#pragma once

#include "core/decimal_out.h"
#include "core/float_fields.h"

namespace recio {

// Every layout writes exactly w bytes to `out` (nothing when w <= 0) and allocates
// nothing. A value that does not fit is written as w asterisks; that is not an error.
// Digits come from the exact binary value (a 4-byte real is widened exactly first).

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
/// value rounded to P = min(w, max(17, d+2) + S0) significant digits. d < 1 gives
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
