// Tests of the number scanner: 8-byte reals, 4-byte integers and 4-byte reals from value tokens.
#include "core/number_scan.h"
#include "support/scan_message.h"
#include "support/value_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace recio {
namespace {

using test_support::scan_message;

// ---------------------------------------------------------------------------------------
// Diagnostics: bits in hex with the value, and long tokens shortened for traces.

using test_support::show;

std::string trace(std::string_view token) {
  if (token.size() <= 60) return "token \"" + std::string(token) + "\"";
  return "token \"" + std::string(token.substr(0, 30)) + "..." +
         std::string(token.substr(token.size() - 20)) + "\" (" + std::to_string(token.size()) +
         " characters)";
}

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr float inff = std::numeric_limits<float>::infinity();

// ---------------------------------------------------------------------------------------
// Exact decimal expansion of m x 2^e, worked out with base-10^9 limbs. It gives the exact
// text of halfway points and thresholds, so the expectations come from arithmetic rather
// than from another parser.

struct Decimal {
  std::string digits; // no leading zeros, no trailing zeros ("0" for zero)
  long exponent;      // value = digits x 10^exponent
  std::string token() const { return digits + "E" + std::to_string(exponent); }
};

Decimal exact_decimal(std::uint64_t m, int e) {
  constexpr std::uint64_t base = 1'000'000'000;
  std::vector<std::uint64_t> limbs; // little-endian
  for (std::uint64_t v = m; v != 0; v /= base) limbs.push_back(v % base);
  auto multiply = [&](std::uint64_t factor) {
    std::uint64_t carry = 0;
    for (auto& limb : limbs) {
      std::uint64_t t = limb * factor + carry;
      limb = t % base;
      carry = t / base;
    }
    for (; carry != 0; carry /= base) limbs.push_back(carry % base);
  };
  long exponent = 0;
  if (e >= 0) {
    for (int left = e; left > 0; left -= std::min(left, 30))
      multiply(std::uint64_t{1} << std::min(left, 30));
  } else {
    // m x 2^-k = m x 5^k x 10^-k
    for (int left = -e; left > 0; left -= std::min(left, 13)) {
      std::uint64_t p = 1;
      for (int i = 0; i < std::min(left, 13); ++i) p *= 5;
      multiply(p);
    }
    exponent = e;
  }
  if (limbs.empty()) return {"0", 0};
  std::string digits = std::to_string(limbs.back());
  for (std::size_t i = limbs.size() - 1; i-- > 0;) {
    std::string part = std::to_string(limbs[i]);
    digits += std::string(9 - part.size(), '0') + part;
  }
  while (digits.size() > 1 && digits.back() == '0') {
    digits.pop_back();
    ++exponent;
  }
  return {digits, exponent};
}

// The value halfway between the positive double with these bits and the next one up.
Decimal halfway_above(std::uint64_t bits) {
  const std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);
  const int biased = static_cast<int>(bits >> 52);
  const std::uint64_t m = biased == 0 ? fraction : fraction | (std::uint64_t{1} << 52);
  const int e = biased == 0 ? -1074 : biased - 1075;
  return exact_decimal(2 * m + 1, e - 1);
}

// A value a hair above d: one more digit 1 at the end.
std::string just_above(const Decimal& d) {
  return d.digits + "1E" + std::to_string(d.exponent - 1);
}

// A value a hair below d: the last (nonzero) digit lowered by one, then 9s.
std::string just_below(const Decimal& d) {
  std::string digits = d.digits;
  --digits.back();
  return digits + "999E" + std::to_string(d.exponent - 3);
}

// ---------------------------------------------------------------------------------------
// 8-byte reals of the first convention set.

struct Real8Case {
  std::string_view token;
  double value; // expected value when message is 0
  int message;  // 0, 59 or 64
};

void check8(std::string_view token, double value, int message) {
  SCOPED_TRACE(trace(token));
  const Real8Scan got = scan_real8(token);
  EXPECT_EQ(scan_message(got.error), message);
  if (message == 0 && got.error == ScanError::none) {
    EXPECT_EQ(show(got.value), show(value));
  }
}

