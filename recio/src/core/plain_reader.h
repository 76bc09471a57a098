// The 8-byte plain reader: plain numbers of few digits and small exponents, a word of text at a time.
#pragma once

#include "core/number_chars.h"
#include "core/number_scan.h"
#include "core/powers.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <system_error>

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

// The word-at-a-time parts of the reader, used by it alone.
namespace plain {

struct PlainNumber {
  std::uint64_t digits = 0; // the kept significant digits as an integer
  int scale = 0;            // the value is digits x 10^scale
  bool negative = false;
  bool dropped_nonzero = false; // a nonzero digit beyond the kept ones
};

// The digits of a mantissa gathered so far.
struct DigitCount {
  int kept = 0;     // significant digits in w: leading zeros do not count
  int consumed = 0; // digits of the current run read, leading zeros included
  int dropped = 0;  // digits of the current run beyond the kept ones
};

// Reads the run of digits at p into w, keeping significant digits while fewer than
// Capacity are kept; a dropped nonzero digit sets `dropped_nonzero`. Returns the end of
// the run. While the text has eight characters left to read and the digits among them
// fit, the run is read eight characters at a time as one word; leading zeros, while no
// significant digit has come, are the zero bytes a word starts with. The rest of the
// run, if any, is read digit by digit.
template <int Capacity>
[[gnu::always_inline]] inline const char* take_digits(const char* p, const char* const end,
                                                      std::uint64_t& w, DigitCount& c,
                                                      bool& dropped_nonzero) {
  const char* const first = p;
  if constexpr (std::endian::native == std::endian::little) {
    while (end - p >= 8) {
      const std::uint64_t chunk = load8(p);
      const int n = leading_digits(chunk);
      const int zeros =
          c.kept != 0 ? 0 : std::min(n, std::countr_zero(chunk ^ 0x3030303030303030ULL) / 8);
      if (c.kept + n - zeros > Capacity) break;
      w = w * pow10_u64[n] + digits_value(chunk, n);
      c.kept += n - zeros;
      p += n;
      if (n < 8) {
        c.consumed = static_cast<int>(p - first);
        c.dropped = 0;
        return p;
      }
    }
  }
  int dropped = 0;
  for (; p != end && is_digit(*p); ++p) {
    if (c.kept == 0 && *p == '0') continue; // a leading zero
    if (c.kept < Capacity) {
      w = w * 10 + static_cast<std::uint64_t>(*p - '0');
      ++c.kept;
    } else {
      ++dropped;
      dropped_nonzero |= *p != '0';
    }
  }
  c.consumed = static_cast<int>(p - first);
  c.dropped = dropped;
  return p;
}

// Reads a plain number of at most Capacity kept digits (<= 19) from the start of
// [p, end): sign, digits with at most one point, then E/D/Q with an optional sign and
// digits, or a sign and digits. Returns where the number stops, which the caller checks
// for the end of the token, or nullptr when the text there is not a plain number.
template <int Capacity> [[gnu::always_inline]] inline const char* read_plain(const char* p,
                                                                             const char* const end,
                                                                             PlainNumber& out) {
  static_assert(Capacity >= 8 && Capacity <= 19, "one word of digits must fit");
  if (p == end) return nullptr;
  // The sign is taken without a branch: it is as often there as not.
  out.negative = *p == '-';
  p += (*p == '-') | (*p == '+');
  std::uint64_t w = 0;
  int scale = 0;
  bool dropped_nonzero = false;
  if (const int length = short_mantissa(p, end); length > 0) {
    // Digits and at most one point, no more than 8 characters: one word holds them all.
    const std::uint64_t chunk = load8(p);
    const std::uint64_t point = point_bytes(chunk) & low_bytes(length);
    std::uint64_t digits = chunk;
    int count = length;
    if (point != 0) {
      // Close the gap the point leaves: the bytes after it move down by one.
      const int at = std::countr_zero(point) / 8;
      const std::uint64_t below = low_bytes(at);
      digits = (chunk & below) | ((chunk >> 8) & ~below);
      --count;
      scale = -(length - 1 - at);
    }
    if (count == 0) return nullptr; // a lone point
    w = digits_value(digits, count);
    p += length;
  } else {
    DigitCount c;
    p = take_digits<Capacity>(p, end, w, c, dropped_nonzero);
    // Digits dropped before the point still count as places; after it, every digit
    // read but not dropped is one more decimal, leading zeros included.
    scale = c.dropped;
    bool any_digit = c.consumed != 0;
    if (p != end && *p == '.') {
      p = take_digits<Capacity>(p + 1, end, w, c, dropped_nonzero);
      scale -= c.consumed - c.dropped;
      any_digit |= c.consumed != 0;
    }
    if (!any_digit) return nullptr;
  }
  if (p != end && starts_exponent[static_cast<unsigned char>(*p)]) {
    // A sign needs digits after it, whether it follows a letter or stands alone.
    bool digit_needed = true;
    if (is_exponent_letter(*p)) {
      ++p;
      digit_needed = p != end && is_sign(*p);
    }
    bool exponent_negative = false;
    if (digit_needed) exponent_negative = *p++ == '-';
    const char* const digits = p;
    int exponent = 0;
    for (; p != end && is_digit(*p); ++p) {
      if (p - digits >= 4) return nullptr; // beyond any exponent this reader takes
      exponent = exponent * 10 + (*p - '0');
    }
    if (digit_needed && p == digits) return nullptr;
    scale += exponent_negative ? -exponent : exponent;
  }
  out.digits = w;
  out.scale = scale;
  out.dropped_nonzero = dropped_nonzero;
  return p;
}

} // namespace plain

