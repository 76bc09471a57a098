// Decimal digit core: halfway values both ways, carries, zero results, and the exact reference.
#include "core/decimal_out.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iostream>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "oracle/exact_decimal.h"
#include "support/value_text.h"

namespace recio {
namespace {

oracle::Tie to_oracle(TieRule tie) {
  return tie == TieRule::to_even ? oracle::Tie::to_even : oracle::Tie::away_from_zero;
}

const char* name_of(TieRule tie) { return tie == TieRule::to_even ? "to_even" : "away"; }

using test_support::show;

// D1...Dn of a result as text ("" for zero).
std::string digits_of(const DecimalDigits& r, int n) {
  std::string s;
  if (r.is_zero()) return s;
  for (int i = 1; i <= n; ++i) s.push_back(r.at(i));
  return s;
}

// The core's result against the reference's, digit by digit over the reference's
// length; digits the core holds beyond it must be zeros.
::testing::AssertionResult same_digits(const DecimalDigits& got, const oracle::Decimal& want) {
  const int n = static_cast<int>(want.digits.size());
  const int span = std::max(n, got.count);
  bool same = (got.is_zero() == want.digits.empty());
  if (same && !got.is_zero()) {
    same = got.exponent == want.exponent;
    for (int i = 1; same && i <= span; ++i) {
      const char w = i <= n ? want.digits[static_cast<std::size_t>(i - 1)] : '0';
      same = got.at(i) == w;
    }
  }
  if (same) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "expected 0." << want.digits << "e" << want.exponent << ", got 0."
         << digits_of(got, span) << "e" << got.exponent << " (count " << got.count << ")";
}

// ---------------------------------------------------------------------------
// Tables

struct TieCase {
  double x;
  bool fractional; // false: `digits` significant digits; true: `digits` decimals
  int digits;
  const char* even; // expected D1..Dn, "" for zero
  int even_exponent;
  const char* away;
  int away_exponent;
};

DecimalDigits run(const TieCase& c, TieRule tie) {
  return c.fractional ? round_fractional(c.x, c.digits, tie)
                      : round_significant(c.x, c.digits, tie);
}

TEST(DecimalOutTies, RoundToEvenAndAwayFromZero) {
  const TieCase cases[] = {
      // Exactly halfway: the rule decides.
      {0.015625, true, 5, "1562", -1, "1563", -1},
      {0.0009765625, false, 6, "976562", -3, "976563", -3},
      {2.5, false, 1, "2", 1, "3", 1},
      {-2.5, false, 1, "2", 1, "3", 1},
      {2.5, true, 0, "2", 1, "3", 1},
      {0.5, true, 0, "", 0, "1", 1},
      {0.0625, true, 3, "62", -1, "63", -1},
      {250.0, false, 1, "2", 3, "3", 3},
      {123456650.0, false, 7, "1234566", 9, "1234567", 9},
      {1234566.5, false, 7, "1234566", 7, "1234567", 7},
      {0.11328125, false, 7, "1132812", 0, "1132813", 0},
      {0.0126953125, false, 8, "12695312", -1, "12695313", -1},
      // Halfway where the even neighbour is also the one away from zero.
      {999999.5, false, 6, "100000", 7, "100000", 7},
      {9.5, true, 0, "10", 2, "10", 2},
      {1234567.5, false, 7, "1234568", 7, "1234568", 7},
      // One unit of the last binary place off halfway: no tie, both rules agree.
      {std::nextafter(2.5, 0.0), false, 1, "2", 1, "2", 1},
      {std::nextafter(2.5, 3.0), false, 1, "3", 1, "3", 1},
      {std::nextafter(0.015625, 0.0), true, 5, "1562", -1, "1562", -1},
      {std::nextafter(0.015625, 1.0), true, 5, "1563", -1, "1563", -1},
      {0.125, false, 2, "12", 0, "13", 0},
      // Decimal text ending in 5 is not halfway once stored in binary.
      {1.005, true, 2, "100", 1, "100", 1}, // stored below 1.005
      {0.45, false, 1, "5", 0, "5", 0},     // stored above 0.45
      {1.5e-5, false, 1, "2", -4, "2", -4}, // stored above 1.5e-5
  };
  for (const TieCase& c : cases) {
    SCOPED_TRACE(show(c.x) + (c.fractional ? " decimals " : " significant ") +
                 std::to_string(c.digits));
    const auto even = run(c, TieRule::to_even);
    const auto away = run(c, TieRule::away_from_zero);
    EXPECT_EQ(digits_of(even, static_cast<int>(std::strlen(c.even))), c.even);
    EXPECT_EQ(digits_of(away, static_cast<int>(std::strlen(c.away))), c.away);
    if (*c.even != '\0') {
      EXPECT_EQ(even.exponent, c.even_exponent);
    } else {
      EXPECT_TRUE(even.is_zero());
    }
    EXPECT_EQ(away.exponent, c.away_exponent);
  }
}

struct DigitCase {
  double x;
  bool fractional;
  int digits;
  const char* expected; // D1..Dn, "" for zero
  int exponent;
};

void check_table(const DigitCase* first, const DigitCase* last) {
  for (const DigitCase* c = first; c != last; ++c) {
    SCOPED_TRACE(show(c->x) + (c->fractional ? " decimals " : " significant ") +
                 std::to_string(c->digits));
    for (TieRule tie : {TieRule::to_even, TieRule::away_from_zero}) {
      SCOPED_TRACE(name_of(tie));
      const DecimalDigits r = c->fractional ? round_fractional(c->x, c->digits, tie)
                                            : round_significant(c->x, c->digits, tie);
      const int n = static_cast<int>(std::strlen(c->expected));
      if (n == 0) {
        EXPECT_TRUE(r.is_zero()) << "got 0." << digits_of(r, 20) << "e" << r.exponent;
        continue;
      }
      EXPECT_EQ(digits_of(r, n), c->expected);
      EXPECT_EQ(r.exponent, c->exponent);
      EXPECT_LE(r.count, n);
    }
  }
}

TEST(DecimalOutCarrying, CarryOutOfFirstDigitRaisesExponent) {
  const DigitCase cases[] = {
      {0.9999994, false, 6, "999999", 0},
      {0.9999996, false, 6, "100000", 1},
      {9.9999996, false, 6, "100000", 2},
      {0.09999996, false, 6, "100000", 0},
      {99.96, false, 3, "100", 3},
      {9.9999996, true, 6, "10000000", 2},
      {0.0000096, true, 5, "1", -4},
      {999.9999, true, 3, "1000000", 4},
      {std::numeric_limits<double>::max(), false, 1, "2", 309},
      {std::numeric_limits<double>::max(), false, 6, "179769", 309},
  };
  check_table(std::begin(cases), std::end(cases));
}

TEST(DecimalOutZero, RoundingResultZero) {
  const DigitCase cases[] = {
      {0.0, false, 6, "", 0},
      {-0.0, false, 6, "", 0},
      {0.0, true, 5, "", 0},
      {-0.0, true, 0, "", 0},
      {0.000004, true, 5, "", 0},
      {-0.000004, true, 5, "", 0},
      {std::nextafter(0.5, 0.0), true, 0, "", 0},
      {1e-300, true, 20, "", 0},
      {std::numeric_limits<double>::denorm_min(), true, 323, "", 0},
      // At 324 decimals its first digit shows, rounded up by the next one.
      {std::numeric_limits<double>::denorm_min(), true, 324, "5", -323},
  };
  check_table(std::begin(cases), std::end(cases));
}

TEST(DecimalOutDigits, ManyDigitsAreTheExactExpansion) {
  // 2^-1074 has 751 significant digits ending in 5: halfway at 750 digits, exact at
  // 751 and beyond, and so at every count up to the core's capacity and past it.
  const double tiny = std::numeric_limits<double>::denorm_min();
  const oracle::Decimal exact = oracle::exact_decimal(tiny);
  ASSERT_EQ(exact.digits.size(), 751U);
  ASSERT_EQ(exact.digits.back(), '5');
  for (int n : {740, 750, 751, 752, 767, 768, 1000}) {
    for (TieRule tie : {TieRule::to_even, TieRule::away_from_zero}) {
      SCOPED_TRACE(std::to_string(n) + " digits, " + name_of(tie));
      EXPECT_TRUE(same_digits(round_significant(tiny, n, tie),
                              oracle::round_significant(exact, n, to_oracle(tie))));
    }
  }
  EXPECT_NE(digits_of(round_significant(tiny, 750, TieRule::to_even), 750),
            digits_of(round_significant(tiny, 750, TieRule::away_from_zero), 750));
  for (int d : {1073, 1074, 1075, 2000}) {
    for (TieRule tie : {TieRule::to_even, TieRule::away_from_zero}) {
      SCOPED_TRACE(std::to_string(d) + " decimals, " + name_of(tie));
      EXPECT_TRUE(same_digits(round_fractional(tiny, d, tie),
                              oracle::round_fractional(exact, d, to_oracle(tie))));
    }
  }
  // The largest double to a thousand decimals: 309 integer digits and zeros.
  const double big = std::numeric_limits<double>::max();
  const oracle::Decimal big_exact = oracle::exact_decimal(big);
  EXPECT_TRUE(same_digits(round_fractional(big, 1000, TieRule::to_even),
                          oracle::round_fractional(big_exact, 1000, oracle::Tie::to_even)));
}

TEST(DecimalExponent, ExponentBeforeRounding) {
  struct Case {
    double x;
    int s0;
  };
  const Case cases[] = {
      {1.0, 1},
      {std::nextafter(1.0, 0.0), 0},
      {0.1, 0}, // stored above one tenth
      {std::nextafter(0.1, 0.0), -1},
      {0.001, -2}, // stored above one thousandth, closer than 17 digits can show
      {std::nextafter(0.001, 0.0), -3},
      {1e22, 23},
      {std::nextafter(1e22, 0.0), 22},
      {1e23, 23}, // stored below 10^23
      {std::nextafter(1e23, 1e24), 24},
      {-2.5, 1},
      {std::numeric_limits<double>::max(), 309},
      {std::numeric_limits<double>::min(), -307},
      {std::numeric_limits<double>::denorm_min(), -323},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(show(c.x));
    EXPECT_EQ(decimal_exponent(c.x), c.s0);
  }
}

// ---------------------------------------------------------------------------
// Differential check against the big-integer reference

class DifferentialTest : public ::testing::Test {
protected:
  static constexpr std::uint64_t seed = 0x5eed'2024'0611ULL;
  static constexpr int max_failures = 20;

