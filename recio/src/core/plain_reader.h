// The 8-byte plain reader: plain numbers of few digits and small exponents, a word of text at a time.
#pragma once

#include "core/number_scan.h"

#include <bit>
#include <cstdint>

namespace recio::scan {

// The plain numbers that make up nearly every value of the array files and listings
// ("-6.335995", "9.214D2", "1.84+3", ".5", "258.") are converted without the grammar's
// machinery: the kept significant digits are gathered into an integer w and the value
// is w x 10^k, computed with one floating-point operation whose error is known. Anything
// else (a word, a fault, more digits, a larger exponent, a result too close to a
// rounding boundary to decide) is declined and left to the grammar, which decides every
// token, so this reader never changes a result, only how soon it is known.

/// The ends of a token already cut: only the end of the text ends it.
inline constexpr TokenEnds cut_token{};
/// The ends for a caller that tells the token's end itself: a number ends anywhere.
inline constexpr TokenEnds any_end = [] {
  TokenEnds t{};
  t.fill(true);
  return t;
}();

/// The plain reader of 8-byte reals over text not yet cut: where the number at `first`
/// ends, when it ends at `last` or at a character of `ends`, with `out` set to what the
/// exact conversion gives for it; or nullptr (out left alone) for anything else. Nothing
/// is refused here.
const char* plain_real8(const char* first, const char* last, const TokenEnds& ends,
                        double& out) noexcept;

/// The same for 4-byte reals, of which the first 10 significant digits count.
const char* plain_real4(const char* first, const char* last, const TokenEnds& ends,
                        float& out) noexcept;

/// Whether a number that stops at `stop` is the whole token.
inline bool ends_token(const char* stop, const char* last, const TokenEnds& ends) {
  return stop == last || ends[static_cast<unsigned char>(*stop)];
}

/// Whether the double d lies within 8 units of its last place of a point halfway between
/// two floats: the doubles whose last 29 bits are 1 and 28 zeros. A d off the exact value
/// by less than that many units rounds to the float the exact conversion gives when this
/// is false.
[[gnu::always_inline]] inline bool near_halfway(double d) {
  constexpr std::uint64_t low_bits = (std::uint64_t{1} << 29) - 1;
  constexpr std::uint64_t halfway = std::uint64_t{1} << 28;
  constexpr std::uint64_t margin = 8;
  const std::uint64_t bits = std::bit_cast<std::uint64_t>(d) & low_bits;
  return bits - (halfway - margin) <= 2 * margin;
}

/// Whether d, the double product w x 10^scale of a plain number, rounds to the float the
/// exact conversion gives. Near a point halfway between two floats, d decides only when it
/// is the exact value: a whole product below 2^53, whose rounding to a float takes the
/// even neighbour of a tie, as the exact conversion does.
[[gnu::always_inline]] inline bool decides_float(double d, int scale) {
  if (near_halfway(d)) [[unlikely]]
    return scale >= 0 && d < 0x1p53;
  return true;
}

} // namespace recio::scan
