// Character classes of number tokens: digits, signs, exponent letters, words, eight at a time too.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace recio::scan {

constexpr bool is_digit(char c) { return static_cast<unsigned char>(c - '0') <= 9; }
constexpr bool is_sign(char c) { return c == '+' || c == '-'; }
constexpr char lower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}
constexpr bool is_exponent_letter(char c) {
  const char l = lower(c);
  return l == 'e' || l == 'd' || l == 'q';
}
constexpr bool is_word_letter(char c) {
  const char l = lower(c);
  return l == 'i' || l == 'n';
}
constexpr bool is_logical_letter(char c) {
  const char l = lower(c);
  return l == 't' || l == 'f';
}
constexpr bool is_number_character(char c) {
  return is_digit(c) || is_sign(c) || c == '.' || is_exponent_letter(c);
}

/// The characters that begin an exponent after a mantissa: E, D, Q in either case and
/// the signs.
inline constexpr std::array<bool, 256> starts_exponent = [] {
  std::array<bool, 256> t{};
  for (std::size_t c = 0; c < t.size(); ++c)
    t[c] = is_exponent_letter(static_cast<char>(c)) || is_sign(static_cast<char>(c));
  return t;
}();

/// True when [p, end) spells `word` (lower case) in any letter case.
inline bool equals_word(const char* p, const char* end, std::string_view word) {
  if (static_cast<std::size_t>(end - p) != word.size()) return false;
  for (const char w : word)
    if (lower(*p++) != w) return false;
  return true;
}

/// Eight characters read as one little-endian word, first character lowest.
inline std::uint64_t load8(const char* p) {
  std::uint64_t chunk = 0;
  std::memcpy(&chunk, p, sizeof chunk);
  return chunk;
}

/// Per-byte tests of a word that hold for every byte: each byte is tested in 7 bits, so
/// that no carry crosses into the next.
inline constexpr std::uint64_t low7 = 0x7F7F7F7F7F7F7F7FULL;
inline constexpr std::uint64_t high1 = 0x8080808080808080ULL;

/// A mask of the n (0..8) lowest bytes of a word.
inline std::uint64_t low_bytes(int n) {
  return n == 8 ? ~std::uint64_t{0} : (std::uint64_t{1} << (8 * n)) - 1;
}

/// The top bit of each byte of a word that is a decimal digit.
inline std::uint64_t digit_bytes(std::uint64_t chunk) {
  const std::uint64_t seven = chunk & low7;
  const std::uint64_t from_0 = seven + 0x5050505050505050ULL;     // top bit: >= '0'
  const std::uint64_t from_colon = seven + 0x4646464646464646ULL; // top bit: > '9'
  return from_0 & ~from_colon & ~chunk & high1;
}

/// The top bit of each byte of a word that is a decimal point.
inline std::uint64_t point_bytes(std::uint64_t chunk) {
  const std::uint64_t x = chunk ^ 0x2E2E2E2E2E2E2E2EULL; // zero bytes where '.' stood
  return ~(((x & low7) + low7) | x) & high1;
}

// How many of the eight characters of `chunk` lead with decimal digits (0 to 8). Each
// byte minus '0' is a digit value 0..9 exactly for a digit; adding 0x76 sets the top bit
// of any byte above 9, and a byte below '0' has it set already. Borrows and carries run
// only towards later characters, after the first non-digit, which alone matters.
inline int leading_digits(std::uint64_t chunk) {
  const std::uint64_t values = chunk - 0x3030303030303030ULL;
  const std::uint64_t flags = (values | (values + 0x7676767676767676ULL)) & 0x8080808080808080ULL;
  return flags == 0 ? 8 : std::countr_zero(flags) / 8;
}

// The value of the first n (0..8) digits of `chunk`. Shifting them to the top leaves
// zero bytes below them that act as leading zeros (no digit at all leaves nothing);
// then pairs, quadruples and the whole eight are combined with three multiplications.
inline std::uint64_t digits_value(std::uint64_t chunk, int n) {
  const std::uint64_t keep = n == 0 ? 0 : ~std::uint64_t{0};
  std::uint64_t v = ((chunk - 0x3030303030303030ULL) << ((64 - 8 * n) & 63)) & keep;
  v = v * 10 + (v >> 8); // each 16-bit lane: the value of two digits
  v = ((v & 0x000000FF000000FFULL) * 0x000F424000000064ULL +
       ((v >> 16) & 0x000000FF000000FFULL) * 0x0000271000000001ULL) >>
      32;
  return v;
}

// The length of the mantissa at p when it is short: digits and at most one point,
// ending within the next 8 characters (the end of the text, or any other character
// after them, ends it). 0 when the mantissa is longer, holds a second point, or the
// text has fewer than 8 characters left; the digits are then read in runs.
[[gnu::always_inline]] inline int short_mantissa(const char* p, const char* end) {
  if constexpr (std::endian::native != std::endian::little) return 0;
  if (end - p < 8) return 0;
  const std::uint64_t chunk = load8(p);
  const std::uint64_t digits = digit_bytes(chunk);
  const std::uint64_t points = point_bytes(chunk);
  const std::uint64_t others = ~(digits | points) & high1;
  const int length = others == 0 ? 8 : std::countr_zero(others) / 8;
  if (length == 0) return 0;
  const std::uint64_t points_inside = points & low_bytes(length);
  if ((points_inside & (points_inside - 1)) != 0) return 0; // a second point
  if (length == 8 && end - p > 8 && (is_digit(p[8]) || p[8] == '.')) return 0;
  return length;
}

} // namespace recio::scan
