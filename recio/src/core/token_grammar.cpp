// Token grammar: a cut value token read by the number rules, its faults told apart, then converted.
#include "core/token_grammar.h"

#include "core/exact_conversion.h"
#include "core/number_chars.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace recio::scan {
namespace {

// Saturation bound for exponent digits: far beyond the decimal range of any real, and
// small enough that adding the mantissa's own scale can never overflow an int64.
constexpr std::int64_t exponent_cap = 1'000'000'000'000;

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

} // namespace

Real8Scan real8_grammar(std::string_view token) noexcept {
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

  // The number grammar is parsed directly. A token that parses completely keeps every
  // lexical rule, so those rules are only checked once the parse stops early,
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

Real4Scan real4_grammar(std::string_view token) noexcept {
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

} // namespace recio::scan

namespace recio {

// Integer items have this grammar only: no faster stage reads them.
Int32Scan scan_int32(std::string_view token) noexcept {
  using scan::is_digit;
  const char* p = token.data();
  const char* const end = p + token.size();
  bool negative = false;
  if (p != end && scan::is_sign(*p)) negative = *p++ == '-';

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

} // namespace recio