void check8_all(const std::vector<Real8Case>& cases) {
  for (const Real8Case& c : cases) check8(c.token, c.value, c.message);
}

TEST(Real8Scan, NumberForms) {
  check8_all({
      {"-1.2345E-02", -0.012345, 0},
      {".5", 0.5, 0},
      {"5.", 5.0, 0},
      {"42", 42.0, 0},
      {"+7", 7.0, 0},
      {"1E", 1.0, 0},
      {"1.E", 1.0, 0},
      {".5e", 0.5, 0},
      {"1.5-3", 0.0015, 0},
      {"1.5E-3", 0.0015, 0},
      {"1.5+3", 1500.0, 0},
      {"1.5e+3", 1500.0, 0},
      {"1D2", 100.0, 0},
      {"1q2", 100.0, 0},
      {"1d-2", 0.01, 0},
      {"-2Q+1", -20.0, 0},
      {"0.1", 0.1, 0},
      {"3.14159265358979323846", 3.14159265358979323846, 0},
      {"00000000000000000000000123.5", 123.5, 0},
      {"0", 0.0, 0},
      {"-0", -0.0, 0},
      {"0.000", 0.0, 0},
      {"-0E5", -0.0, 0},
  });
}

TEST(Real8Scan, LogicalConstants) {
  check8_all({
      {"T", -1.0, 0},
      {"t", -1.0, 0},
      {"TOTAL", -1.0, 0},
      {".true.", -1.0, 0},
      {".T", -1.0, 0},
      {"F", 0.0, 0},
      {"f9", 0.0, 0},
      {".FALSE.", 0.0, 0},
  });
  EXPECT_FALSE(std::signbit(scan_real8("F").value));
}

TEST(Real8Scan, SpecialWords) {
  check8_all({
      {"INF", inf, 0},
      {"inf", inf, 0},
      {"-inf", -inf, 0},
      {"+Infinity", inf, 0},
      {"INFINITY", inf, 0},
      {"-INFINITY", -inf, 0},
      {"INFIN", 0, 64},
      {"IN", 0, 64},
      {"-I", 0, 64},
      {"INFINITYX", 0, 64},
      {"N", 0, 64},
      {"NA", 0, 64},
      {"NANQ", 0, 64},
      {"+nonsense;%", 0, 64},
  });
  struct NanCase {
    std::string_view token;
    bool negative;
  };
  for (const NanCase& c : {NanCase{"NAN", false}, NanCase{"nan", false}, NanCase{"+NaN", false},
                           NanCase{"-NaN", true}}) {
    SCOPED_TRACE(trace(c.token));
    const Real8Scan got = scan_real8(c.token);
    ASSERT_EQ(got.error, ScanError::none);
    EXPECT_TRUE(std::isnan(got.value)) << show(got.value);
    EXPECT_NE(std::bit_cast<std::uint64_t>(got.value) & (std::uint64_t{1} << 51), 0u)
        << "not quiet: " << show(got.value);
    EXPECT_EQ(std::signbit(got.value), c.negative);
  }
}

TEST(Real8Scan, LexicalFaults) {
  check8_all({
      {"abc", 0, 59},    {"1;5", 0, 59},    {"12%", 0, 59},  {"+T", 0, 59},   {"1.2.3", 0, 59},
      {"1E5E2", 0, 59},  {"1D5q2", 0, 59},  {".E5", 0, 59},  {"+E5", 0, 59},  {"1-E5", 0, 59},
      {"--1", 0, 59},    {"1E+-5", 0, 59},  {"-", 0, 59},    {"+", 0, 59},    {".", 0, 59},
      {"-.", 0, 59},     {"1E+", 0, 59},    {"1.5-", 0, 59}, {"1NAN", 0, 59}, {"-1INF", 0, 59},
      {"1E400;", 0, 59}, {"1E5-3x", 0, 59},
  });
}

