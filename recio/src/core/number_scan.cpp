// Number scanning: value tokens to exact binary64 / binary32 reals and to 4-byte integers.
#include "core/number_scan.h"

#include "core/powers.h"

#include <array>
#include <bit>
#include <cassert>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <system_error>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace recio {
namespace {

constexpr bool is_digit(char c) { return static_cast<unsigned char>(c - '0') <= 9; }
constexpr bool is_sign(char c) { return c == '+' || c == '-'; }
constexpr char lower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}
constexpr bool is_exponent_letter(char c) {
  char l = lower(c);
  return l == 'e' || l == 'd' || l == 'q';
}
constexpr bool is_word_letter(char c) {
  char l = lower(c);
  return l == 'i' || l == 'n';
}
constexpr bool is_logical_letter(char c) {
  char l = lower(c);
  return l == 't' || l == 'f';
}
constexpr bool is_number_character(char c) {
  return is_digit(c) || is_sign(c) || c == '.' || is_exponent_letter(c);
}

// True when [p, end) spells `word` (lower case) in any letter case.
bool equals_word(const char* p, const char* end, std::string_view word) {
  if (static_cast<std::size_t>(end - p) != word.size()) return false;
  for (char w : word)
    if (lower(*p++) != w) return false;
  return true;
}

// Saturation bound for exponent digits: far beyond the decimal range of any real, and
// small enough that adding the mantissa's own scale can never overflow an int64.
constexpr std::int64_t exponent_cap = 1'000'000'000'000;

// The significant digits of a mantissa: at most Capacity of them are kept, and the value
// is (kept digits as an integer) x 10^scale. Leading zeros are not significant. A nonzero
// digit beyond the kept ones sets `inexact`. The digits are collected straight into the
// normalised token handed to the standard conversion, which leaves room after them for a
// sticky digit and the exponent.
template <std::size_t Capacity> struct Significand {
  char digits[Capacity + 32];
  std::size_t count = 0;
  std::int64_t scale = 0;
  bool inexact = false;
  bool any_digit = false;
};

// Reads a run of digits at `p` into `s`; `fraction` tells whether they follow the point.
// Leading zeros are skipped, and count as places only after the point. Digits beyond
// Capacity are dropped: before the point each still counts as a place, after it only
// whether it was zero matters.
template <std::size_t Capacity>
const char* read_digits(const char* p, const char* end, Significand<Capacity>& s, bool fraction) {
  const char* const first = p;
  if (s.count == 0) {
    while (p != end && *p == '0') ++p;
    if (fraction) s.scale -= p - first;
  }
  const char* const kept = p;
  while (p != end && is_digit(*p) && s.count < Capacity) s.digits[s.count++] = *p++;
  if (fraction) s.scale -= p - kept;
  const char* const dropped = p;
  for (; p != end && is_digit(*p); ++p)
    if (*p != '0') s.inexact = true;
  if (!fraction) s.scale += p - dropped;
  if (p != first) s.any_digit = true;
  return p;
}

// Reads digits with at most one decimal point starting at `p`; returns where they stop.
template <std::size_t Capacity>
const char* read_mantissa(const char* p, const char* end, Significand<Capacity>& s) {
  p = read_digits(p, end, s, false);
  if (p != end && *p == '.') p = read_digits(p + 1, end, s, true);
  return p;
}

// Reads exponent digits starting at `p` into `value` (saturating); returns where they stop.
const char* read_exponent_digits(const char* p, const char* end, std::int64_t& value) {
  std::int64_t v = 0;
  for (; p != end && is_digit(*p); ++p)
    if (v < exponent_cap) v = v * 10 + (*p - '0');
  value = v;
  return p;
}