  void SetUp() override {
    std::cout << "random seed 0x" << std::hex << seed << std::dec << "\n";
    RecordProperty("seed", std::to_string(seed));
  }

  // Compares every rounding of x the layouts ask for: 1 to 17 significant digits and
  // 0 to 20 decimals, under both tie rules; and the exponent before rounding.
  void check(double x) {
    if (failures_ >= max_failures) return;
    const oracle::Decimal exact = oracle::exact_decimal(x);
    if (x != 0.0 && decimal_exponent(x) != exact.exponent) {
      ADD_FAILURE() << show(x) << ": exponent " << decimal_exponent(x) << ", expected "
                    << exact.exponent;
      ++failures_;
    }
    for (TieRule tie : {TieRule::to_even, TieRule::away_from_zero}) {
      for (int n = 1; n <= 17; ++n) {
        const auto result = same_digits(round_significant(x, n, tie),
                                        oracle::round_significant(exact, n, to_oracle(tie)));
        if (!result) {
          ADD_FAILURE() << show(x) << " to " << n << " significant digits, " << name_of(tie) << ": "
                        << result.message();
          ++failures_;
        }
        if (tie == TieRule::to_even && oracle::halfway_significant(exact, n)) ++halfway_;
      }
      for (int d = 0; d <= 20; ++d) {
        const auto result = same_digits(round_fractional(x, d, tie),
                                        oracle::round_fractional(exact, d, to_oracle(tie)));
        if (!result) {
          ADD_FAILURE() << show(x) << " to " << d << " decimals, " << name_of(tie) << ": "
                        << result.message();
          ++failures_;
        }
        if (tie == TieRule::to_even && oracle::halfway_fractional(exact, d)) ++halfway_;
      }
    }
  }

