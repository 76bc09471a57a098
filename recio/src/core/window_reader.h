// The 16-byte window reader: a plain number of fewer than 16 characters, classed 16 at a time.
#pragma once

#if defined(__SSE2__)

#include "core/number_chars.h"
#include "core/plain_reader.h"
#include "core/powers.h"

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include <emmintrin.h>

namespace recio::scan {

// Plain numbers of fewer than 16 characters, the common case of the array files, are
// read from one 16-character window without a branch on their form: each character is
// classed (digit, point, sign, exponent letter) sixteen at a time, and the token's end,
// its point and the start of its exponent fall out of the class masks as bit positions.
// The mantissa's digits, the point squeezed out, are combined as one 16-digit number, the
// exponent's as one of 4 digits; the conversion is then the plain reader's. A token that
// does not have that form, or that conversion cannot decide, is declined.

// The 16 characters at `first`: straight from memory when that many may be read, else
// the `avail` there are followed by blanks, put together in registers from loads that
// stay within them (two overlapping ones for 4 to 15 characters), so that no copy
// through memory has to be waited for.
[[gnu::always_inline]] inline __m128i load_window(const char* first, std::size_t avail,
                                                  std::size_t slack) {
  if (avail + slack >= 16) [[likely]]
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(first));
  constexpr std::uint64_t blanks = 0x2020202020202020ULL;
  const char* const last = first + avail;
  std::uint64_t low = blanks;
  std::uint64_t high = blanks;
  if (avail >= 8) {
    const unsigned more = static_cast<unsigned>(avail - 8); // 0 to 7
    low = load8(first);
    const std::uint64_t tail = load8(last - 8);
    high = (more == 0 ? 0 : tail >> (64 - 8 * more)) | blanks << (8 * more);
  } else if (avail >= 4) {
    const unsigned more = static_cast<unsigned>(avail - 4); // 0 to 3
    std::uint32_t head = 0;
    std::uint32_t tail = 0;
    std::memcpy(&head, first, 4);
    std::memcpy(&tail, last - 4, 4);
    low = head | (std::uint64_t{tail} >> (32 - 8 * more) << 32) | blanks << (8 * avail);
  } else if (avail > 0) {
    const auto byte = [](char c) { return std::uint64_t{static_cast<unsigned char>(c)}; };
    low = byte(first[0]) | byte(first[avail / 2]) << (8 * (avail / 2)) |
          byte(last[-1]) << (8 * (avail - 1)) | blanks << (8 * avail);
  }
  return _mm_set_epi64x(static_cast<long long>(high), static_cast<long long>(low));
}

// One bit per character of the window, character k at bit k.
[[gnu::always_inline]] inline unsigned byte_mask(__m128i flags) {
  return static_cast<unsigned>(_mm_movemask_epi8(flags));
}

// How many digits of `w` (below 10^15) lie beyond its first 10.
[[gnu::always_inline]] inline int digits_beyond_ten(std::uint64_t w) {
  return static_cast<int>(w >= 10'000'000'000ULL) + static_cast<int>(w >= 100'000'000'000ULL) +
         static_cast<int>(w >= 1'000'000'000'000ULL) +
         static_cast<int>(w >= 10'000'000'000'000ULL) +
         static_cast<int>(w >= 100'000'000'000'000ULL);
}

// The bytes below position n (0 to 16) of a window set, for the masks of the mantissa.
struct alignas(16) ByteMask {
  std::int8_t bytes[16];
};
inline constexpr std::array<ByteMask, 17> below_position = [] {
  std::array<ByteMask, 17> t{};
  for (std::size_t n = 0; n < t.size(); ++n)
    for (std::size_t k = 0; k < 16; ++k) t[n].bytes[k] = k < n ? std::int8_t{-1} : std::int8_t{0};
  return t;
}();

[[gnu::always_inline]] inline __m128i below(unsigned n) {
  return _mm_load_si128(reinterpret_cast<const __m128i*>(below_position[n].bytes));
}