// Converts digits x 10^(scale + exponent) to the nearest T, ties to even. With `sticky`, a
// dropped nonzero tail is represented by one extra digit 1: as long as the kept digits reach
// past the longest decimal expansion of a halfway point between two neighbouring T values,
// the marked value rounds exactly as the full one would. Returns false when the magnitude
// rounds beyond the largest finite T.
template <class T, std::size_t Capacity> bool to_binary(Significand<Capacity>& s,
                                                        std::int64_t exponent, bool negative,
                                                        bool sticky, T& out) {
  const T sign = negative ? T(-1) : T(1);
  if (s.count == 0) {
    out = std::copysign(T(0), sign);
    return true;
  }
  std::int64_t scale = s.scale + exponent;
  const std::int64_t order = scale + static_cast<std::int64_t>(s.count);
  if (order >= DecimalRange<T>::overflow_order) return false;
  if (order <= DecimalRange<T>::zero_order) {
    out = std::copysign(T(0), sign);
    return true;
  }

  // Normalised token "digits[1]e<scale>", the exponent small by now.
  char* const buffer = s.digits;
  char* p = buffer + s.count;
  if (sticky && s.inexact) {
    *p++ = '1';
    --scale;
  }
  *p++ = 'e';
  const auto written = std::to_chars(p, buffer + sizeof s.digits, scale);
  assert(written.ec == std::errc{});

  T value{};
  const auto parsed = std::from_chars(buffer, written.ptr, value, std::chars_format::general);
  assert(parsed.ptr == written.ptr);
  if (parsed.ec == std::errc::result_out_of_range) {
    // Reported both for overflow and for underflow; the decimal order tells them apart.
    if (order > 0) return false;
    value = T(0);
  } else if (std::isinf(value)) {
    return false;
  }
  out = std::copysign(value, sign);
  return true;
}

// Checks the lexical rules of an 8-byte real token that is neither a logical constant nor
// a word, and returns the first rule it breaks, or none.
ScanError lexical_fault(std::string_view token) {
  bool point = false;
  bool letter = false;
  bool digit_since_mark = false; // a digit since the start or the last sign
  bool after_sign = false;
  for (char c : token) {
    if (is_digit(c)) {
      digit_since_mark = true;
      after_sign = false;
      continue;
    }
    if (is_sign(c)) {
      if (after_sign) return ScanError::sign_after_sign;
      after_sign = true;
      digit_since_mark = false;
      continue;
    }
    after_sign = false;
    if (c == '.') {
      if (point) return ScanError::second_point;
      point = true;
    } else if (is_exponent_letter(c)) {
      if (letter) return ScanError::second_exponent_letter;
      if (!digit_since_mark) return ScanError::letter_without_digit;
      letter = true;
    } else if (is_word_letter(c)) {
      return ScanError::misplaced_word_letter;
    } else {
      return ScanError::invalid_character;
    }
  }
  return digit_since_mark ? ScanError::none : ScanError::missing_digit;
}

Real8Scan real8_word(const char* p, const char* end, bool negative) {
  if (equals_word(p, end, "inf") || equals_word(p, end, "infinity")) {
    const double inf = std::numeric_limits<double>::infinity();
    return {negative ? -inf : inf, ScanError::none};
  }
  if (equals_word(p, end, "nan")) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    return {std::copysign(nan, negative ? -1.0 : 1.0), ScanError::none};
  }
  return {0.0, ScanError::unknown_word};
}

// Enough digits for every binary64 halfway point: the longest, near the smallest
// subnormal, have 768 significant digits.
constexpr std::size_t real8_digits = 768;
// The console convention set counts the first 10 significant digits only.
constexpr std::size_t real4_digits = 10;

// The plain numbers that make up nearly every value of the array files and listings
// ("-6.335995", "9.214D2", "1.84+3", ".5", "258.") are converted without the general
// machinery: the kept significant digits are gathered into an integer w and the value
// is w x 10^k, computed with one floating-point operation whose error is known. Anything
// else (a word, a fault, more digits, a larger exponent, a result too close to a
// rounding boundary to decide) takes the general path, which decides every token, so
// the fast path never changes a result, only how soon it is known.
struct PlainNumber {
  std::uint64_t digits = 0; // the kept significant digits as an integer
  int scale = 0;            // the value is digits x 10^scale
  bool negative = false;
  bool dropped_nonzero = false; // a nonzero digit beyond the kept ones
};

// Eight characters read as one little-endian word, first character lowest.
std::uint64_t load8(const char* p) {
  std::uint64_t chunk = 0;
  std::memcpy(&chunk, p, sizeof chunk);
  return chunk;
}

