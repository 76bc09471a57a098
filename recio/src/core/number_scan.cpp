// Number scanning: value tokens to exact binary64 / binary32 reals and to 4-byte integers.
#include "number_scan.h"

#include <cassert>
#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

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
  if (static_cast<std::size_t>(end - p) != word.size())
    return false;
  for (char w : word)
    if (lower(*p++) != w)
      return false;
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
    while (p != end && *p == '0')
      ++p;
    if (fraction)
      s.scale -= p - first;
  }
  const char* const kept = p;
  while (p != end && is_digit(*p) && s.count < Capacity)
    s.digits[s.count++] = *p++;
  if (fraction)
    s.scale -= p - kept;
  const char* const dropped = p;
  for (; p != end && is_digit(*p); ++p)
    if (*p != '0')
      s.inexact = true;
  if (!fraction)
    s.scale += p - dropped;
  if (p != first)
    s.any_digit = true;
  return p;
}

// Reads digits with at most one decimal point starting at `p`; returns where they stop.
template <std::size_t Capacity>
const char* read_mantissa(const char* p, const char* end, Significand<Capacity>& s) {
  p = read_digits(p, end, s, false);
  if (p != end && *p == '.')
    p = read_digits(p + 1, end, s, true);
  return p;
}

// Reads exponent digits starting at `p` into `value` (saturating); returns where they stop.
const char* read_exponent_digits(const char* p, const char* end, std::int64_t& value) {
  std::int64_t v = 0;
  for (; p != end && is_digit(*p); ++p)
    if (v < exponent_cap)
      v = v * 10 + (*p - '0');
  value = v;
  return p;
}

// Decimal orders of magnitude beyond which no conversion is needed. A nonzero value with
// order k lies in [10^(k-1), 10^k).
template <class T> struct DecimalRange;
template <> struct DecimalRange<double> {
  // 10^309 exceeds DBL_MAX + half an ulp; 10^-324 is below half the smallest subnormal.
  static constexpr std::int64_t overflow_order = 310;
  static constexpr std::int64_t zero_order = -324;
};
template <> struct DecimalRange<float> {
  // 10^39 exceeds FLT_MAX + half an ulp; 10^-46 is below half the smallest subnormal.
  static constexpr std::int64_t overflow_order = 40;
  static constexpr std::int64_t zero_order = -46;
};

// Converts digits x 10^(scale + exponent) to the nearest T, ties to even. With `sticky`, a
// dropped nonzero tail is represented by one extra digit 1: as long as the kept digits reach
// past the longest decimal expansion of a halfway point between two neighbouring T values,
// the marked value rounds exactly as the full one would. Returns false when the magnitude
// rounds beyond the largest finite T.
template <class T, std::size_t Capacity>
bool to_binary(Significand<Capacity>& s, std::int64_t exponent, bool negative, bool sticky,
               T& out) {
  const T sign = negative ? T(-1) : T(1);
  if (s.count == 0) {
    out = std::copysign(T(0), sign);
    return true;
  }
  std::int64_t scale = s.scale + exponent;
  const std::int64_t order = scale + static_cast<std::int64_t>(s.count);
  if (order >= DecimalRange<T>::overflow_order)
    return false;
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
    if (order > 0)
      return false;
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
      if (after_sign)
        return ScanError::sign_after_sign;
      after_sign = true;
      digit_since_mark = false;
      continue;
    }
    after_sign = false;
    if (c == '.') {
      if (point)
        return ScanError::second_point;
      point = true;
    } else if (is_exponent_letter(c)) {
      if (letter)
        return ScanError::second_exponent_letter;
      if (!digit_since_mark)
        return ScanError::letter_without_digit;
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
// The second convention set counts the first 10 significant digits only.
constexpr std::size_t real4_digits = 10;

} // namespace

int scan_message(ScanError error) noexcept {
  switch (error) {
  case ScanError::none:
    return 0;
  case ScanError::invalid_character:
  case ScanError::second_point:
  case ScanError::second_exponent_letter:
  case ScanError::letter_without_digit:
  case ScanError::sign_after_sign:
  case ScanError::missing_digit:
  case ScanError::misplaced_word_letter:
    return 59;
  case ScanError::overflow:
  case ScanError::characters_after_number:
  case ScanError::no_mantissa_digit:
  case ScanError::unknown_word:
    return 64;
  case ScanError::integer_out_of_range:
    return 171;
  case ScanError::integer_invalid_character:
  case ScanError::real4_invalid_character:
  case ScanError::real4_no_digit:
  case ScanError::real4_misplaced:
  case ScanError::real4_unknown_word:
    return 173;
  case ScanError::real4_overflow:
    return 176;
  }
  return 0;
}

Real8Scan scan_real8(std::string_view token) noexcept {
  const char* p = token.data();
  const char* const end = p + token.size();
  if (p == end)
    return {0.0, ScanError::missing_digit};

  if (is_logical_letter(p[0]) || (p[0] == '.' && token.size() > 1 && is_logical_letter(p[1]))) {
    const char letter = p[0] == '.' ? p[1] : p[0];
    return {lower(letter) == 't' ? -1.0 : 0.0, ScanError::none};
  }

  bool negative = false;
  if (is_sign(*p))
    negative = *p++ == '-';
  if (p != end && is_word_letter(*p))
    return real8_word(p, end, negative);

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
    if (ScanError fault = lexical_fault(token); fault != ScanError::none)
      return {0.0, fault};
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
  if (p != end && is_sign(*p))
    negative = *p++ == '-';

  // Magnitudes are tracked up to just past 2^31; any larger one is out of range anyway.
  constexpr std::uint64_t past_range = std::uint64_t{1} << 32;
  std::uint64_t magnitude = 0;
  for (; p != end; ++p) {
    if (!is_digit(*p))
      return {0, ScanError::integer_invalid_character};
    if (magnitude < past_range)
      magnitude = magnitude * 10 + static_cast<std::uint64_t>(*p - '0');
  }
  const std::uint64_t limit = negative ? std::uint64_t{1} << 31 : (std::uint64_t{1} << 31) - 1;
  if (magnitude > limit)
    return {0, ScanError::integer_out_of_range};
  const std::int64_t value =
      negative ? -static_cast<std::int64_t>(magnitude) : static_cast<std::int64_t>(magnitude);
  return {static_cast<std::int32_t>(value), ScanError::none};
}

Real4Scan scan_real4(std::string_view token) noexcept {
  const char* p = token.data();
  const char* const end = p + token.size();
  bool negative = false;
  if (p != end && is_sign(*p))
    negative = *p++ == '-';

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
      if (!is_number_character(*q))
        return {0.0f, ScanError::real4_invalid_character};
    return {0.0f, s.any_digit ? ScanError::real4_misplaced : ScanError::real4_no_digit};
  }

  float value = 0.0f;
  if (!to_binary(s, exponent_negative ? -exponent : exponent, negative, false, value))
    return {0.0f, ScanError::real4_overflow};
  return {value, ScanError::none};
}

} // namespace recio