// The sixteen digit values of a window (0 to 9 a byte) as one number, first byte
// highest: pairs, fours and eights combined by multiply-adds of 16-bit lanes.
[[gnu::always_inline]] inline std::uint64_t sixteen_digits(__m128i digits) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i tens = _mm_setr_epi16(10, 1, 10, 1, 10, 1, 10, 1);
  const __m128i pairs = _mm_packs_epi32(_mm_madd_epi16(_mm_unpacklo_epi8(digits, zero), tens),
                                        _mm_madd_epi16(_mm_unpackhi_epi8(digits, zero), tens));
  const __m128i fours =
      _mm_madd_epi16(pairs, _mm_setr_epi16(100, 1, 100, 1, 100, 1, 100, 1)); // below 10^4
  const __m128i eights =
      _mm_madd_epi16(_mm_packs_epi32(fours, fours), _mm_setr_epi16(10000, 1, 10000, 1, 0, 0, 0, 0));
  const std::uint64_t both = static_cast<std::uint64_t>(_mm_cvtsi128_si64(eights));
  return (both & 0xFFFFFFFF) * 100'000'000 + (both >> 32); // < 10^16
}

// Of a mantissa of more than 10 digits (w, below 10^15, times 10^scale), the first 10
// significant digits count; the rest are dropped without rounding.
[[gnu::always_inline]] inline void keep_ten_digits(std::uint64_t& w, int& scale) {
  const int beyond = digits_beyond_ten(w);
  const std::uint64_t cut = static_cast<std::uint64_t>(
      (uint128{w} * cut_tenths[static_cast<std::size_t>(beyond)]) >> cut_tenths_shift);
  w = beyond != 0 ? cut : w;
  scale += beyond;
}

