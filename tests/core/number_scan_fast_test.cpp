// Differential tests of the scanner's plain-number fast paths against exact conversions.
#include "core/number_scan.h"
#include "oracle/exact_decimal.h"
#include "support/scan_message.h"
#include "support/value_text.h"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iostream>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace recio {
namespace {

using test_support::scan_message;

constexpr std::uint64_t seed = 0x5eed'0006'0001ULL;

using test_support::show;

// A number token built from its parts, so that its exact decimal value is known.
struct Token {
  std::string text;
  bool negative = false;
  std::string digits; // the mantissa's digits, point removed, leading zeros included
  long exponent = 0;  // value = digits x 10^exponent
};

// The nearest float to the decimal made of the first 10 significant digits of `t`, the
// rest dropped without rounding, by the standard library's exact conversion.
float reference_real4(const Token& t) {
  const std::size_t first = t.digits.find_first_not_of('0');
  if (first == std::string::npos) return t.negative ? -0.0f : 0.0f;
  std::string kept = t.digits.substr(first, 10);
  const long scale = t.exponent + static_cast<long>(t.digits.size() - first - kept.size());
  const std::string text = kept + "e" + std::to_string(scale);
  float v = 0.0f;
  const auto r = std::from_chars(text.data(), text.data() + text.size(), v);
  EXPECT_EQ(r.ec, std::errc{}) << text;
  return t.negative ? -v : v;
}

// The nearest double to the whole decimal.
double reference_real8(const Token& t) {
  const std::string text = (t.digits.empty() ? "0" : t.digits) + "e" + std::to_string(t.exponent);
  double v = 0.0;
  const auto r = std::from_chars(text.data(), text.data() + text.size(), v);
  EXPECT_EQ(r.ec, std::errc{}) << text;
  return t.negative ? -v : v;
}

// Random plain numbers in the forms the files use and some they rarely do: leading
// zeros, long mantissas, a point anywhere or none, exponents with E, D or Q in either
// case, with or without a sign, bare signed exponents, and "1E" (exponent 0). The
// decimal orders stay within the normal range of floats.
class TokenMaker {
public:
  explicit TokenMaker(std::uint64_t s) : rng_(s) {}

  Token next() {
    Token t;
    const auto roll = [&](int n) { return static_cast<int>(rng_() % static_cast<unsigned>(n)); };
    const int sign = roll(3);
    t.negative = sign == 1;
    if (sign == 1) t.text += '-';
    if (sign == 2) t.text += '+';
    std::string integer = random_digits(roll(4) == 0 ? 0 : 1 + roll(roll(5) == 0 ? 14 : 6));
    std::string fraction;
    const bool point = roll(5) != 0 || integer.empty();
    if (point) fraction = random_digits((integer.empty() ? 1 : 0) + roll(roll(5) == 0 ? 16 : 8));
    if (roll(6) == 0) integer = std::string(static_cast<std::size_t>(1 + roll(12)), '0') + integer;
    if (point && roll(8) == 0)
      fraction = std::string(static_cast<std::size_t>(1 + roll(25)), '0') + fraction;
    t.text += integer;
    if (point) t.text += '.' + fraction;
    t.digits = integer + fraction;
    t.exponent = -static_cast<long>(fraction.size());

    // A power that keeps the value within about 10^-35 to 10^35.
    const long order =
        static_cast<long>(integer.size()) - static_cast<long>(leading_zeros(t.digits));
    long power = static_cast<long>(roll(41)) - 20;
    if (order + power > 35) power = 35 - order;
    if (order + power < -35) power = -35 - order;
    switch (roll(5)) {
    case 0: break; // no exponent
    case 1:
    case 2: {
      static constexpr char letters[] = "EeDdQq";
      t.text += letters[roll(6)];
      if (power == 0 && roll(4) == 0) break; // "1E": exponent 0
      if (power < 0 || roll(2) == 0) t.text += power < 0 ? '-' : '+';
      t.text += std::to_string(power < 0 ? -power : power);
      t.exponent += power;
      break;
    }
    default:
      t.text += power < 0 ? '-' : '+';
      t.text += std::to_string(power < 0 ? -power : power);
      t.exponent += power;
      break;
    }
    return t;
  }

private:
  std::string random_digits(int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += static_cast<char>('0' + rng_() % 10);
    return s;
  }
  static std::size_t leading_zeros(const std::string& s) {
    const std::size_t first = s.find_first_not_of('0');
    return first == std::string::npos ? s.size() : first;
  }
  std::mt19937_64 rng_;
};

class FastScan : public ::testing::Test {
protected:
  void SetUp() override {
    std::cout << "random seed 0x" << std::hex << seed << std::dec << "\n";
    RecordProperty("seed", std::to_string(seed));
  }