// How many of the eight characters of `chunk` lead with decimal digits (0 to 8). Each
// byte minus '0' is a digit value 0..9 exactly for a digit; adding 0x76 sets the top bit
// of any byte above 9, and a byte below '0' has it set already. Borrows and carries run
// only towards later characters, after the first non-digit, which alone matters.
int leading_digits(std::uint64_t chunk) {
  const std::uint64_t values = chunk - 0x3030303030303030ULL;
  const std::uint64_t flags = (values | (values + 0x7676767676767676ULL)) & 0x8080808080808080ULL;
  return flags == 0 ? 8 : std::countr_zero(flags) / 8;
}

// The value of the first n (0..8) digits of `chunk`. Shifting them to the top leaves
// zero bytes below them that act as leading zeros (no digit at all leaves nothing);
// then pairs, quadruples and the whole eight are combined with three multiplications.
std::uint64_t digits_value(std::uint64_t chunk, int n) {
  const std::uint64_t keep = n == 0 ? 0 : ~std::uint64_t{0};
  std::uint64_t v = ((chunk - 0x3030303030303030ULL) << ((64 - 8 * n) & 63)) & keep;
  v = v * 10 + (v >> 8); // each 16-bit lane: the value of two digits
  v = ((v & 0x000000FF000000FFULL) * 0x000F424000000064ULL +
       ((v >> 16) & 0x000000FF000000FFULL) * 0x0000271000000001ULL) >>
      32;
  return v;
}

// Per-byte tests of a word that, unlike the subtraction in leading_digits, hold for
// every byte: each byte is tested in 7 bits, so that no carry crosses into the next.
constexpr std::uint64_t low7 = 0x7F7F7F7F7F7F7F7FULL;
constexpr std::uint64_t high1 = 0x8080808080808080ULL;

// A mask of the n (0..8) lowest bytes of a word.
std::uint64_t low_bytes(int n) {
  return n == 8 ? ~std::uint64_t{0} : (std::uint64_t{1} << (8 * n)) - 1;
}

// The top bit of each byte that is a decimal digit.
std::uint64_t digit_bytes(std::uint64_t chunk) {
  const std::uint64_t seven = chunk & low7;
  const std::uint64_t from_0 = seven + 0x5050505050505050ULL;     // top bit: >= '0'
  const std::uint64_t from_colon = seven + 0x4646464646464646ULL; // top bit: > '9'
  return from_0 & ~from_colon & ~chunk & high1;
}