TEST(Real8Scan, ConversionFaults) {
  check8_all({
      {"1E5-3", 0, 64},
      {"1-2-3", 0, 64},
      {"1E5.2", 0, 64},
      {"1-2.5", 0, 64},
      {"1E+.5", 0, 64},
      {"5+.3", 0, 64},
      {".-5", 0, 64},
  });
}

TEST(Real8Scan, RangeLimits) {
  const double min_subnormal = 0x1p-1074;
  check8_all({
      {"1.5E+400", 0, 64},
      {"1E309", 0, 64},
      {"1E-400", 0.0, 0},
      {"-1E-400", -0.0, 0},
      {"1.7976931348623157E308", DBL_MAX, 0},
      {"-1.7976931348623157E308", -DBL_MAX, 0},
      // DBL_MAX + half an ulp is 1.79769313486231580793728...E308: cut to 20 digits the
      // number stays below that threshold, rounded up to 19 digits it is above.
      {"1.7976931348623158079e308", DBL_MAX, 0},
      {"1.797693134862315808e308", 0, 64},
      {"-1.797693134862315808e308", 0, 64},
      {"2.2250738585072014E-308", DBL_MIN, 0},
      {"4.9406564584124654E-324", min_subnormal, 0},
      {"4.9E-324", min_subnormal, 0},
      {"-4.9E-324", -min_subnormal, 0},
      // Half the smallest subnormal is 2.47032822920623272088...E-324.
      {"2.4703282292062328E-324", min_subnormal, 0},
      {"2.4703282292062327E-324", 0.0, 0},
      {"-2.4703282292062327E-324", -0.0, 0},
  });

  const Decimal overflow = halfway_above(std::bit_cast<std::uint64_t>(DBL_MAX));
  check8(overflow.token(), 0, 64);
  check8(just_below(overflow), DBL_MAX, 0);

  const Decimal underflow = halfway_above(0); // half the smallest subnormal, exactly
  check8(underflow.token(), 0.0, 0);
  check8("-" + underflow.token(), -0.0, 0);
  check8(just_above(underflow), min_subnormal, 0);
  check8(just_below(underflow), 0.0, 0);
}

TEST(Real8Scan, LongExponents) {
  check8_all({
      {"0.000001E310", 1e304, 0},
      {"0.000001E400", 0, 64},
      {"1E0000000000000000000000000005", 1e5, 0},
      {"1E99999999999999999999", 0, 64},
      {"1E-99999999999999999999", 0.0, 0},
      {"-1E-99999999999999999999", -0.0, 0},
      {"0E99999999999999999999", 0.0, 0},
  });
  check8("0." + std::string(400, '0') + "1E701", 1e300, 0);
  check8("1" + std::string(400, '0') + "E-700", 1e-300, 0);
}

TEST(Real8Scan, RoundToEven) {
  check8_all({
      {"9007199254740993", 0x1p53, 0},
      {"9007199254740995", 0x1p53 + 4, 0},
      {"9007199254740993.0000000000000000000001", 0x1p53 + 2, 0},
      {"9007199254740992.9999999999999999999999", 0x1p53, 0},
      {"4503599627370496.5", 0x1p52, 0},
      {"4503599627370497.5", 0x1p52 + 2, 0},
      {"-9007199254740993", -0x1p53, 0},
  });
}

TEST(Real8Scan, LongMantissas) {
  check8("1" + std::string(5000, '0') + "E-5000", 1.0, 0);
  check8("0." + std::string(5000, '0') + "1E5001", 1.0, 0);
  check8(std::string(3000, '3') + "E-2999", 10.0 / 3.0, 0);
  // A halfway point followed by thousands of zeros is still an exact tie ...
  check8("9007199254740993" + std::string(2000, '0') + "E-2000", 0x1p53, 0);
  // ... and a nonzero digit far beyond any kept digit still breaks it upwards.
  check8("9007199254740993" + std::string(2000, '0') + "1E-2001", 0x1p53 + 2, 0);
  check8("9007199254740993." + std::string(2000, '0') + "1", 0x1p53 + 2, 0);
  check8("-9007199254740992." + std::string(2000, '9'), -0x1p53, 0);
}