  // The full scanners against the references; and the fast paths, given the token with
  // a separator and more text behind it, either decline or stop right after the token
  // with the full scanners' value.
  void check(const Token& t) {
    if (failures_ >= 20) return;
    const Real4Scan got4 = scan_real4(t.text);
    const float want4 = reference_real4(t);
    if (got4.error != ScanError::none ||
        std::bit_cast<std::uint32_t>(got4.value) != std::bit_cast<std::uint32_t>(want4)) {
      ADD_FAILURE() << "token \"" << t.text << "\" as a 4-byte real: got " << show(got4.value)
                    << " message " << scan_message(got4.error) << ", expected " << show(want4);
      ++failures_;
    }
    const Real8Scan got8 = scan_real8(t.text);
    const double want8 = reference_real8(t);
    if (got8.error != ScanError::none ||
        std::bit_cast<std::uint64_t>(got8.value) != std::bit_cast<std::uint64_t>(want8)) {
      ADD_FAILURE() << "token \"" << t.text << "\" as an 8-byte real: got " << show(got8.value)
                    << " message " << scan_message(got8.error) << ", expected " << show(want8);
      ++failures_;
    }

    static constexpr char separators[] = " ,/\t";
    const std::string record =
        t.text + separators[t.text.size() % 4] + "12345678 more text after the value";
    const char* const first = record.data();
    const char* const last = record.data() + record.size();
    float v4 = 0.0f;
    if (const char* stop = scan_plain_real4(first, last, v4); stop != nullptr) {
      ++fast4_;
      if (stop != first + t.text.size() ||
          std::bit_cast<std::uint32_t>(v4) != std::bit_cast<std::uint32_t>(want4)) {
        ADD_FAILURE() << "fast path of \"" << record << "\" as a 4-byte real: stopped after "
                      << (stop - first) << " characters with " << show(v4) << ", expected "
                      << t.text.size() << " and " << show(want4);
        ++failures_;
      }
    }
    // The same record followed by readable bytes that are digits: the window reads past
    // the record but must not take them for part of the token.
    const std::string padded = record + std::string(16, '7');
    if (const char* stop = scan_plain_real4(padded.data(), padded.data() + record.size(), 16, v4);
        stop != nullptr) {
      if (stop != padded.data() + t.text.size() ||
          std::bit_cast<std::uint32_t>(v4) != std::bit_cast<std::uint32_t>(want4)) {
        ADD_FAILURE() << "window path of \"" << record << "\" as a 4-byte real: stopped after "
                      << (stop - padded.data()) << " characters with " << show(v4) << ", expected "
                      << t.text.size() << " and " << show(want4);
        ++failures_;
      }
    }
    // As the first value of a run: the run either leaves it (and everything after it) or
    // stores it and goes on with the 12345678 behind it.
    for (std::size_t slack : {std::size_t{0}, std::size_t{16}}) {
      const std::string& text = slack == 0 ? record : padded;
      const char* p = text.data();
      float run[4] = {};
      const std::size_t n = scan_real4_run(p, text.data() + record.size(), slack, run, 4);
      const bool slash = record[t.text.size()] == '/';
      const std::size_t expected_end = t.text.size() + (n == 2 ? 9 : 0);
      if (n > (slash ? 1u : 2u) || (n == 0 && p != text.data()) ||
          (n != 0 && (p != text.data() + expected_end ||
                      std::bit_cast<std::uint32_t>(run[0]) != std::bit_cast<std::uint32_t>(want4) ||
                      (n == 2 && run[1] != 12345678.0f)))) {
        ADD_FAILURE() << "run over \"" << record << "\" with slack " << slack << ": " << n
                      << " values, first " << show(run[0]) << ", stopped after "
                      << (p - text.data()) << " characters; expected " << show(want4);
        ++failures_;
      }
      fast_run_ += n != 0;
    }
    double v8 = 0.0;
    if (const char* stop = scan_plain_real8(first, last, v8); stop != nullptr) {
      ++fast8_;
      if (stop != first + t.text.size() ||
          std::bit_cast<std::uint64_t>(v8) != std::bit_cast<std::uint64_t>(want8)) {
        ADD_FAILURE() << "fast path of \"" << record << "\" as an 8-byte real: stopped after "
                      << (stop - first) << " characters with " << show(v8) << ", expected "
                      << t.text.size() << " and " << show(want8);
        ++failures_;
      }
    }
  }

