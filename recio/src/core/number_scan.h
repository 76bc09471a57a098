// Number scanning: one cut value token to an 8-byte real, a 4-byte integer or a 4-byte real.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace recio {

/// Why a value token was refused. Each malformed-input rule has its own enumerator;
/// each convention set maps a refusal to its own message number.
enum class ScanError : std::uint8_t {
  /// The token is a value.
  none,

  // 8-byte real items: lexical faults.
  /// A character no number holds ("abc", "1;5", "12%", "+T").
  invalid_character,
  /// A second decimal point ("1.2.3").
  second_point,
  /// A second exponent letter ("1E5E2", "1D2Q3").
  second_exponent_letter,
  /// An exponent letter with no digit since the start or the last sign (".E5", "+E5").
  letter_without_digit,
  /// A sign directly after a sign ("--1", "1E+-5").
  sign_after_sign,
  /// The token ends with no digit after its start or its last sign ("-", ".", "1E+").
  missing_digit,
  /// An I or N after the first character, a leading sign apart ("1NAN", "-1INF").
  misplaced_word_letter,

  // 8-byte real items: conversion faults.
  /// The magnitude rounds beyond the largest finite double ("1.5E+400").
  overflow,
  /// Characters left after a complete number ("1E5-3", "1-2-3", "1E5.2").
  characters_after_number,
  /// A lone point stands for the mantissa before a sign exponent (".-5").
  no_mantissa_digit,
  /// A word beginning with I or N other than INF, INFINITY and NAN ("INFIN", "N").
  unknown_word,

  // Integer items of the console convention set.
  /// Anything but one leading sign and digits ("104.0", "1E3", "+-1").
  integer_invalid_character,
  /// Outside -2147483648 to 2147483647 ("2147483648").
  integer_out_of_range,

  // 4-byte real items of the console convention set.
  /// A character no number holds, logical constants included ("T", "1;5").
  real4_invalid_character,
  /// No digit in the mantissa (".", "+", "E5", ".E5").
  real4_no_digit,
  /// A point, sign or exponent letter where none may stand ("1.2.3", "1E5-3", "1E+").
  real4_misplaced,
  /// A word other than INF and NAN ("INFINITY", "NANQ").
  real4_unknown_word,
  /// The magnitude rounds beyond the largest finite float ("1E39").
  real4_overflow,
};

struct Real8Scan {
  double value;    ///< the value; 0.0 when `error` is set
  ScanError error; ///< ScanError::none, or why the token was refused
};

/// One value token for an 8-byte real item of the batch convention set. The caller has
/// already cut the token: it runs from the first non-blank character up to (not including)
/// the next space, tab, comma, slash or ")" or the end of the record, and is never empty.
///
/// - Logical constants: a first character T or F (either case), or a period followed by
///   T or F, gives -1.0 for T and 0.0 for F whatever follows ("TOTAL", ".FALSE.").
/// - Words: a first character, or first after a sign, I or N (either case) makes a word:
///   INF and INFINITY give an infinity of the sign, NAN a quiet NaN (a "-" sets its sign
///   bit); any other word is refused as unknown.
/// - Numbers: sign, digits with at most one point, then an exponent (E, D or Q in either
///   case, an optional sign and digits, no digits meaning 0; or a sign and digits). A token
///   that breaks a lexical rule is refused as a lexical fault; characters left after a complete
///   number and magnitudes that round beyond the largest finite double as conversion faults.
///   The result is the double nearest to the decimal value, ties to even, for any number of
///   digits; subnormals are produced and smaller magnitudes give a zero of the number's sign.
Real8Scan scan_real8(std::string_view token) noexcept;

struct Int32Scan {
  std::int32_t value; ///< the value; 0 when `error` is set
  ScanError error;    ///< ScanError::none, or why the token was refused
};

/// Console convention set, integer item: optional sign and decimal digits; a sign alone gives 0;
/// any other character is integer_invalid_character; outside int32, integer_out_of_range. Token already cut (runs to next blank,
/// tab, comma or slash or end of record), never empty. Repeat counts, quotes and '*' are
/// handled by the caller, not here. A character fault takes precedence over the range.
Int32Scan scan_int32(std::string_view token) noexcept;

struct Real4Scan {
  float value;     ///< the value; 0.0f when `error` is set
  ScanError error; ///< ScanError::none, or why the token was refused
};

/// Console convention set, 4-byte real item: optional sign; digits with at most one point
/// (".5", "5." valid); optional exponent: E/D/Q either case + optional sign + digits ("1E" is
/// exponent 0), or a sign directly after the mantissa ("1.5-3"). Only the first 10 significant
/// digits of the mantissa count, later ones dropped without rounding; then the nearest binary32,
/// ties to even; magnitudes below half the smallest subnormal give a zero of the sign.
/// INF and NAN (any case, optional sign, nothing after; "INFINITY" refused) give infinity / NaN
/// of that sign. No logical constants. Any other character is refused; a magnitude that rounds beyond
/// the largest binary32 is real4_overflow. A token with no mantissa digit (".", "+", "-", "E5") and a sign
/// with no digit after it ("1E+", "1.5-") are refused as well.
Real4Scan scan_real4(std::string_view token) noexcept;

/// The fast paths of scan_real8 and scan_real4 for text not yet cut into a token. At the
/// start of [first, last) they read a plain number: a sign, digits with at most one point
/// and an optional exponent (E, D or Q with an optional sign and digits, or a sign and
/// digits), with few enough significant digits and a small enough exponent for an exact
/// conversion in one floating-point operation. They return where the number stops and
/// set `value` to exactly what scan_real8 / scan_real4 give for the token [first, stop)
/// — so a caller whose token would end at that point may take the value as it is. They
/// return nullptr, leaving `value` alone, for any other text: a word, a fault, more
/// digits, a larger exponent, a value that needs the general conversion. Nothing is
/// refused here; the caller then cuts the token and calls the full scanner.
const char* scan_plain_real8(const char* first, const char* last, double& value) noexcept;
const char* scan_plain_real4(const char* first, const char* last, float& value) noexcept;

/// scan_plain_real4 for text after which `slack` more bytes may be read (their content
/// does not matter): a number of fewer than 16 characters is read from one window of 16
/// characters at `first`, straight from memory when the text and its slack hold 16.
const char* scan_plain_real4(const char* first, const char* last, std::size_t slack,
                             float& value) noexcept;

/// The values of a run of 4-byte real items as most records of an array file hold them:
/// plain numbers of fewer than 16 characters, separated by blanks (space, tab) with at
/// most one comma among them. From the value at `first` on, stores up to `count` values
/// in `out`, each exactly what scan_real4 gives for its token, and stops before a value
/// it does not take (any other form, or one that ends at a character other than a blank,
/// comma or slash), at a second comma, a slash or the end of the text. Returns how many
/// values it stored and sets `first` just after the last of them; `slack` bytes after
/// `last` may be read. The separators after that value are left to the caller, as is
/// everything this does not take.
std::size_t scan_real4_run(const char*& first, const char* last, std::size_t slack, float* out,
                           std::size_t count) noexcept;

} // namespace recio