// The top bit of each byte that is a decimal point.
std::uint64_t point_bytes(std::uint64_t chunk) {
  const std::uint64_t x = chunk ^ 0x2E2E2E2E2E2E2E2EULL; // zero bytes where '.' stood
  return ~(((x & low7) + low7) | x) & high1;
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

// The characters that begin an exponent after a mantissa: E, D, Q in either case and
// the signs.
constexpr std::array<bool, 256> starts_exponent = [] {
  std::array<bool, 256> t{};
  for (int c = 0; c < 256; ++c)
    t[static_cast<std::size_t>(c)] =
        is_exponent_letter(static_cast<char>(c)) || is_sign(static_cast<char>(c));
  return t;
}();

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
      if (p - digits >= 4) return nullptr; // beyond any exponent the fast path takes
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

// The fast path of scan_real8 over text not yet cut: nullptr, or where the number ends.
// With w < 2^53 and |k| <= 22 both w and 10^|k| are exact doubles, so one
// multiplication or division rounds w x 10^k correctly to a double. Other plain numbers
// of at most 19 digits go as the short normalised token "we<k>" to the standard
// conversion, which rounds correctly too; a result beyond the doubles' range is left to
// the general path, which tells overflow from underflow.
const char* plain_real8(const char* first, const char* last, double& out) {
  PlainNumber n;
  const char* const stop = read_plain<19>(first, last, n);
  if (stop == nullptr || n.dropped_nonzero) return nullptr;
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

// A 4-byte result comes from a double approximation d of w x 10^k, rounded to a float.
// For k >= 0, d is w x 10^k correctly rounded; for k < 0 it is w times the double
// nearest 10^k, within two units of d's last place of the exact value. Rounding d to a
// float gives the float nearest to the exact value unless a point halfway between two
// floats lies within that distance of d, for no such point then separates the two.
// |k| <= 22 and w < 10^10 keep the result within the normal floats, where the halfway
// points are the doubles whose last 29 bits are 1 and 28 zeros; d that close to one
// (margin 8 units) goes to the general path, unless d is the exact value.
const char* plain_real4(const char* first, const char* last, float& out) {
  PlainNumber n;
  const char* const stop = read_plain<10>(first, last, n);
  if (stop == nullptr) return nullptr;
  float v = 0.0f;
  if (n.digits != 0) {
    if (n.scale < -pow10_double_last || n.scale > pow10_double_last) return nullptr;
    const double w = static_cast<double>(static_cast<std::int64_t>(n.digits)); // below 2^63
    const double d = w * pow10_double_of(n.scale);
    constexpr std::uint64_t low_bits = (std::uint64_t{1} << 29) - 1;
    constexpr std::uint64_t halfway = std::uint64_t{1} << 28;
    constexpr std::uint64_t margin = 8;
    const std::uint64_t low = std::bit_cast<std::uint64_t>(d) & low_bits;
    // Near a halfway point d decides only when it is the exact value: a whole product
    // below 2^53, whose rounding to a float takes the even neighbour of a tie.
    if (low - (halfway - margin) <= 2 * margin && (n.scale < 0 || d >= 0x1p53)) return nullptr;
    v = static_cast<float>(d);
  }
  out = n.negative ? -v : v;
  return stop;
}

// Plain numbers of fewer than 16 characters, the common case of the array files, are
// read from one 16-character window without a branch on their form: each character is
// classed (digit, point, sign, exponent letter) sixteen at a time, and the token's end,
// its point and the start of its exponent fall out of the class masks as bit positions.
// The mantissa's digits, the point squeezed out, are combined as one 16-digit number, the
// exponent's as one of 4 digits; the conversion is then plain_real4's. A token that does
// not have that form, or needs the general conversion, goes to plain_real4.
#if defined(__SSE2__)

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
constexpr std::array<ByteMask, 17> below_position = [] {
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

// Whether the double d lies within 8 units of its last place of a point halfway between
// two floats. A d off the exact value by less than that many units rounds to the float
// the exact conversion gives when this is false.
[[gnu::always_inline]] inline bool near_halfway(double d) {
  constexpr std::uint64_t low_bits = (std::uint64_t{1} << 29) - 1;
  constexpr std::uint64_t halfway = std::uint64_t{1} << 28;
  constexpr std::uint64_t margin = 8;
  const std::uint64_t bits = std::bit_cast<std::uint64_t>(d) & low_bits;
  return bits - (halfway - margin) <= 2 * margin;
}

// Whether d, the double product w x 10^scale of a window's number, rounds to the float
// the exact conversion gives. Near a point halfway between two floats, d decides only
// when it is the exact value: a whole product below 2^53, whose rounding to a float
// takes the even neighbour of a tie, as the exact conversion does.
[[gnu::always_inline]] inline bool decides_float(double d, int scale) {
  if (near_halfway(d)) [[unlikely]]
    return scale >= 0 && d < 0x1p53;
  return true;
}

// Reads a plain number of fewer than 16 characters at `first`, with `avail` characters
// of text there and `slack` more that may be read: sets `out` and returns its length, or
// returns 0 for anything else (out untouched), which plain_real4 then decides.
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

  // As plain_real4 converts; a zero w gives a zero of the sign.
  if (scale < -pow10_double_last || scale > pow10_double_last) [[unlikely]]
    return 0;
  const double d = static_cast<double>(static_cast<std::int64_t>(w)) * pow10_double_of(scale);
  if (!decides_float(d, scale)) [[unlikely]]
    return 0;
  const std::uint32_t negative = (minus & lead) << 31;
  out = std::bit_cast<float>(std::bit_cast<std::uint32_t>(static_cast<float>(d)) | negative);
  return length;
}

const char* short_real4(const char* first, const char* last, std::size_t slack, float& out) {
  const std::size_t avail = static_cast<std::size_t>(last - first);
  if (const unsigned length = read_short_real4(first, avail, slack, out); length != 0)
    return first + length;
  return plain_real4(first, last, out);
}

// The class of a character after a value of a run: a blank (space, tab), a comma, a slash,
// or none of them (0).
enum : std::uint8_t { run_blank = 1, run_comma = 2, run_slash = 4 };

// The tables a run reads, in one place so that one register addresses them all.
// 10^-37 to 10^22 as doubles, 10^k at index k + run_pow10_first: a mantissa's sixteen
// digits times 10^(scale - (16 - count)), scale from -22 to 22 and 2 to 15 zeros after the
// digits, is its value without a division by a power of ten.
constexpr int run_pow10_first = small_pow10_last;

struct alignas(16) RunTables {
  std::array<ByteMask, 17> below;                        // below_position
  double pow10[run_pow10_first + pow10_double_last + 1]; // small_pow10, then pow10_double
  std::uint8_t separator[256]; // the class of each character after a value
};
constexpr RunTables run_tables = [] {
  RunTables t{};
  t.below = below_position;
  for (int k = -run_pow10_first; k <= pow10_double_last; ++k)
    t.pow10[k + run_pow10_first] =
        k < -pow10_double_last ? small_pow10[k + small_pow10_last] : pow10_double_of(k);
  t.separator[' '] = run_blank;
  t.separator['\t'] = run_blank;
  t.separator[','] = run_comma;
  t.separator['/'] = run_slash;
  return t;
}();

[[gnu::always_inline]] inline unsigned separator_class(char c) {
  return run_tables.separator[static_cast<unsigned char>(c)];
}

// The window of a run's value as it was read, after 16 bytes that are never part of a
// token, so that a load ending at the token's end needs no bounds and no shift of a
// register by a variable count.
struct alignas(16) RunBuffers {
  char window[32];
};

// read_short_real4 for a value of a run, from the window `x` of the `avail` characters at
// its start (Inside: more than 16 characters of text there). It takes the same numbers
// with the same value, but for those with a Q exponent, and the sixteenth character of the
// window never belongs to the token: a token of 15 characters or more, or one with a Q,
// then ends at a number character, where the run asks read_short_real4. Returns false for
// anything else.
template <bool Inside>
[[gnu::always_inline]] inline bool read_run_real4(__m128i x, std::size_t avail, RunBuffers& b,
                                                  float& out, unsigned& length) {
  x = _mm_or_si128(x, _mm_setr_epi8(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, -128));
  _mm_store_si128(reinterpret_cast<__m128i*>(b.window + 16), x);

  const __m128i values = _mm_sub_epi8(x, _mm_set1_epi8('0'));
  const __m128i digits = _mm_cmpeq_epi8(_mm_min_epu8(values, _mm_set1_epi8(9)), values);
  const __m128i points = _mm_cmpeq_epi8(x, _mm_set1_epi8('.'));
  const __m128i minuses = _mm_cmpeq_epi8(x, _mm_set1_epi8('-'));
  const __m128i signs = _mm_or_si128(minuses, _mm_cmpeq_epi8(x, _mm_set1_epi8('+')));
  // The exponent letters but Q: D, E, d and e, the characters that give 'e' when bits 0
  // and 5 are set. A Q ends the token here, so that the run hands it to read_short_real4.
  const __m128i letters = _mm_cmpeq_epi8(_mm_or_si128(x, _mm_set1_epi8(0x21)), _mm_set1_epi8('e'));
  const unsigned digit = byte_mask(digits);
  const unsigned point = byte_mask(points);
  const unsigned minus = byte_mask(minuses);
  const unsigned sign = byte_mask(signs);
  const unsigned letter = byte_mask(letters);
  const unsigned number = digit | point | sign | letter;

  // Up to 15: the sixteenth character is not a number's.
  const unsigned run = static_cast<unsigned>(__builtin_ctz(~number));
  length = Inside || run < avail ? run : static_cast<unsigned>(avail);
  const unsigned end = 1u << length;
  const unsigned token = end - 1;
  const unsigned at = static_cast<unsigned>(
      std::countr_zero(((letter | (sign & ~1u)) & token) | end)); // the exponent's start
  const unsigned at_bit = 1u << at;
  const unsigned mantissa = at_bit - 1; // a leading sign among it, as a zero digit
  const unsigned mantissa_point = point & mantissa;
  // The characters from the exponent's start on that are not digits: nothing, its letter
  // or sign, or a letter and a sign.
  const unsigned marks = token & ~digit & ~mantissa;
  const unsigned allowed = at_bit | ((at_bit << 1) & (letter << 1) & sign);
  const unsigned exponent_bit = marks + at_bit; // where the exponent's digits start
  // A second point, a mark where none may stand, three exponent digits or more, a sign
  // as the last character; and a mantissa without a digit.
  const unsigned fault = (mantissa_point & (mantissa_point - 1)) | (marks & ~allowed) |
                         (end & (0u - (exponent_bit << 3))) | ((sign << 1) & end);
  if (fault != 0 || (digit & mantissa) == 0) [[unlikely]]
    return false;
  // The minus signs that count: a leading one (bit 0) and the exponent's (above it).
  const unsigned negatives = minus & (marks | 1u);

  // The exponent's digits are the last zero to two of the token: the two characters
  // before its end, loaded together, and those that are not its digits shifted out.
  const unsigned exponent_first = static_cast<unsigned>(std::countr_zero(exponent_bit));
  std::uint16_t pair = 0;
  std::memcpy(&pair, b.window + 14 + length, 2);
  const unsigned kept_bytes = 0x0F0Fu << (8 * (exponent_first + 2 - length));
  const int exponent_value = static_cast<int>(((pair & kept_bytes) * 2561u >> 8) & 0xFF);
  const int exponent_negative = static_cast<int>(negatives > 1);

  // The mantissa: every character but a digit made a zero digit (a sign becomes a
  // leading zero), the point squeezed out, the characters from the end of the mantissa on
  // cleared; the sixteen digits combined, and the zeros after the mantissa's taken off by
  // an exact division.
  const unsigned has_point = mantissa_point != 0 ? 1u : 0u;
  const unsigned point_at = static_cast<unsigned>(std::countr_zero(mantissa_point | at_bit));
  const unsigned count = at - has_point; // 1 to 14 digits, a leading sign's zero included
  const __m128i kept = _mm_and_si128(values, digits);
  const __m128i before_point =
      _mm_load_si128(reinterpret_cast<const __m128i*>(run_tables.below[point_at].bytes));
  const __m128i aligned = _mm_and_si128(
      _mm_or_si128(_mm_and_si128(before_point, kept),
                   _mm_andnot_si128(before_point, _mm_srli_si128(kept, 1))),
      _mm_load_si128(reinterpret_cast<const __m128i*>(run_tables.below[count].bytes)));
  // The value is units x 10^(index - run_pow10_first): the sixteen digits, which have
  // 16 - count zeros after the mantissa's, and the power of ten that many lower; or, with
  // more than 10 digits, the mantissa's first ten significant digits as a whole number.
  const int exponent = exponent_negative != 0 ? -exponent_value : exponent_value;
  std::uint64_t units = sixteen_digits(aligned);
  int scale = static_cast<int>(point_at) - static_cast<int>(count);
  unsigned index =
      static_cast<unsigned>(static_cast<int>(point_at) + exponent + (run_pow10_first - 16));
  if (count > 10) [[unlikely]] {
    std::uint64_t w = static_cast<std::uint64_t>((uint128{units} * exact_tenths[16 - count]) >>
                                                 exact_tenths_shift);
    keep_ten_digits(w, scale);
    units = w;
    index = static_cast<unsigned>(scale + exponent + run_pow10_first);
  }
  scale += exponent;

  // The scale as read_short_real4 allows it. The double product is off the exact value
  // by less than 3 units of its last place (the units rounded to a double, the power of
  // ten, the product), so that it gives the exact conversion's float unless it lies near
  // a point halfway between two floats; read_short_real4 decides those.
  if (static_cast<unsigned>(scale + pow10_double_last) > 2 * pow10_double_last) [[unlikely]]
    return false;
  const double d = static_cast<double>(static_cast<std::int64_t>(units)) * run_tables.pow10[index];
  if (near_halfway(d)) [[unlikely]]
    return false;
  const std::uint32_t negative = (negatives & 1u) << 31;
  out = std::bit_cast<float>(std::bit_cast<std::uint32_t>(static_cast<float>(d)) | negative);
  return true;
}

std::size_t real4_run(const char*& first, const char* last, std::size_t slack, float* out,
                      std::size_t count) {
  RunBuffers buffers{};
  std::size_t stored = 0;    // values stored in out
  const char* at = first;    // the value to read next
  const char* taken = first; // just after the last value stored
  // Up to `inside`, more than 16 characters of text follow the start of a value: its
  // window, the character after it and the one after that lie within the text. Up to
  // `direct`, the window is read straight from memory (as load_window decides).
  const std::uintptr_t end_address = reinterpret_cast<std::uintptr_t>(last);
  const std::uintptr_t inside = end_address - 17;
  const std::uintptr_t direct = end_address + slack - 16;
  while (stored != count) {
    float v = 0.0f;
    unsigned length = 0;
    const char* p = nullptr;
    if (reinterpret_cast<std::uintptr_t>(at) <= inside) [[likely]] {
      if (read_run_real4<true>(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at)), 16, buffers,
                               v, length)) [[likely]] {
        p = at + length;
        if (const unsigned after = separator_class(*p); after != 0) [[likely]] {
          out[stored++] = v;
          taken = p;
          // Mostly one blank before the next value.
          if (after == run_blank && separator_class(p[1]) == 0) [[likely]] {
            at = p + 1;
            continue;
          }
          goto separator;
        }
      }
    } else {
      const std::size_t avail = static_cast<std::size_t>(last - at);
      const __m128i x = reinterpret_cast<std::uintptr_t>(at) <= direct
                            ? _mm_loadu_si128(reinterpret_cast<const __m128i*>(at))
                            : load_window(at, avail, slack);
      if (read_run_real4<false>(x, avail, buffers, v, length)) [[likely]] {
        p = at + length;
        if (p == last || separator_class(*p) != 0) [[likely]]
          goto store;
      }
    }
    // What the decoder leaves, read_short_real4 decides.
    length = read_short_real4(at, static_cast<std::size_t>(last - at), slack, v);
    if (length == 0) break;
    p = at + length;
    if (p != last && separator_class(*p) == 0) break;
  store:
    out[stored++] = v;
    taken = p;
    if (p == last) break;
  separator:
    // Blanks with at most one comma among them.
    while (p != last && separator_class(*p) == run_blank) ++p;
    if (p != last && *p == ',') {
      ++p;
      while (p != last && separator_class(*p) == run_blank) ++p;
    }
    if (p == last || *p == ',' || *p == '/') break;
    at = p;
  }
  first = taken;
  return stored;
}

