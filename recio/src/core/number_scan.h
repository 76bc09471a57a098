// Number scanning: a value token to an 8-byte real, a 4-byte integer or a 4-byte real, in stages.
#pragma once

#include <array>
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

/// The stages of the number reader, fastest first. A value is tried by each stage at most
/// once, in this order, from the first that applies: a stage either decides it (with
/// exactly the grammar's result) or declines it, and a declined value goes on to the next
/// stage, never back to one that has declined it. The grammar decides every token.
enum class ScanStage : std::uint8_t {
  /// The run decoder: the values of an array row, many a call (4-byte reals; scan_real4_run).
  run,
  /// The window reader: one plain number of fewer than 16 characters (4-byte reals).
  window,
  /// The plain reader: a plain number of few significant digits and a small exponent.
  plain,
  /// The token grammar and the exact conversion: a cut token, refused or converted.
  grammar,
};

/// What the stages have made of one value of text not yet cut into a token. With a `stop`,
/// `stage` read the number [value start, stop) as `value`; without one (nullptr), every
/// stage before `stage` declined the value, and `stage` is the next to try it.
template <class T> struct StageRead {
  const char* stop = nullptr;
  T value{};
  ScanStage stage = ScanStage::run;
};

/// The characters that end a value token, by character code (the rules of a statement).
using TokenEnds = std::array<bool, 256>;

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
///
/// The stages from `from` on read it (the plain reader, then the grammar); a caller whose
/// fast stages have declined the token already passes ScanStage::grammar.
Real8Scan scan_real8(std::string_view token, ScanStage from = ScanStage::plain) noexcept;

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
///
/// The stages from `from` on read it, as for scan_real8 (the window and the run need text
/// not yet cut: from them on, the plain reader is the first asked).
Real4Scan scan_real4(std::string_view token, ScanStage from = ScanStage::plain) noexcept;

/// The driver of the fast stages for one value of an item, over text not yet cut: from
/// where `so_far` leaves the value (by default no stage has seen it), the window reader (4-byte
/// reals, with `slack` more bytes readable after `last`) and the plain reader, each once.
/// A number they read counts when it ends at `last` or at a character of `ends`: the result
/// then has its stop and the stage that decided. Otherwise its stop is nullptr and its stage
/// ScanStage::grammar: the caller cuts the token and hands it to scan_real4 / scan_real8
/// from the grammar on. Nothing is refused here.
StageRead<float> read_real4(const char* first, const char* last, std::size_t slack,
                            const TokenEnds& ends, StageRead<float> so_far = {}) noexcept;

/// The same for 8-byte reals, whose only fast stage is the plain reader: where the number
/// ends, with `value` set, when the plain reader decided the value; nullptr (value left
/// alone) when it declined it, and the token is the grammar's.
const char* read_real8(const char* first, const char* last, const TokenEnds& ends,
                       double& value) noexcept;

/// The plain reader alone, for text not yet cut. At the start of [first, last) it reads a
/// plain number: a sign, digits with at most one point and an optional exponent (E, D or Q
/// with an optional sign and digits, or a sign and digits), with few enough significant
/// digits and a small enough exponent for an exact conversion in one floating-point
/// operation. It returns where the number stops and sets `value` to exactly what
/// scan_real8 / scan_real4 give for the token [first, stop) — so a caller whose token
/// would end at that point may take the value as it is. It returns nullptr, leaving `value`
/// alone, for any other text: a word, a fault, more digits, a larger exponent, a value that
/// needs the exact conversion. Nothing is refused here.
const char* scan_plain_real8(const char* first, const char* last, double& value) noexcept;
const char* scan_plain_real4(const char* first, const char* last, float& value) noexcept;

/// The window reader, then the plain reader, for text after which `slack` more bytes may be
/// read (their content does not matter): a number of fewer than 16 characters is read from
/// one window of 16 characters at `first`, straight from memory when the text and its slack
/// hold 16. Returns as scan_plain_real4 does.
const char* scan_plain_real4(const char* first, const char* last, std::size_t slack,
                             float& value) noexcept;

/// Where a run of values stopped, for the value there that it did not store.
struct RunStop {
  /// The start of that value; nullptr when the run stopped at a second comma, a slash, the
  /// end of the text or after `count` values.
  const char* at = nullptr;
  /// What the run decoder and the window reader made of it (when `at` is set): the window
  /// reader's number, which ends at neither a blank, a comma nor a slash, or the value
  /// declined and the plain reader next.
  StageRead<float> read;
};

/// The values of a run of 4-byte real items as most records of an array file hold them:
/// plain numbers of fewer than 16 characters, separated by blanks (space, tab) with at
/// most one comma among them. From the value at `first` on, stores up to `count` values
/// in `out`, each exactly what scan_real4 gives for its token, and stops before a value
/// it does not take (any other form, or one that ends at a character other than a blank,
/// comma or slash), at a second comma, a slash or the end of the text. Returns how many
/// values it stored and sets `first` just after the last of them; `slack` bytes after
/// `last` may be read. The separators after that value are left to the caller, as is
/// everything this does not take; `left` tells what became of the value it stopped at,
/// which read_real4 carries on from.
std::size_t scan_real4_run(const char*& first, const char* last, std::size_t slack, float* out,
                           std::size_t count, RunStop& left) noexcept;

/// scan_real4_run for a caller that reads the value it stopped at afresh.
inline std::size_t scan_real4_run(const char*& first, const char* last, std::size_t slack,
                                  float* out, std::size_t count) noexcept {
  RunStop left;
  return scan_real4_run(first, last, slack, out, count, left);
}

} // namespace recio