// Reads a plain number of fewer than 16 characters at `first`, with `avail` characters
// of text there and `slack` more that may be read: sets `out` and returns its length, or
// returns 0 for anything else (out untouched): the value is declined.
[[gnu::always_inline]] inline unsigned read_short_real4(const char* first, std::size_t avail,
                                                        std::size_t slack, float& out) {
  const __m128i x = load_window(first, avail, slack);

  const __m128i values = _mm_sub_epi8(x, _mm_set1_epi8('0'));
  const __m128i digits = _mm_cmpeq_epi8(_mm_min_epu8(values, _mm_set1_epi8(9)), values);
  const __m128i folded = _mm_or_si128(x, _mm_set1_epi8(0x20)); // letters in lower case
  const __m128i points = _mm_cmpeq_epi8(x, _mm_set1_epi8('.'));
  const __m128i minuses = _mm_cmpeq_epi8(x, _mm_set1_epi8('-'));
  const __m128i signs = _mm_or_si128(minuses, _mm_cmpeq_epi8(x, _mm_set1_epi8('+')));
  const __m128i letters = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(folded, _mm_set1_epi8('e')),
                                                    _mm_cmpeq_epi8(folded, _mm_set1_epi8('d'))),
                                       _mm_cmpeq_epi8(folded, _mm_set1_epi8('q')));
  const unsigned digit = byte_mask(digits);
  const unsigned point = byte_mask(points);
  const unsigned minus = byte_mask(minuses);
  const unsigned sign = byte_mask(signs);
  const unsigned letter = byte_mask(letters);
  const unsigned number =
      byte_mask(_mm_or_si128(_mm_or_si128(digits, points), _mm_or_si128(signs, letters)));

  // The token: the characters up to the first that no number holds, or the end of the
  // text (what lies beyond it only makes the first count too large).
  const unsigned run = static_cast<unsigned>(std::countr_zero(~number)); // up to 16
  const unsigned length = run < avail ? run : static_cast<unsigned>(avail);
  const unsigned token = (1u << length) - 1;
  const unsigned lead = sign & token & 1u; // a sign before the mantissa
  // The exponent starts at the first letter, or sign after the first character; the
  // mantissa is what lies between the sign and it.
  const unsigned at =
      static_cast<unsigned>(std::countr_zero(((letter | (sign & ~1u)) & token) | (1u << length)));
  const unsigned mantissa = ((1u << at) - 1) & ~lead;
  const unsigned mantissa_point = point & mantissa;
  // What is not a digit from the exponent's start on, from bit 0: nothing (no
  // exponent), its letter or sign (1), or a letter and a sign (3) in a plain number.
  const unsigned marks = (token & ~digit) >> at;
  const unsigned letter_then_sign = (letter >> at) & (sign >> (at + 1)) & 1u;
  const unsigned exponent_first = at + (marks & 1u) + (marks >> 1);
  const unsigned exponent_digits = length - exponent_first;
  const unsigned exponent_signed = (sign >> at) & marks;

  // The form changes from token to token at random: one test for all the conditions,
  // so that a plain number costs one branch, and no branch on its form after it.
  const bool plain = (static_cast<unsigned>(length < 16) &
                      static_cast<unsigned>((mantissa_point & (mantissa_point - 1)) == 0) &
                      static_cast<unsigned>((digit & mantissa) != 0) &
                      static_cast<unsigned>(marks <= 1 || (marks == 3 && letter_then_sign != 0)) &
                      static_cast<unsigned>(exponent_signed == 0 || exponent_digits != 0) &
                      static_cast<unsigned>(exponent_digits <= 2)) != 0;
  if (!plain) [[unlikely]]
    return 0;

  // The exponent: its one or two digits are the last characters of the token.
  const int last_digit = first[length - 1] - '0';
  const int tens_digit = first[length >= 2 ? length - 2 : 0] - '0';
  const int exponent_value = (last_digit & -static_cast<int>(exponent_digits >= 1)) +
                             (tens_digit * 10 & -static_cast<int>(exponent_digits == 2));
  const int exponent_negative = static_cast<int>(((minus >> at) & marks) != 0);

  // The mantissa: every character but a digit made a zero digit (a sign becomes a
  // leading zero), the point squeezed out by moving the characters after it down by
  // one, and the characters from the end of the mantissa on cleared.
  const unsigned has_point = mantissa_point != 0 ? 1u : 0u;
  const unsigned point_at = static_cast<unsigned>(std::countr_zero(mantissa_point | (1u << at)));
  const unsigned count = at - has_point; // 1 to 15 digits, a leading sign's zero included
  __m128i kept = _mm_and_si128(values, digits);
  const __m128i before_point = below(point_at);
  kept = _mm_or_si128(_mm_and_si128(before_point, kept),
                      _mm_andnot_si128(before_point, _mm_srli_si128(kept, 1)));
  kept = _mm_and_si128(kept, below(count));
  // The sixteen digits as one number, pairs, fours and eights combined by multiply-adds
  // of 16-bit lanes; it is the mantissa's digits followed by 16 - count zeros, which an
  // exact division takes off.
  const std::uint64_t sixteen = sixteen_digits(kept);
  std::uint64_t w = static_cast<std::uint64_t>((uint128{sixteen} * exact_tenths[16 - count]) >>
                                               exact_tenths_shift);
  int scale = -static_cast<int>(at - point_at - has_point);
  if (count > 10) [[unlikely]] {
    keep_ten_digits(w, scale);
  }
  scale += (exponent_value ^ -exponent_negative) + exponent_negative;

  // As the plain reader converts; a zero w gives a zero of the sign.
  if (scale < -pow10_double_last || scale > pow10_double_last) [[unlikely]]
    return 0;
  const double d = static_cast<double>(static_cast<std::int64_t>(w)) * pow10_double_of(scale);
  if (!decides_float(d, scale)) [[unlikely]]
    return 0;
  const std::uint32_t negative = (minus & lead) << 31;
  out = std::bit_cast<float>(std::bit_cast<std::uint32_t>(static_cast<float>(d)) | negative);
  return length;
}

} // namespace recio::scan

#endif