// Every halfway point between neighbouring doubles, written out in full: the exact point
// goes to the even neighbour, a hair above to the upper one, a hair below to the lower one.
TEST(Real8Scan, HalfwayPoints) {
  std::vector<std::uint64_t> lows = {
      0,                                         // zero and the smallest subnormal
      1,                                         // the two smallest subnormals
      0x000FFFFFFFFFFFFF,                        // largest subnormal and DBL_MIN
      0x0010000000000000,                        // DBL_MIN
      std::bit_cast<std::uint64_t>(1.0),         // 1 and its successor
      std::bit_cast<std::uint64_t>(0x1p53 - 1),  // 2^53 - 1 and 2^53
      std::bit_cast<std::uint64_t>(0x1p53),      // 2^53 and 2^53 + 2
      std::bit_cast<std::uint64_t>(DBL_MAX) - 1, // the two largest finite values
  };
  const std::uint32_t seed = 20240611;
  std::mt19937_64 rng(seed);
  std::uniform_int_distribution<std::uint64_t> any_finite(
      0, std::bit_cast<std::uint64_t>(DBL_MAX) - 1);
  for (int i = 0; i < 400; ++i) lows.push_back(any_finite(rng));
  SCOPED_TRACE("seed " + std::to_string(seed));

  for (std::uint64_t low : lows) {
    const double below = std::bit_cast<double>(low);
    const double above = std::bit_cast<double>(low + 1);
    const Decimal mid = halfway_above(low);
    check8(mid.token(), (low & 1) == 0 ? below : above, 0);
    check8(just_above(mid), above, 0);
    check8(just_below(mid), below, 0);
    check8("-" + mid.token(), (low & 1) == 0 ? -below : -above, 0);
  }
}

// A double written with 17 significant digits reads back to the same bits.
TEST(Real8Scan, RoundTrip) {
  const std::uint32_t seed = 7321;
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937_64 rng(seed);
  int checked = 0;
  while (checked < 20000) {
    const double x = std::bit_cast<double>(rng());
    if (!std::isfinite(x)) continue;
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::scientific, 16);
    const std::string_view token(buf, static_cast<std::size_t>(r.ptr - buf));
    const Real8Scan got = scan_real8(token);
    if (got.error != ScanError::none ||
        std::bit_cast<std::uint64_t>(got.value) != std::bit_cast<std::uint64_t>(x)) {
      ADD_FAILURE() << trace(token) << ": expected " << show(x) << ", got " << show(got.value)
                    << " message " << scan_message(got.error);
      return;
    }
    ++checked;
  }
}

// ---------------------------------------------------------------------------------------
// Integer items of the second convention set.

TEST(Int32Scan, Values) {
  struct Case {
    std::string_view token;
    std::int32_t value;
    int message; // 0, 171 or 173
  };
  const Case cases[] = {
      {"+104", 104, 0},
      {"104", 104, 0},
      {"-7", -7, 0},
      {"0", 0, 0},
      {"-0", 0, 0},
      {"+", 0, 0},
      {"-", 0, 0},
      {"000000000000000000000042", 42, 0},
      {"2147483647", INT32_MAX, 0},
      {"-2147483648", INT32_MIN, 0},
      {"2147483648", 0, 171},
      {"-2147483649", 0, 171},
      {"+4294967296", 0, 171},
      {"99999999999999999999999", 0, 171},
      {"104.0", 0, 173},
      {"1E3", 0, 173},
      {"+-1", 0, 173},
      {"1-", 0, 173},
      {"abc", 0, 173},
      {"99999999999999999999999x", 0, 173},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(trace(c.token));
    const Int32Scan got = scan_int32(c.token);
    EXPECT_EQ(scan_message(got.error), c.message);
    if (c.message == 0) {
      EXPECT_EQ(got.value, c.value);
    }
  }
}