  // A token whose decimal value is digits x 10^exponent, written as it stands.
  void check_text(const std::string& text, const std::string& digits, long exponent) {
    Token t;
    t.text = text;
    t.negative = !text.empty() && text[0] == '-';
    t.digits = digits;
    t.exponent = exponent;
    check(t);
  }

  int failures_ = 0;
  long fast4_ = 0;
  long fast8_ = 0;
  long fast_run_ = 0;
};

TEST_F(FastScan, RandomPlainNumbers) {
  TokenMaker maker(seed);
  constexpr int count = 60000;
  for (int i = 0; i < count; ++i) check(maker.next());
  // Most of these are short enough for the fast paths, which is what is being compared.
  EXPECT_GT(fast4_, count / 2);
  EXPECT_GT(fast8_, count / 2);
  EXPECT_GT(fast_run_, count / 2);
}

TEST_F(FastScan, TheArrayFilesFormsTakeTheFastPath) {
  struct Case {
    const char* text;
    float value;
  };
  const Case cases[] = {
      {"-6.335995", -6.335995f},
      {"9.214D2", 921.4f},
      {"6.79+1", 67.9f},
      {".5", 0.5f},
      {"258.", 258.0f},
      {"-4698", -4698.0f},
      {"-7.9019E-12", -7.9019e-12f},
      {"1.42558821634", 1.42558821634f},
      {"0.668619", 0.668619f},
      {"345.155709", 345.155709f},
      {"2.52-2", 0.0252f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const std::string record = std::string(c.text) + " 1.0";
    float v = 0.0f;
    const char* stop = scan_plain_real4(record.data(), record.data() + record.size(), v);
    ASSERT_NE(stop, nullptr);
    EXPECT_EQ(stop - record.data(), static_cast<std::ptrdiff_t>(std::strlen(c.text)));
    EXPECT_EQ(show(v), show(c.value));
  }
}

TEST_F(FastScan, FaultsAreLeftToTheFullScanner) {
  // Malformed tokens with a separator and more text behind them, as they stand in a
  // record: the fast paths must never claim the whole token, so that the full scanner
  // refuses it with its message.
  for (const char* token : {"1.2.3", "12.34.56", "1.2.3.4.5", "..5",   "1.5.",  "1E5E2", "1E5-3",
                            "1-2-3", "--1",      "1E+-5",     "1E+",   "1.5-",  "+-1",   ".",
                            "-.",    "1.2.",     "1234.5.6",  "1D2Q3", "1E5.2", "7.E-"}) {
    SCOPED_TRACE(token);
    const std::string record = std::string(token) + " 12345678 more text";
    const char* const first = record.data();
    const char* const last = first + record.size();
    float v4 = 0.0f;
    double v8 = 0.0;
    EXPECT_NE(scan_plain_real4(first, last, v4), first + std::strlen(token));
    EXPECT_NE(scan_plain_real4(first, last, 0, v4), first + std::strlen(token));
    EXPECT_NE(scan_plain_real8(first, last, v8), first + std::strlen(token));
    const char* p = first;
    float run[2] = {};
    EXPECT_EQ(scan_real4_run(p, last, 0, run, 2), 0u);
    EXPECT_EQ(p, first);
    EXPECT_NE(scan_real4(token).error, ScanError::none);
    EXPECT_NE(scan_real8(token).error, ScanError::none);
  }
}

TEST_F(FastScan, FloatHalfwayPointsWithFewDigits) {
  // From 2^24 up, the points halfway between neighbouring floats are integers, with at
  // most 10 digits below 10^10: exact ties, which go to the even neighbour. Written in
  // several forms, and one unit off on either side, where the nearest float is unique.
  std::mt19937_64 rng(seed + 1);
  std::uniform_real_distribution<double> magnitude(0x1p24, 9.9e9);
  for (int i = 0; i < 4000; ++i) {
    const float f = static_cast<float>(magnitude(rng));
    const double halfway =
        (static_cast<double>(f) + static_cast<double>(std::nextafter(f, 1e30f))) / 2;
    for (double v : {halfway, halfway - 1, halfway + 1}) {
      const std::string digits = std::to_string(static_cast<long long>(v));
      check_text(digits, digits, 0);
      check_text("-" + digits, digits, 0);
      check_text(
          digits.substr(0, 1) + "." + digits.substr(1) + "E" + std::to_string(digits.size() - 1),
          digits, 0);
      check_text("0." + digits + "D" + std::to_string(digits.size()), digits, 0);
      check_text(digits + "00-2", digits + "00", -2);
    }
  }
  // The ties themselves, checked directly: 2^24 + 1 between 2^24 and 2^24 + 2.
  EXPECT_EQ(show(scan_real4("16777217").value), show(16777216.0f));
  EXPECT_EQ(show(scan_real4("16777219").value), show(16777220.0f));
  EXPECT_EQ(show(scan_real4("6.2856E+09").value), show(6285599744.0f));
}

TEST_F(FastScan, DoubleHalfwayPoints) {
  // 2^53 + 1 and 2^53 + 3 lie halfway between doubles; their neighbours do not.
  for (const char* digits : {"9007199254740993", "9007199254740995", "9007199254740994",
                             "18014398509481987", "4503599627370497"}) {
    check_text(digits, digits, 0);
    check_text(std::string(digits) + ".0", std::string(digits) + "0", -1);
  }
}

TEST_F(FastScan, LongRunsOfLeadingZeros) {
  // Zeros before the first significant digit are not counted among the 10 kept ones,
  // however many words of them the fast path reads.
  for (int zeros = 0; zeros <= 40; ++zeros) {
    const std::string z(static_cast<std::size_t>(zeros), '0');
    check_text("0." + z + "123456789012", "0" + z + "123456789012", -(zeros + 12));
    check_text(z + "1234567890123", z + "1234567890123", 0);
    check_text(z + "." + z + "9876543210987E+" + std::to_string(zeros + 5), z + z + "9876543210987",
               5 - 13);
  }
}

TEST_F(FastScan, FloatHalfwayPointsWithTenDigitsAndMore) {
  // Points halfway between neighbouring floats over the whole range the window path
  // converts, cut to 10 significant digits and moved a few units of the 10th digit either
  // way, so that the exact value lies just below, on or just above the halfway point;
  // written with E, D and letterless exponents, and with digits beyond the 10th, which
  // are dropped. The double approximation the window path makes decides none of these
  // wrongly, or it leaves them to the general conversion.
  std::mt19937_64 rng(seed + 2);
  std::uniform_int_distribution<int> power(-30, 30);
  std::uniform_real_distribution<double> unit(1.0, 10.0);
  for (int i = 0; i < 3000; ++i) {
    const float f = static_cast<float>(unit(rng) * std::pow(10.0, power(rng)));
    // Exact in a double: a float's neighbours differ in their 24th bit only.
    const double halfway =
        (static_cast<double>(f) + static_cast<double>(std::nextafter(f, 1e38f))) / 2;
    const oracle::Decimal exact = oracle::exact_decimal(halfway);
    std::string ten = exact.digits.substr(0, 10);
    ten.resize(10, '0');
    for (long shift : {-2L, -1L, 0L, 1L, 2L}) {
      const long long base = std::stoll(ten) + shift;
      if (base < 1'000'000'000LL || base > 9'999'999'999LL) continue;
      const std::string digits = std::to_string(base);
      const long exponent = exact.exponent - 10; // value = digits x 10^exponent
      const long e = exponent + 9;               // for the form d.ddddddddd
      const std::string mantissa = digits.substr(0, 1) + "." + digits.substr(1);
      check_text(mantissa + "E" + std::to_string(e), digits, exponent);
      check_text("-" + mantissa + "D" + std::to_string(e), digits, exponent);
      check_text(mantissa + (e < 0 ? "-" : "+") + std::to_string(e < 0 ? -e : e), digits, exponent);
      check_text(mantissa + "37E" + std::to_string(e), digits + "37", exponent - 2);
      check_text("." + digits + "999e" + std::to_string(e + 1), digits + "999", exponent - 3);
    }
  }
}

TEST_F(FastScan, TenDigitValuesWithinTwoUnitsOfAFloatHalfwayPoint) {
  // Ten-digit decimals that lie within two units of a double's last place of a point
  // halfway between two floats, but not on it, with a negative power of ten: the double
  // product w x 10^-k lands on the other side of that point than the exact value, so
  // rounding it to a float would give the wrong neighbour. Found by a search over the
  // floats' halfway points from 2^-30 to 2^10; the fast paths must leave each of them
  // to the exact conversion or decide it rightly.
  struct Case {
    const char* digits;
    int power; // the value is digits x 10^power
  };
  static constexpr Case cases[] = {
      {"3406607334", -15}, {"6689276006", -15}, {"6751245337", -15}, {"6813214668", -15},
      {"6875183999", -15}, {"2712892001", -14}, {"3760474101", -14}, {"5363814671", -14},
      {"5425784002", -14}, {"7458978871", -14}, {"7520948202", -14}, {"7582917533", -14},
      {"2182707467", -13}, {"3144711809", -13}, {"4365414934", -13}, {"6289423618", -13},
  };
  for (const Case& c : cases) {
    const std::string d = c.digits;
    const long e = c.power + 9; // for the form d.ddddddddd
    const std::string mantissa = d.substr(0, 1) + "." + d.substr(1);
    check_text(d + "e" + std::to_string(c.power), d, c.power);
    check_text(mantissa + "E" + std::to_string(e), d, c.power);
    check_text("-" + mantissa + "D" + std::to_string(e), d, c.power);
    check_text(mantissa + (e < 0 ? "-" : "+") + std::to_string(e < 0 ? -e : e), d, c.power);
  }
}

TEST_F(FastScan, RunsOfValuesInTheArrayFilesSeparators) {
  // Records of random values with the separators of the array files (blanks, a comma
  // among them, a tab), read as runs: each value the run stores is the reference value of
  // its token, the run stops just after the last of them, and a value it leaves (a form
  // it does not take) goes to scan_real4 with the same result, as the statement does.
  TokenMaker maker(seed + 3);
  std::mt19937_64 rng(seed + 4);
  static constexpr const char* separators[] = {" ", " ", " ", ", ", "\t", " ,", " , ", "  "};
  long stored = 0;
  for (int r = 0; r < 3000; ++r) {
    std::vector<Token> tokens(1 + rng() % 12);
    std::string record;
    std::vector<std::size_t> ends;
    for (Token& t : tokens) {
      t = maker.next();
      if (!record.empty()) record += separators[rng() % std::size(separators)];
      record += t.text;
      ends.push_back(record.size());
    }
    if (rng() % 2 == 0) record += separators[rng() % std::size(separators)];
    for (std::size_t slack : {std::size_t{0}, std::size_t{16}}) {
      // Exactly the record's bytes on the heap, and with slack digits after them.
      std::unique_ptr<char[]> text(new char[record.size() + slack]);
      std::memcpy(text.get(), record.data(), record.size());
      std::memset(text.get() + record.size(), '5', slack);
      const char* const begin = text.get();
      const char* const end = begin + record.size();
      std::size_t next = 0;
      const char* p = begin;
      std::vector<float> out(tokens.size());
      while (next < tokens.size()) {
        const std::size_t start = ends[next] - tokens[next].text.size();
        p = begin + start;
        const std::size_t n =
            scan_real4_run(p, end, slack, out.data() + next, tokens.size() - next);
        for (std::size_t k = next; k < next + n; ++k) {
          const float want = reference_real4(tokens[k]);
          if (std::bit_cast<std::uint32_t>(out[k]) != std::bit_cast<std::uint32_t>(want)) {
            ADD_FAILURE() << "run over \"" << record << "\": value " << k + 1 << " \""
                          << tokens[k].text << "\" stored " << show(out[k]) << ", expected "
                          << show(want);
            return;
          }
        }
        stored += static_cast<long>(n);
        next += n;
        if (n != 0 && p != begin + ends[next - 1]) {
          ADD_FAILURE() << "run over \"" << record << "\" stopped after " << (p - begin)
                        << " characters, not after value " << next;
          return;
        }
        if (next == tokens.size()) break;
        if (n == 0) {
          const Real4Scan s = scan_real4(tokens[next].text);
          EXPECT_EQ(s.error, ScanError::none) << tokens[next].text;
          EXPECT_EQ(show(s.value), show(reference_real4(tokens[next]))) << tokens[next].text;
          ++next;
        }
      }
    }
  }
  EXPECT_GT(stored, 3000);
}

TEST_F(FastScan, RunsStopWhereTheStatementDecides) {
  // The run leaves to the statement what only the statement decides: a null value
  // between two commas, a slash, a repeat count, a value ending at another character, a
  // value its window cannot hold; and takes what comes before.
  struct Case {
    const char* record;
    std::size_t values;  // values stored
    std::size_t stopped; // characters before where the run leaves off
  };
  const Case cases[] = {
      {"1.5 2.5,,3.5", 2, 7},
      {"1.5, ,2", 1, 3},
      {"1.5 2/ 3", 2, 5},
      {"1.5 3*2.0", 1, 3},
      {"1.5 2.0) 3", 1, 3},
      {"1.5 'x'", 1, 3},
      {"1.5 1.2345678901234567", 1, 3},
      {"1.5 INF", 1, 3},
      {"1.5 T", 1, 3},
      {"1.5 1E+", 1, 3},
      {"1.5 1.5-", 1, 3},
      {"1.5 .E1", 1, 3},
      {"1.5 1e", 2, 6},
      {"1.5\t-.5 , 5.", 3, 12},
      {",1.5", 0, 0},
      {"1.5 ", 1, 3},
      {"1.5 1.0e-005", 1, 3},
      // Q exponents, which the run's decoder hands on, and the same stops with more than
      // 16 characters of text after the values, where the run reads without the text's
      // bounds.
      {"1 2.5q1", 2, 7},
      {"1.5 2.5Q1 -3q+2 4 x and more text after the values", 4, 17},
      {"1.5 1.2345678901234567 and some more text", 1, 3},
      {"1.5 ,  2.5\t\t3.5,,4.5 and more text after it", 3, 15},
      {"1.5 2.5 3.5E+01 4.5D-1/ more text after the slash", 4, 22},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.record);
    const std::string record = c.record;
    const char* p = record.data();
    float out[8] = {};
    EXPECT_EQ(scan_real4_run(p, record.data() + record.size(), 0, out, 8), c.values);
    EXPECT_EQ(static_cast<std::size_t>(p - record.data()), c.stopped);
  }
  // No more values than asked for.
  const std::string record = "1 2 3 4";
  const char* p = record.data();
  float out[2] = {};
  EXPECT_EQ(scan_real4_run(p, record.data() + record.size(), 0, out, 2), 2u);
  EXPECT_EQ(p, record.data() + 3);
  EXPECT_EQ(out[1], 2.0f);
}

TEST_F(FastScan, EachValueGoesThroughTheStagesOnceAndTheDeciderIsNamed) {
  // A record of two values read as the statement reads a row: the run takes the first,
  // stops at the second and says what its stages made of it; the driver carries it on
  // from there, and the stage that decides is the first that can. The ends are a
  // statement's: blanks, comma, slash and ")".
  TokenEnds ends{};
  for (char c : {' ', '\t', ',', '/', ')'}) ends[static_cast<unsigned char>(c)] = true;
  struct Case {
    const char* second; // the value after "1.5 "
    ScanStage left;     // what the run left: the stage that read a number, or the next
    bool number;        // whether the run's stages read a number there
    ScanStage decided;  // the stage that decided, or grammar
    float value;
  };
  const Case cases[] = {
      // A number that ends at ")" or has a Q exponent is the window reader's.
      {"2.0) and more text after", ScanStage::window, true, ScanStage::window, 2.0f},
      {"2.0)", ScanStage::window, true, ScanStage::window, 2.0f},
      {"2.5Q1x and more text after", ScanStage::window, true, ScanStage::grammar, 0.0f},
      // Too long for both: the plain reader decides.
      {"1.2345678901234567 and more text", ScanStage::plain, false, ScanStage::plain, 1.234567890f},
      {"1.2345678901234567", ScanStage::plain, false, ScanStage::plain, 1.234567890f},
      // A repeat count and a word go on to the grammar (the count through the statement).
      {"3*2.0 and more text after it", ScanStage::window, true, ScanStage::grammar, 0.0f},
      {"INF and more text after the word", ScanStage::plain, false, ScanStage::grammar, 0.0f},
      {"1.5.2 and more text after the value", ScanStage::plain, false, ScanStage::grammar, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.second);
    const std::string record = std::string("1.5 ") + c.second;
    const char* const last = record.data() + record.size();
    const char* p = record.data();
    float out[2] = {};
    RunStop left;
    ASSERT_EQ(scan_real4_run(p, last, 0, out, 2, left), 1u);
    ASSERT_EQ(left.at, record.data() + 4);
    EXPECT_EQ(left.read.stop != nullptr, c.number);
    EXPECT_EQ(left.read.stage, c.left);
    const StageRead<float> r = read_real4(left.at, last, 0, ends, left.read);
    EXPECT_EQ(r.stage, c.decided);
    EXPECT_EQ(r.stop != nullptr, c.decided != ScanStage::grammar);
    if (r.stop != nullptr) {
      EXPECT_EQ(show(r.value), show(c.value));
      EXPECT_EQ(show(r.value), show(scan_real4(std::string_view(left.at, r.stop)).value));
    }
    // A value no stage has seen starts at the window.
    const StageRead<float> fresh = read_real4(left.at, last, 0, ends);
    EXPECT_EQ(fresh.stage == ScanStage::grammar, r.stage == ScanStage::grammar);
    if (fresh.stop != nullptr) {
      EXPECT_EQ(fresh.stop, r.stop);
    }
  }
  // A run that stops at a second comma, a slash or its count leaves no value.
  for (const char* record : {"1.5,,2", "1.5/", "1.5 2.5 3.5"}) {
    SCOPED_TRACE(record);
    const std::string text = record;
    const char* p = text.data();
    float out[2] = {};
    RunStop left;
    scan_real4_run(p, text.data() + text.size(), 0, out, 2, left);
    EXPECT_EQ(left.at, nullptr);
  }
  // The 8-byte reals' one fast stage, and a cut token from the grammar on.
  const std::string text = "2.5) x";
  double v8 = 0.0;
  EXPECT_EQ(read_real8(text.data(), text.data() + text.size(), ends, v8), text.data() + 3);
  EXPECT_EQ(v8, 2.5);
  EXPECT_EQ(read_real8(text.data(), text.data() + 4, TokenEnds{}, v8), nullptr);
  EXPECT_EQ(scan_real8("2.5", ScanStage::grammar).value, 2.5);
  EXPECT_EQ(show(scan_real4("2.5", ScanStage::grammar).value), show(2.5f));
}

} // namespace
} // namespace recio
