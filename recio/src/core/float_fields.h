// A dedicated writer for the 1PG14.7 field of the console set's rows: exact integer digits, one scaling a value.
#pragma once

#include "core/decimal_out.h"

#include <cstddef>
#include <span>
#include <string_view>

namespace recio {

/// The 14-column field of Gw.d with w = 14, d = 7 under scale factor 1, for a finite
/// nonzero x with 10^-19 <= |x| < 10^8 that is a normal double, and for a 4-byte real
/// from 2^-66 up to below 2^73: fixed form "  1234.567    " for 0.1 <= |x| < 10^7
/// after rounding to 7 digits, exponent form " 1.2345678E-02" otherwise, exactly as
/// layout_g_scale1 writes them, halfway values by `tie`. Returns false and writes
/// nothing for any other x; the caller then takes the general layout.
bool layout_g14_7_scale1(char* out, double x, TieRule tie) noexcept;

/// Columns of one field of the records below: a blank and the 14 of 1PG14.7.
inline constexpr std::size_t g14_7_slot = 15;

/// The records "(n(1X,1PG14.7))" makes of the 4-byte reals `reals`, n = `per_record`
/// (>= 1): each of `per_record` values but the last, which holds what is left, each
/// followed by `line_end`; halfway values by `tie`. Writes them from `out` on and returns
/// the end; may write one byte beyond it, which then holds no particular content. No
/// record at all for no reals.
char* layout_g14_7_records(char* out, std::span<const float> reals, std::size_t per_record,
                           std::string_view line_end, TieRule tie) noexcept;

} // namespace recio