// ---------------------------------------------------------------------------------------
// 4-byte reals of the second convention set.

struct Real4Case {
  std::string_view token;
  float value; // expected value when message is 0
  int message; // 0, 173 or 176
};

void check4(std::string_view token, float value, int message) {
  SCOPED_TRACE(trace(token));
  const Real4Scan got = scan_real4(token);
  EXPECT_EQ(scan_message(got.error), message);
  if (message == 0 && got.error == ScanError::none) {
    EXPECT_EQ(show(got.value), show(value));
  }
}

void check4_all(const std::vector<Real4Case>& cases) {
  for (const Real4Case& c : cases) check4(c.token, c.value, c.message);
}

TEST(Real4Scan, NumberForms) {
  check4_all({
      {"1.5-3", 0.0015f, 0},
      {"1.5E-3", 0.0015f, 0},
      {"2D1", 20.0f, 0},
      {"1q2", 100.0f, 0},
      {"-.5", -0.5f, 0},
      {".5", 0.5f, 0},
      {"5.", 5.0f, 0},
      {"+104", 104.0f, 0},
      {"1E", 1.0f, 0},
      {"1.5d+1", 15.0f, 0},
      {"0.1", 0.1f, 0},
      {"0", 0.0f, 0},
      {"-0", -0.0f, 0},
      {"16777217", 16777216.0f, 0},
      {"16777219", 16777220.0f, 0},
  });
}

TEST(Real4Scan, Words) {
  check4_all({
      {"inf", inff, 0},
      {"INF", inff, 0},
      {"+Inf", inff, 0},
      {"-inf", -inff, 0},
      {"INFINITY", 0, 173},
      {"INFX", 0, 173},
      {"I", 0, 173},
      {"NA", 0, 173},
  });
  struct NanCase {
    std::string_view token;
    bool negative;
  };
  for (const NanCase& c : {NanCase{"NAN", false}, NanCase{"nan", false}, NanCase{"-NaN", true}}) {
    SCOPED_TRACE(trace(c.token));
    const Real4Scan got = scan_real4(c.token);
    ASSERT_EQ(got.error, ScanError::none);
    EXPECT_TRUE(std::isnan(got.value)) << show(got.value);
    EXPECT_NE(std::bit_cast<std::uint32_t>(got.value) & (std::uint32_t{1} << 22), 0u)
        << "not quiet: " << show(got.value);
    EXPECT_EQ(std::signbit(got.value), c.negative);
  }
}

TEST(Real4Scan, Refusals) {
  check4_all({
      {"T", 0, 173},     {".TRUE.", 0, 173}, {"F", 0, 173},    {"abc", 0, 173},   {"1;5", 0, 173},
      {"1NAN", 0, 173},  {".", 0, 173},      {"+", 0, 173},    {"-", 0, 173},     {"E5", 0, 173},
      {".E5", 0, 173},   {"+E5", 0, 173},    {"--1", 0, 173},  {"1.2.3", 0, 173}, {"1E5E2", 0, 173},
      {"1E5-3", 0, 173}, {"1-2-3", 0, 173},  {"1E5.", 0, 173}, {"1E+", 0, 173},   {"1.5-", 0, 173},
      {"1E+-5", 0, 173}, {"1E39x", 0, 173},
  });
}