#else

const char* short_real4(const char* first, const char* last, std::size_t, float& out) {
  return plain_real4(first, last, out);
}

std::size_t real4_run(const char*&, const char*, std::size_t, float*, std::size_t) { return 0; }

#endif

} // namespace

const char* scan_plain_real8(const char* first, const char* last, double& value) noexcept {
  return plain_real8(first, last, value);
}

const char* scan_plain_real4(const char* first, const char* last, float& value) noexcept {
  return plain_real4(first, last, value);
}

const char* scan_plain_real4(const char* first, const char* last, std::size_t slack,
                             float& value) noexcept {
  return short_real4(first, last, slack, value);
}

std::size_t scan_real4_run(const char*& first, const char* last, std::size_t slack, float* out,
                           std::size_t count) noexcept {
  return real4_run(first, last, slack, out, count);
}

Real8Scan scan_real8(std::string_view token) noexcept {
  const char* const last = token.data() + token.size();
  if (double v = 0.0; plain_real8(token.data(), last, v) == last) return {v, ScanError::none};
  const char* p = token.data();
  const char* const end = p + token.size();
  if (p == end) return {0.0, ScanError::missing_digit};

  if (is_logical_letter(p[0]) || (p[0] == '.' && token.size() > 1 && is_logical_letter(p[1]))) {
    const char letter = p[0] == '.' ? p[1] : p[0];
    return {lower(letter) == 't' ? -1.0 : 0.0, ScanError::none};
  }

  bool negative = false;
  if (is_sign(*p)) negative = *p++ == '-';
  if (p != end && is_word_letter(*p)) return real8_word(p, end, negative);

  // The fast path parses the number grammar directly. A token that parses completely
  // keeps every lexical rule, so those rules are only checked once the parse stops early,
  // to tell a malformed token (59) from a number followed by extra characters (64).
  Significand<real8_digits> s;
  p = read_mantissa(p, end, s);
  std::int64_t exponent = 0;
  bool exponent_negative = false;
  if (s.any_digit && p != end) {
    if (is_exponent_letter(*p)) {
      ++p;
      if (p != end && is_sign(*p) && p + 1 != end && is_digit(p[1]))
        exponent_negative = *p++ == '-';
      p = read_exponent_digits(p, end, exponent);
    } else if (is_sign(*p) && p + 1 != end && is_digit(p[1])) {
      exponent_negative = *p++ == '-';
      p = read_exponent_digits(p, end, exponent);
    }
  }
  if (!s.any_digit || p != end) {
    if (ScanError fault = lexical_fault(token); fault != ScanError::none) return {0.0, fault};
    return {0.0, s.any_digit ? ScanError::characters_after_number : ScanError::no_mantissa_digit};
  }

  double value = 0.0;
  if (!to_binary(s, exponent_negative ? -exponent : exponent, negative, true, value))
    return {0.0, ScanError::overflow};
  return {value, ScanError::none};
}

