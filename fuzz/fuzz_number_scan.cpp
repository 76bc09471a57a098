// Fuzz target for the number scanners: value tokens for 8-byte reals, 4-byte integers and 4-byte reals.
//
// The input is cut into a token the way a free-format statement cuts one for each item
// kind, and the token goes to the scanner of that kind. Every outcome must be a value or
// one of the kind's messages. Tokens that spell a number (sign, mantissa, exponent with
// E, D or Q or a bare sign) are converted here as well, by std::from_chars on the same
// decimal value written in plain form, and the bits must agree; logical constants and
// the words INF, INFINITY and NAN are checked against their fixed results.
#include "core/number_scan.h"
#include "support/scan_message.h"
#include "support/value_text.h"

#include <algorithm>
#include <bit>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>

namespace {

using recio::ScanError;

[[noreturn]] void fail(const char* scanner, std::string_view token, const std::string& why) {
  std::fprintf(stderr, "%s mismatch on token [%.*s]: %s\n", scanner, static_cast<int>(token.size()),
               token.data(), why.c_str());
  std::abort();
}

using test_support::show;

// The token a statement hands to a scanner: from the start up to the next character
// that ends a value, never empty.
std::string_view cut(std::string_view input, std::string_view enders) {
  return input.substr(0, std::min(input.find_first_of(enders), input.size()));
}

char upper(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }

bool is_digit(char c) { return c >= '0' && c <= '9'; }

std::string upper_text(std::string_view s) {
  std::string u;
  for (char c : s) u += upper(c);
  return u;
}

// A number token split into its parts: sign, mantissa digits (leading zeros removed),
// the count of those digits after the decimal point, and the exponent.
struct Number {
  bool negative = false;
  std::string digits;         ///< significant digits of the mantissa, no leading zeros
  long long fraction = 0;     ///< how many of the mantissa's digits follow the point
  long long exponent = 0;     ///< saturated at +-10^12
  bool huge_exponent = false; ///< the exponent's magnitude exceeds 10^6
};

// Parses a number: optional sign; digits with at most one point and at least one digit;
// then an exponent letter (E, D, Q, either case) with an optional sign and digits (none
// meaning 0), or a sign and at least one digit. False for anything else.
bool parse_number(std::string_view t, Number& n) {
  std::size_t i = 0;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) n.negative = t[i++] == '-';
  bool point = false;
  bool any_digit = false;
  for (; i < t.size(); ++i) {
    const char c = t[i];
    if (is_digit(c)) {
      any_digit = true;
      if (!(n.digits.empty() && c == '0')) n.digits += c;
      if (point) ++n.fraction;
    } else if (c == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  if (!any_digit) return false;
  // Leading zeros after the point still count among the decimals.
  if (i == t.size()) return true;
  bool letter = false;
  const char c = upper(t[i]);
  if (c == 'E' || c == 'D' || c == 'Q') {
    letter = true;
    ++i;
  }
  bool exponent_negative = false;
  bool signed_exponent = false;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) {
    exponent_negative = t[i++] == '-';
    signed_exponent = true;
  }
  if (!letter && !signed_exponent) return false;
  std::size_t exponent_digits = 0;
  long long e = 0;
  for (; i < t.size() && is_digit(t[i]); ++i) {
    ++exponent_digits;
    e = e * 10 + (t[i] - '0');
    if (e > 1'000'000'000'000LL) e = 1'000'000'000'000LL;
  }
  if (i != t.size()) return false;
  if (signed_exponent && exponent_digits == 0) return false;
  n.exponent = exponent_negative ? -e : e;
  n.huge_exponent = e > 1'000'000;
  return true;
}

// The decimal value in plain form, digits and a decimal exponent: "123e-2".
std::string plain(const std::string& digits, long long exponent, bool negative) {
  return (negative ? "-" : "") + digits + "e" + std::to_string(exponent);
}

// The value nearest to a plain decimal, ties to even; from_chars refuses results that
// overflow or underflow to zero, and strtod then gives the infinity or the zero.
template <class T> T nearest(const std::string& text) {
  T v{};
  const auto r = std::from_chars(text.data(), text.data() + text.size(), v);
  if (r.ec == std::errc() && r.ptr == text.data() + text.size()) return v;
  if (r.ec != std::errc::result_out_of_range) {
    std::fprintf(stderr, "from_chars refused the plain form [%s]\n", text.c_str());
    std::abort();
  }
  if constexpr (std::is_same_v<T, float>) {
    return std::strtof(text.c_str(), nullptr);
  } else {
    return std::strtod(text.c_str(), nullptr);
  }
}

// The expected value of a number of `n`, or an overflow (infinity) when the exponent
// is too large to write. Scientific exponents of this size leave no doubt.
template <class T>
T expected_value(const Number& n, const std::string& digits, long long exponent) {
  const T zero = n.negative ? -T(0) : T(0);
  if (digits.empty()) return zero;
  if (n.huge_exponent || exponent > 1'000'000 || exponent < -1'000'000) {
    return exponent > 0 ? std::numeric_limits<T>::infinity() : zero;
  }
  return nearest<T>(plain(digits, exponent, n.negative));
}

// ---------------------------------------------------------------------------

void check_real8(std::string_view token) {
  const recio::Real8Scan s = recio::scan_real8(token);
  const int message = test_support::scan_message(s.error);
  const char* who = "scan_real8";
  if (s.error == ScanError::none) {
    if (message != 0) fail(who, token, "success carries message " + std::to_string(message));
  } else {
    if (message != 59 && message != 64) fail(who, token, "message " + std::to_string(message));
    if (std::bit_cast<std::uint64_t>(s.value) != 0) fail(who, token, "refused token with a value");
  }

  // Logical constants: T or F first, or a point followed by T or F.
  const char c0 = upper(token[0]);
  const char c1 = token.size() > 1 ? upper(token[1]) : '\0';
  if (c0 == 'T' || c0 == 'F' || (c0 == '.' && (c1 == 'T' || c1 == 'F'))) {
    const bool truth = c0 == 'T' || (c0 == '.' && c1 == 'T');
    const double want = truth ? -1.0 : 0.0;
    if (s.error != ScanError::none ||
        std::bit_cast<std::uint64_t>(s.value) != std::bit_cast<std::uint64_t>(want))
      fail(who, token, "logical constant gave " + show(s.value));
    return;
  }
  // Words: I or N first, or first after a sign.
  const std::size_t w = (token[0] == '+' || token[0] == '-') ? 1 : 0;
  if (w < token.size() && (upper(token[w]) == 'I' || upper(token[w]) == 'N')) {
    const std::string word = upper_text(token.substr(w));
    const bool negative = token[0] == '-';
    if (word == "INF" || word == "INFINITY") {
      if (s.error != ScanError::none || !std::isinf(s.value) || std::signbit(s.value) != negative)
        fail(who, token, "infinity gave " + show(s.value));
    } else if (word == "NAN") {
      const auto bits = std::bit_cast<std::uint64_t>(s.value);
      if (s.error != ScanError::none || !std::isnan(s.value) || (bits & (1ULL << 51)) == 0 ||
          std::signbit(s.value) != negative)
        fail(who, token, "not-a-number gave " + show(s.value));
    } else if (message != 64) {
      fail(who, token, "unknown word gave message " + std::to_string(message));
    }
    return;
  }
  Number n;
  if (!parse_number(token, n)) {
    if (s.error == ScanError::none) fail(who, token, "not a number, yet read as " + show(s.value));
    return;
  }
  const double want = expected_value<double>(n, n.digits, n.exponent - n.fraction);
  if (std::isinf(want)) {
    if (s.error != ScanError::overflow) fail(who, token, "expected an overflow (64)");
  } else if (s.error != ScanError::none ||
             std::bit_cast<std::uint64_t>(s.value) != std::bit_cast<std::uint64_t>(want)) {
    fail(who, token,
         "expected " + show(want) + ", got " + show(s.value) + " with message " +
             std::to_string(message));
  }
}

void check_int32(std::string_view token) {
  const recio::Int32Scan s = recio::scan_int32(token);
  const int message = test_support::scan_message(s.error);
  const char* who = "scan_int32";
  std::size_t i = (token[0] == '+' || token[0] == '-') ? 1 : 0;
  const bool negative = token[0] == '-';
  bool digits_only = true;
  for (std::size_t k = i; k < token.size(); ++k) digits_only = digits_only && is_digit(token[k]);
  if (!digits_only) {
    if (message != 173) fail(who, token, "expected message 173, got " + std::to_string(message));
    return;
  }
  while (i < token.size() && token[i] == '0') ++i;
  const std::string_view digits = token.substr(i);
  long long want = 0;
  bool in_range = digits.size() <= 10;
  if (in_range && !digits.empty()) {
    std::from_chars(digits.data(), digits.data() + digits.size(), want);
    if (negative) want = -want;
    in_range = want >= INT32_MIN && want <= INT32_MAX;
  }
  if (!in_range) {
    if (message != 171) fail(who, token, "expected message 171, got " + std::to_string(message));
  } else if (s.error != ScanError::none || s.value != want) {
    fail(who, token,
         "expected " + std::to_string(want) + ", got " + std::to_string(s.value) +
             " with message " + std::to_string(message));
  }
}

void check_real4(std::string_view token) {
  const recio::Real4Scan s = recio::scan_real4(token);
  const int message = test_support::scan_message(s.error);
  const char* who = "scan_real4";
  if (s.error == ScanError::none) {
    if (message != 0) fail(who, token, "success carries message " + std::to_string(message));
  } else {
    if (message != 173 && message != 176) fail(who, token, "message " + std::to_string(message));
    if (std::bit_cast<std::uint32_t>(s.value) != 0) fail(who, token, "refused token with a value");
  }
  // The words INF and NAN, with an optional sign and nothing after them.
  const std::size_t w = (token[0] == '+' || token[0] == '-') ? 1 : 0;
  const std::string word = upper_text(token.substr(w));
  const bool negative = token[0] == '-';
  if (word == "INF") {
    if (s.error != ScanError::none || !std::isinf(s.value) || std::signbit(s.value) != negative)
      fail(who, token, "infinity gave " + show(s.value));
    return;
  }
  if (word == "NAN") {
    const auto bits = std::bit_cast<std::uint32_t>(s.value);
    if (s.error != ScanError::none || !std::isnan(s.value) || (bits & (1U << 22)) == 0 ||
        std::signbit(s.value) != negative)
      fail(who, token, "not-a-number gave " + show(s.value));
    return;
  }
  Number n;
  if (!parse_number(token, n)) {
    if (message != 173)
      fail(who, token, "not a number, expected 173, got " + std::to_string(message));
    return;
  }
  // Only the first 10 significant digits count; the rest are dropped without rounding.
  std::string digits = n.digits;
  long long exponent = n.exponent - n.fraction;
  if (digits.size() > 10) {
    exponent += static_cast<long long>(digits.size()) - 10;
    digits.resize(10);
  }
  const float want = expected_value<float>(n, digits, exponent);
  if (std::isinf(want)) {
    if (s.error != ScanError::real4_overflow) fail(who, token, "expected an overflow (176)");
  } else if (s.error != ScanError::none ||
             std::bit_cast<std::uint32_t>(s.value) != std::bit_cast<std::uint32_t>(want)) {
    fail(who, token,
         "expected " + show(want) + ", got " + show(s.value) + " with message " +
             std::to_string(message));
  }
}

// The input as the record of an array row: scan_real4_run must store, for each value it
// takes, exactly what scan_real4 gives for that value's token (which check_real4 holds to
// the exact reference), stop just after the last of them, and take nothing that is not
// a whole value. With slack, the bytes after the record are digits, so that a token read
// on past the record's end would show.
void check_real4_run(std::string_view record, std::size_t slack) {
  constexpr std::size_t room = 64;
  float values[room];
  // Exactly the record and its slack on the heap, so that a read beyond them is seen.
  const std::unique_ptr<char[]> text(new char[record.size() + slack]);
  std::memcpy(text.get(), record.data(), record.size());
  std::memset(text.get() + record.size(), '7', slack);
  const char* const begin = text.get();
  const char* const end = begin + record.size();
  // The run starts at a value, as the statement has skipped the blanks before it.
  const char* first = begin;
  while (first != end && (*first == ' ' || *first == '\t')) ++first;
  if (first == end || *first == ',' || *first == '/') return;
  const char* p = first;
  const std::size_t n = recio::scan_real4_run(p, end, slack, values, room);
  if (p < first || p > end) fail("scan_real4_run", record, "stopped outside the record");
  if (n == 0 && p != first) fail("scan_real4_run", record, "moved without taking a value");
  const char* q = first;
  for (std::size_t k = 0; k < n; ++k) {
    int commas = 0;
    for (; q != end && (*q == ' ' || *q == '\t' || *q == ','); ++q) commas += *q == ',';
    // Two commas stand for a null value between them, which the run leaves to the caller.
    if (commas > 1) fail("scan_real4_run", record, "took a value after a null value");
    const char* t = q;
    while (q != end && *q != ' ' && *q != '\t' && *q != ',' && *q != '/') ++q;
    const std::string_view token(t, static_cast<std::size_t>(q - t));
    if (token.empty()) fail("scan_real4_run", record, "took an empty value");
    const recio::Real4Scan s = recio::scan_real4(token);
    if (s.error != ScanError::none)
      fail("scan_real4_run", token, "took a value scan_real4 refuses");
    if (std::bit_cast<std::uint32_t>(s.value) != std::bit_cast<std::uint32_t>(values[k]))
      fail("scan_real4_run", token,
           "stored " + show(values[k]) + ", scan_real4 gives " + show(s.value));
    check_real4(token);
  }
  if (n != 0 && q != p) fail("scan_real4_run", record, "did not stop after its last value");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  // An 8-byte real token also ends at ")"; the other kinds take it as a character.
  if (const std::string_view t = cut(input, std::string_view(" \t,/)", 5)); !t.empty())
    check_real8(t);
  if (const std::string_view t = cut(input, std::string_view(" \t,/", 4)); !t.empty()) {
    check_int32(t);
    check_real4(t);
  }
  // A record holds no line feed.
  const std::string_view record = input.substr(0, std::min(input.find('\n'), input.size()));
  check_real4_run(record, 0);
  check_real4_run(record, 16);
  return 0;
}