/// The plain reader of 8-byte reals over text not yet cut: where the number at `first`
/// ends, when it ends at `last` or at a character of `ends`, with `out` set to what the
/// exact conversion gives for it; or nullptr (out left alone) for anything else. Nothing
/// is refused here.
//
// With w < 2^53 and |k| <= 22 both w and 10^|k| are exact doubles, so one
// multiplication or division rounds w x 10^k correctly to a double. Other plain numbers
// of at most 19 digits go as the short normalised token "we<k>" to the standard
// conversion, which rounds correctly too; a result beyond the doubles' range is left to
// the grammar, which tells overflow from underflow.
inline const char* plain_real8(const char* first, const char* last, const TokenEnds& ends,
                               double& out) noexcept {
  plain::PlainNumber n;
  const char* const stop = plain::read_plain<19>(first, last, n);
  if (stop == nullptr || n.dropped_nonzero || !ends_token(stop, last, ends)) return nullptr;
  double v = 0.0;
  if (n.digits != 0) {
    if (n.digits <= (std::uint64_t{1} << 53) && n.scale >= -pow10_double_last &&
        n.scale <= pow10_double_last) {
      const double w = static_cast<double>(static_cast<std::int64_t>(n.digits)); // < 2^63
      v = n.scale >= 0 ? w * pow10_double_of(n.scale) : w / pow10_double_of(-n.scale);
    } else {
      // At most 20 digits, "e" and a sign and 11 digits of exponent: 40 bytes are ample.
      char token[40];
      char* p = std::to_chars(token, token + 24, n.digits).ptr;
      if (p >= token + 24) return nullptr;
      *p++ = 'e';
      p = std::to_chars(p, token + sizeof token, n.scale).ptr;
      const auto r = std::from_chars(token, p, v, std::chars_format::scientific);
      if (r.ec != std::errc{} || std::isinf(v) || v == 0.0) return nullptr;
    }
  }
  out = n.negative ? -v : v;
  return stop;
}

/// The same for 4-byte reals, of which the first 10 significant digits count.
// A 4-byte result comes from a double approximation d of w x 10^k, rounded to a float.
// For k >= 0, d is w x 10^k correctly rounded; for k < 0 it is w times the double
// nearest 10^k, within two units of d's last place of the exact value. Rounding d to a
// float gives the float nearest to the exact value unless a point halfway between two
// floats lies within that distance of d, for no such point then separates the two.
// |k| <= 22 and w < 10^10 keep the result within the normal floats, where the halfway
// points are the doubles whose last 29 bits are 1 and 28 zeros; d that close to one
// (margin 8 units) is left to the grammar, unless d is the exact value.
inline const char* plain_real4(const char* first, const char* last, const TokenEnds& ends,
                               float& out) noexcept {
  plain::PlainNumber n;
  const char* const stop = plain::read_plain<10>(first, last, n);
  if (stop == nullptr || !ends_token(stop, last, ends)) return nullptr;
  float v = 0.0f;
  if (n.digits != 0) {
    if (n.scale < -pow10_double_last || n.scale > pow10_double_last) return nullptr;
    const double w = static_cast<double>(static_cast<std::int64_t>(n.digits)); // below 2^63
    const double d = w * pow10_double_of(n.scale);
    if (!decides_float(d, n.scale)) return nullptr;
    v = static_cast<float>(d);
  }
  out = n.negative ? -v : v;
  return stop;
}

} // namespace recio::scan