  std::mt19937_64 rng_{seed};
  int failures_ = 0;
  long halfway_ = 0;
};

TEST_F(DifferentialTest, RandomDoubles) {
  // Uniform bit patterns: mostly huge and tiny magnitudes, subnormals included.
  for (int i = 0; i < 1500; ++i) {
    const double x = std::bit_cast<double>(rng_());
    if (std::isfinite(x)) check(x);
  }
  // Magnitudes from about 1e-21 to 1e21, where data values live.
  std::uniform_int_distribution<std::uint64_t> field(1023 - 70, 1023 + 70);
  for (int i = 0; i < 2000; ++i) {
    const std::uint64_t bits = (rng_() & 0x800f'ffff'ffff'ffffULL) | (field(rng_) << 52);
    check(std::bit_cast<double>(bits));
  }
}

TEST_F(DifferentialTest, ShortBinaryValues) {
  // k / 2^j and k * 5^a * 2^b have short expansions, so many of their roundings are
  // exactly halfway.
  std::uniform_int_distribution<int> k(1, 1 << 24);
  std::uniform_int_distribution<int> j(0, 40);
  for (int i = 0; i < 2000; ++i) check(std::ldexp(static_cast<double>(k(rng_)), -j(rng_)));
  std::uniform_int_distribution<int> a(1, 20);
  std::uniform_int_distribution<int> b(0, 12);
  std::uniform_int_distribution<int> odd(0, 50);
  for (int i = 0; i < 1000; ++i) {
    double v = 2.0 * odd(rng_) + 1.0;
    for (int p = a(rng_); p > 0 && v < 1e15; --p) v *= 5.0;
    check(std::ldexp(v, b(rng_)));
  }
  EXPECT_GT(halfway_, 2000) << "the samples should contain many exact halfway cases";
}

TEST_F(DifferentialTest, DecimalTextNearHalfway) {
  // Decimal numbers ending in 5, as read from text: close to halfway but, unless the
  // binary value is exact, not halfway at all.
  std::uniform_int_distribution<int> digits(1, 9'999'999);
  std::uniform_int_distribution<int> power(-30, 10);
  for (int i = 0; i < 2000; ++i) {
    const std::string text = std::to_string(digits(rng_)) + "5e" + std::to_string(power(rng_));
    double x = 0.0;
    std::from_chars(text.data(), text.data() + text.size(), x);
    check(x);
  }
}

TEST_F(DifferentialTest, NeighboursOfPowersOfTen) {
  // The doubles nearest 10^k and their neighbours: where carries and the exponent
  // before rounding are decided by the last bits.
  for (int k = -323; k <= 308; ++k) {
    const std::string text = "1e" + std::to_string(k);
    double x = 0.0;
    std::from_chars(text.data(), text.data() + text.size(), x);
    check(x);
    check(std::nextafter(x, 0.0));
    check(std::nextafter(x, std::numeric_limits<double>::infinity()));
  }
}

TEST_F(DifferentialTest, RandomFloatsWidened) {
  for (int i = 0; i < 3000; ++i) {
    const float f = std::bit_cast<float>(static_cast<std::uint32_t>(rng_()));
    if (std::isfinite(f)) check(static_cast<double>(f));
  }
  for (float f : {std::numeric_limits<float>::max(), std::numeric_limits<float>::min(),
                  std::numeric_limits<float>::denorm_min(), 0.1F, 0.05F, 1e-5F, 9999.99F}) {
    check(static_cast<double>(f));
  }
}

} // namespace
} // namespace recio