TEST(Real4Scan, RangeLimits) {
  // FLT_MAX + half an ulp is 2^128 - 2^103 = 3.40282356779733661637...E38.
  const double threshold = static_cast<double>(FLT_MAX) + 0x1p103;
  ASSERT_LT(3.402823567e38, threshold);
  ASSERT_GT(3.402823568e38, threshold);
  // Half the smallest subnormal is 2^-150 = 7.00649232162408535...E-46.
  ASSERT_LT(7.006492321e-46, 0x1p-150);
  ASSERT_GT(7.006492322e-46, 0x1p-150);

  check4_all({
      {"1E39", 0, 176},
      {"-1E39", 0, 176},
      {"1E99999999999999999999", 0, 176},
      {"3.4028235E38", FLT_MAX, 0},
      {"-3.4028235E38", -FLT_MAX, 0},
      {"3.402823567E38", FLT_MAX, 0},
      {"3.402823568E38", 0, 176},
      // The threshold itself, cut to its first 10 digits, stays below it.
      {"3.40282356779733661637539395458142568448E38", FLT_MAX, 0},
      {"1.401298464E-45", 0x1p-149f, 0},
      {"7.006492322E-46", 0x1p-149f, 0},
      {"7.006492321E-46", 0.0f, 0},
      {"1E-50", 0.0f, 0},
      {"-1E-50", -0.0f, 0},
      {"1E-99999999999999999999", 0.0f, 0},
      {"0.000000000000000000000000000000000000000000001E39", 1e-6f, 0},
  });
}

TEST(Real4Scan, TenSignificantDigits) {
  // The float nearest to 1.234567890, checked against both neighbours.
  const float nearest = std::bit_cast<float>(std::uint32_t{0x3F9E0652});
  const long double target = 1.234567890L;
  auto distance = [&](float f) { return std::fabs(static_cast<long double>(f) - target); };
  ASSERT_LT(distance(nearest), distance(std::nextafter(nearest, 2.0f)));
  ASSERT_LT(distance(nearest), distance(std::nextafter(nearest, 1.0f)));

  // 1 + 2^-24 = 1.000000059604644775390625 is halfway between 1 and its successor. Its
  // first 10 digits, 1.000000059, lie below it; rounding the 11th digit of 1.0000000599
  // would give 1.000000060, above it.
  const float one_up = std::nextafter(1.0f, 2.0f);
  ASSERT_LT(1.000000059L, 1.0L + 0x1p-24L);
  ASSERT_GT(1.0000000599L, 1.0L + 0x1p-24L);

  check4_all({
      {"1.234567890123", nearest, 0},
      {"1.234567890999", nearest, 0},
      {"0.00000000000000000000001234567890123E23", nearest, 0},
      {"1234567890123E-12", nearest, 0},
      {"1.00000000099", 1.0f, 0},
      {"1.0000000599", 1.0f, 0},
      {"1.00000005999999999999", 1.0f, 0},
      {"1.000000060", one_up, 0},
      {"-1.0000000599", -1.0f, 0},
      // 16777217 is halfway between 2^24 and 2^24 + 2: cut to 10 digits the number is that
      // exact tie and goes to the even 2^24, where its full value would go up.
      {"16777217.001", 16777216.0f, 0},
      // Digits dropped before the point still count as places: 1e10 + 512 is halfway
      // between 1e10 and its successor, and 10000000519 is cut to 10000000510.
      {"10000000519", 1e10f, 0},
      {"12345678901234", 12345678900000.0f, 0},
  });
  check4("1" + std::string(3000, '9') + "E-3000", 2.0f, 0);
}

// A float written with 9 significant digits reads back to the same bits.
TEST(Real4Scan, RoundTrip) {
  const std::uint32_t seed = 1193;
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 rng(seed);
  int checked = 0;
  while (checked < 20000) {
    const float x = std::bit_cast<float>(static_cast<std::uint32_t>(rng()));
    if (!std::isfinite(x)) continue;
    char buf[48];
    const auto r = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::scientific, 8);
    const std::string_view token(buf, static_cast<std::size_t>(r.ptr - buf));
    const Real4Scan got = scan_real4(token);
    if (got.error != ScanError::none ||
        std::bit_cast<std::uint32_t>(got.value) != std::bit_cast<std::uint32_t>(x)) {
      ADD_FAILURE() << trace(token) << ": expected " << show(x) << ", got " << show(got.value)
                    << " message " << scan_message(got.error);
      return;
    }
    ++checked;
  }
}

} // namespace
} // namespace recio