Int32Scan scan_int32(std::string_view token) noexcept {
  const char* p = token.data();
  const char* const end = p + token.size();
  bool negative = false;
  if (p != end && is_sign(*p)) negative = *p++ == '-';

  // Magnitudes are tracked up to just past 2^31; any larger one is out of range anyway.
  constexpr std::uint64_t past_range = std::uint64_t{1} << 32;
  std::uint64_t magnitude = 0;
  for (; p != end; ++p) {
    if (!is_digit(*p)) return {0, ScanError::integer_invalid_character};
    if (magnitude < past_range) magnitude = magnitude * 10 + static_cast<std::uint64_t>(*p - '0');
  }
  const std::uint64_t limit = negative ? std::uint64_t{1} << 31 : (std::uint64_t{1} << 31) - 1;
  if (magnitude > limit) return {0, ScanError::integer_out_of_range};
  const std::int64_t value =
      negative ? -static_cast<std::int64_t>(magnitude) : static_cast<std::int64_t>(magnitude);
  return {static_cast<std::int32_t>(value), ScanError::none};
}

Real4Scan scan_real4(std::string_view token) noexcept {
  const char* const last = token.data() + token.size();
  if (float v = 0.0f; plain_real4(token.data(), last, v) == last) return {v, ScanError::none};
  const char* p = token.data();
  const char* const end = p + token.size();
  bool negative = false;
  if (p != end && is_sign(*p)) negative = *p++ == '-';

  if (p != end && is_word_letter(*p)) {
    if (equals_word(p, end, "inf")) {
      const float inf = std::numeric_limits<float>::infinity();
      return {negative ? -inf : inf, ScanError::none};
    }
    if (equals_word(p, end, "nan")) {
      const float nan = std::numeric_limits<float>::quiet_NaN();
      return {std::copysign(nan, negative ? -1.0f : 1.0f), ScanError::none};
    }
    return {0.0f, ScanError::real4_unknown_word};
  }

  Significand<real4_digits> s;
  p = read_mantissa(p, end, s);
  std::int64_t exponent = 0;
  bool exponent_negative = false;
  bool complete = s.any_digit;
  if (complete && p != end) {
    if (is_exponent_letter(*p)) {
      ++p;
      if (p != end && is_sign(*p)) {
        exponent_negative = *p++ == '-';
        complete = p != end && is_digit(*p);
      }
      p = read_exponent_digits(p, end, exponent);
    } else if (is_sign(*p)) {
      exponent_negative = *p++ == '-';
      complete = p != end && is_digit(*p);
      p = read_exponent_digits(p, end, exponent);
    }
  }
  if (!complete || p != end) {
    // Everything before `p` fitted the grammar; a stray character anywhere after it is the
    // stronger fault.
    for (const char* q = p; q != end; ++q)
      if (!is_number_character(*q)) return {0.0f, ScanError::real4_invalid_character};
    return {0.0f, s.any_digit ? ScanError::real4_misplaced : ScanError::real4_no_digit};
  }

  float value = 0.0f;
  if (!to_binary(s, exponent_negative ? -exponent : exponent, negative, false, value))
    return {0.0f, ScanError::real4_overflow};
  return {value, ScanError::none};
}

} // namespace recio
