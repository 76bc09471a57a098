// Differential tests of the fixed-width digit paths: exact scaling, cuts, the 1PG14.7 writer.
#include "core/decimal_out.h"
#include "core/exact_scaling.h"
#include "core/field_layout.h"
#include "core/float_fields.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <iostream>
#include <limits>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "oracle/exact_decimal.h"
#include "support/value_text.h"

namespace recio {
namespace {

constexpr std::uint64_t seed = 0x5eed'0006'0002ULL;

using test_support::show;

const char* name_of(DroppedPart p) {
  switch (p) {
  case DroppedPart::zero: return "zero";
  case DroppedPart::below_half: return "below half";
  case DroppedPart::half: return "half";
  case DroppedPart::above_half: return "above half";
  }
  return "?";
}

// What the exact expansion says about |x| x 10^k: its integer part as decimal text
// ("" for 0) and what lies after it.
struct ExactScaled {
  std::string whole;
  DroppedPart dropped;
};

ExactScaled exact_scaled(const oracle::Decimal& exact, int k) {
  // |x| = 0.D1 D2 ... x 10^exponent, so the integer part of |x| x 10^k is the first
  // exponent + k digits (padded with zeros when the expansion is shorter).
  const int len = static_cast<int>(exact.digits.size());
  const int integer_digits = exact.exponent + k;
  ExactScaled r{"", DroppedPart::zero};
  for (int i = 0; i < integer_digits; ++i)
    r.whole.push_back(i < len ? exact.digits[static_cast<std::size_t>(i)] : '0');
  const std::size_t first = r.whole.find_first_not_of('0');
  r.whole = first == std::string::npos ? "" : r.whole.substr(first);
  // The dropped part: digits from position integer_digits on (leading zeros when it is
  // negative).
  std::string rest;
  for (int i = integer_digits; i < len; ++i)
    rest.push_back(i < 0 ? '0' : exact.digits[static_cast<std::size_t>(i)]);
  if (rest.find_first_not_of('0') == std::string::npos) return r;
  if (rest[0] < '5') {
    r.dropped = DroppedPart::below_half;
  } else if (rest[0] > '5' || rest.find_first_not_of('0', 1) != std::string::npos) {
    r.dropped = DroppedPart::above_half;
  } else {
    r.dropped = DroppedPart::half;
  }
  return r;
}

std::string decimal_text(std::uint64_t v) { return v == 0 ? "" : std::to_string(v); }

class FastDigits : public ::testing::Test {
protected:
  void SetUp() override {
    std::cout << "random seed 0x" << std::hex << seed << std::dec << "\n";
    RecordProperty("seed", std::to_string(seed));
  }

  // scale_exact against the expansion for every k it takes; returns how many it took.
  int check_scaling(double x) {
    const oracle::Decimal exact = oracle::exact_decimal(x);
    int taken = 0;
    for (int k = -max_scaling_power - 2; k <= max_scaling_power + 2 && failures_ < 20; ++k) {
      ScaledValue v;
      if (!scale_exact(x, k, v)) continue;
      ++taken;
      const ExactScaled want = exact_scaled(exact, k);
      if (decimal_text(v.whole) != want.whole || v.dropped != want.dropped) {
        ADD_FAILURE() << show(x) << " x 10^" << k << ": got " << v.whole << " + "
                      << name_of(v.dropped) << ", expected " << want.whole << " + "
                      << name_of(want.dropped);
        ++failures_;
      }
    }
    return taken;
  }

  // cut_significant, drop_last_digit and round_cut against the expansion, n = 1 to 18.
  void check_cuts(double x) {
    const oracle::Decimal exact = oracle::exact_decimal(x);
    for (int n = 1; n <= max_cut_digits && failures_ < 20; ++n) {
      // Within the powers of ten the scaling takes, the cut must be taken.
      const bool in_reach = std::abs(n - exact.exponent) < max_scaling_power;
      CutDigits c;
      if (!cut_significant(x, n, c)) {
        if (in_reach) {
          ADD_FAILURE() << show(x) << " to " << n << " digits: not taken";
          ++failures_;
        }
        continue;
      }
      const ExactScaled want = exact_scaled(exact, n - exact.exponent);
      if (c.count != n || c.exponent != exact.exponent || decimal_text(c.digits) != want.whole ||
          c.dropped != want.dropped) {
        ADD_FAILURE() << show(x) << " cut to " << n << " digits: got " << c.digits << " + "
                      << name_of(c.dropped) << " e" << c.exponent << ", expected " << want.whole
                      << " + " << name_of(want.dropped) << " e" << exact.exponent;
        ++failures_;
      }
      if (CutDigits direct; n >= 2 && cut_significant(x, n - 1, direct)) {
        const CutDigits shorter = drop_last_digit(c);
        if (shorter.digits != direct.digits || shorter.dropped != direct.dropped ||
            shorter.exponent != direct.exponent) {
          ADD_FAILURE() << show(x) << ": dropping the last of " << n
                        << " digits differs from cutting to " << n - 1;
          ++failures_;
        }
      }
      for (TieRule tie : {TieRule::to_even, TieRule::away_from_zero}) {
        const RoundedDigits r = round_cut(c, tie);
        const oracle::Decimal want_r = oracle::round_significant(
            exact, n, tie == TieRule::to_even ? oracle::Tie::to_even : oracle::Tie::away_from_zero);
        if (std::to_string(r.digits) != want_r.digits || r.exponent != want_r.exponent) {
          ADD_FAILURE() << show(x) << " rounded to " << n << " digits: got " << r.digits << " e"
                        << r.exponent << ", expected " << want_r.digits << " e" << want_r.exponent;
          ++failures_;
        }
      }
    }
  }

  // The dedicated 1PG14.7 writer against the general layout, both tie rules.
  void check_g14_7(double x) {
    for (TieRule tie : {TieRule::to_even, TieRule::away_from_zero}) {
      char fast[14 + 8];
      char general[14];
      std::fill(fast, fast + sizeof fast, '\x7f');
      const bool taken = layout_g14_7_scale1(fast, x, tie);
      layout_g_scale1_general(general, 14, 7, x, tie);
      if (taken) ++g14_7_taken_;
      const std::string got(fast, 14);
      const std::string want(general, 14);
      if (taken && (got != want || fast[14] != '\x7f')) {
        ADD_FAILURE() << show(x) << ": dedicated \"" << got << "\", general \"" << want << "\"";
        if (++failures_ >= 20) return;
      }
    }
  }

  std::mt19937_64 rng_{seed};
  int failures_ = 0;
  long g14_7_taken_ = 0;
};

// Odd multiples of 2^-j with exactly `digits` significant digits, the last a 5: values
// exactly halfway when rounded to digits - 1, for j = 1 to digits - 1.
std::vector<double> exact_halves(std::mt19937_64& rng, int digits) {
  std::vector<double> v;
  for (int j = 1; j < digits; ++j) {
    // N / 2^j in [10^(digits-1-j), 10^(digits-j)), N odd.
    const double low = std::ldexp(std::pow(10.0, digits - 1 - j), j);
    const double high = std::ldexp(std::pow(10.0, digits - j), j);
    std::uniform_real_distribution<double> pick(low, high);
    for (int i = 0; i < 200; ++i) {
      const double n = std::floor(pick(rng) / 2) * 2 + 1;
      if (n < high) v.push_back(std::ldexp(n, -j));
    }
  }
  return v;
}

// Uniform random doubles over the magnitudes data values have, random floats over all
// of theirs, and short binary fractions whose expansions end early (zero and halfway
// remainders).
std::vector<double> sample_values(std::mt19937_64& rng) {
  std::vector<double> v;
  std::uniform_int_distribution<std::uint64_t> field(1023 - 80, 1023 + 80);
  for (int i = 0; i < 1500; ++i)
    v.push_back(std::bit_cast<double>((rng() & 0x800f'ffff'ffff'ffffULL) | (field(rng) << 52)));
  for (int i = 0; i < 1500; ++i) {
    const float f = std::bit_cast<float>(static_cast<std::uint32_t>(rng()));
    if (std::isfinite(f) && f != 0.0f) v.push_back(f);
  }
  std::uniform_int_distribution<int> k(1, 1 << 24);
  std::uniform_int_distribution<int> j(-10, 40);
  for (int i = 0; i < 1500; ++i) v.push_back(std::ldexp(static_cast<double>(k(rng)), -j(rng)));
  for (float f : {std::numeric_limits<float>::max(), std::numeric_limits<float>::min(),
                  std::numeric_limits<float>::denorm_min(), 0.1f, 0.05f, 1e-5f, 9999.99f}) {
    v.push_back(f);
  }
  return v;
}

TEST_F(FastDigits, ScalingMatchesTheExactExpansion) {
  for (double x : sample_values(rng_)) check_scaling(x);
}

TEST_F(FastDigits, FloatsScaleForFiveDecimalsAndEightDigits) {
  // F10.5 of any float below 10^5 in magnitude is decided by the integer path, and
  // every float scales at the powers the 7- and 8-digit cuts need.
  std::uniform_int_distribution<std::uint32_t> bits(0, 0x7f7f'ffffU);
  for (int i = 0; i < 20000; ++i) {
    const float f = std::bit_cast<float>(bits(rng_));
    if (f == 0.0f) continue;
    ScaledValue v;
    if (std::fabs(f) < 1e5f) {
      EXPECT_TRUE(scale_exact(f, 5, v)) << show(f);
    }
    CutDigits c;
    EXPECT_TRUE(cut_significant(f, 8, c)) << show(f);
    EXPECT_TRUE(cut_significant(f, 7, c)) << show(f);
  }
}

TEST_F(FastDigits, CutsAndRoundingsMatchTheExactExpansion) {
  for (double x : sample_values(rng_)) check_cuts(x);
}

TEST_F(FastDigits, CutsAtExactHalvesAndPowersOfTen) {
  // Values that are exactly halfway at some digit count (n x 5 x 10^-j in binary) and
  // the doubles around powers of ten, where the exponent estimate is corrected.
  for (double x : {0.0009765625, 0.015625, 0.0126953125, 999999.5, 1234566.5, 0.11328125, 2.5,
                   250.0, 9999999.5, 99999995.0, 0.099999994039535522})
    check_cuts(x);
  for (int j = -30; j <= 30; ++j) {
    const double p = std::pow(10.0, j);
    for (double x : {p, std::nextafter(p, 0.0), std::nextafter(p, 1e300)}) check_cuts(x);
  }
  for (int digits : {6, 8, 9, 12, 17})
    for (double x : exact_halves(rng_, digits)) check_cuts(x);
}

TEST_F(FastDigits, DedicatedG14_7AgreesWithTheGeneralLayout) {
  for (double x : sample_values(rng_)) {
    check_g14_7(x);
    check_g14_7(-x);
  }
  // Every decade boundary of its range as floats and as doubles, and their neighbours,
  // where a carry moves a value between the fixed and the exponent form.
  for (int j = -21; j <= 9; ++j) {
    const double p = std::pow(10.0, j);
    const float pf = static_cast<float>(p);
    for (double x : {p, std::nextafter(p, 0.0), std::nextafter(p, 1e300), static_cast<double>(pf),
                     static_cast<double>(std::nextafter(pf, 0.0f)),
                     static_cast<double>(std::nextafter(pf, 1e30f))}) {
      check_g14_7(x);
      check_g14_7(-x);
    }
  }
  // Exact ties at 7 digits (the fixed form) and at 8 (the exponent form).
  for (double x : {1234567.5, 1234566.5, 0.0126953125, 0.11328125, 9999999.5, 99999995.0})
    check_g14_7(x);
  for (int digits : {8, 9}) {
    for (double x : exact_halves(rng_, digits)) {
      check_g14_7(x);
      check_g14_7(-x);
      check_g14_7(x / 1024); // the same digit pattern further down, still exact
    }
  }
  EXPECT_GT(g14_7_taken_, 10000) << "the dedicated writer should take nearly every sample";
}

TEST_F(FastDigits, DedicatedG14_7LeavesOtherValuesToTheGeneralLayout) {
  char out[14];
  // 10^8 + 1 is no 4-byte real, and beyond the doubles taken; 2^73 is the first 4-byte
  // real beyond those taken.
  for (double x :
       {0.0, -0.0, std::numeric_limits<double>::infinity(),
        std::numeric_limits<double>::quiet_NaN(), 1e8 + 1, 0x1p73, 1e-20, 5e-324, 1e300}) {
    EXPECT_FALSE(layout_g14_7_scale1(out, x, TieRule::away_from_zero)) << show(x);
  }
}

// The record writer against the general layout, field by field: `row` cut into records
// of `per_record` fields of a blank and 1PG14.7, CR LF after each.
void expect_records_as_general(std::span<const float> row, std::size_t per_record, TieRule tie) {
  std::string want;
  for (std::size_t i = 0; i < row.size(); i += per_record) {
    for (std::size_t j = i; j < std::min(i + per_record, row.size()); ++j) {
      char field[14];
      layout_g_scale1_general(field, 14, 7, row[j], tie);
      want += ' ';
      want.append(field, sizeof field);
    }
    want += "\r\n";
  }
  constexpr char untouched = '\x7f';
  std::string out(want.size() + 32, untouched);
  const char* end = layout_g14_7_records(out.data(), row, per_record, "\r\n", tie);
  ASSERT_EQ(end - out.data(), static_cast<std::ptrdiff_t>(want.size()));
  const std::string got(out.data(), want.size());
  // A difference shown by record, so that the value it comes from can be found.
  const std::size_t record = per_record * g14_7_slot + 2;
  for (std::size_t at = 0; at < want.size(); at += record) {
    ASSERT_EQ(got.substr(at, record), want.substr(at, record))
        << "record " << at / record + 1 << " of " << row.size() << " values, " << per_record
        << " to a record";
  }
  // One byte beyond the records may be used as scratch, nothing further.
  EXPECT_EQ(out.find_first_not_of(untouched, want.size() + 1), std::string::npos);
}

// Values where the record writer leaves the general path: its edges, zeros, NaNs and
// infinities, with ordinary values around them.
std::vector<float> edge_values() {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  std::vector<float> v = {
      1.5f, 0.0f, -0.0f, 2.5f, nan, -nan, inf, -inf, std::numeric_limits<float>::denorm_min(),
      -std::numeric_limits<float>::min(), std::numeric_limits<float>::max(), 1e-20f,
      std::ldexp(1.0f, -66), std::nextafter(std::ldexp(1.0f, -66), 0.0f), 1e8f,
      std::nextafter(1e8f, 0.0f), -1e8f, 1e30f,
      // Exact halves at 7 digits (fixed form) and at 8 (exponent form).
      1234566.5f, -1234567.5f, 13.0f / 2048.0f, 0.11328125f, 9999999.5f, 0.5f, -3.0f};
  // Around each power of ten of the range, where a rounding that carries moves a value
  // from one form to the other (0.1 and 10^7 the edges of the fixed form).
  for (int j = -21; j <= 9; ++j) {
    float p = static_cast<float>(std::pow(10.0, j));
    for (int k = 0; k < 12; ++k) p = std::nextafter(p, 0.0f);
    for (int k = 0; k < 24; ++k, p = std::nextafter(p, inf)) {
      v.push_back(p);
      v.push_back(-p);
    }
  }
  return v;
}

TEST_F(FastDigits, RecordsAgreeWithTheGeneralLayoutFieldByField) {
  std::vector<float> values = edge_values();
  std::uniform_int_distribution<std::uint32_t> bits;
  for (int i = 0; i < 20000; ++i) values.push_back(std::bit_cast<float>(bits(rng_)));
  std::uniform_real_distribution<double> mantissa(1.0, 10.0);
  std::uniform_int_distribution<int> exponent(-5, 8);
  for (int i = 0; i < 20000; ++i)
    values.push_back(static_cast<float>(mantissa(rng_) * std::pow(10.0, exponent(rng_))));
  for (TieRule tie : {TieRule::away_from_zero, TieRule::to_even}) {
    SCOPED_TRACE(tie == TieRule::away_from_zero ? "halfway away from zero" : "halfway to even");
    for (std::size_t per_record : std::initializer_list<std::size_t>{7, 1, 3, 64})
      expect_records_as_general(values, per_record, tie);
  }
}

TEST_F(FastDigits, RecordsOfEveryLengthEndWhereTheValuesEnd) {
  // Rows of 0 to 15 values, a zero or a NaN among them at every place: the last record
  // holds what is left, and a value the general layout writes sits among the others.
  const std::vector<float> edges = edge_values();
  for (std::size_t n = 0; n <= 15; ++n) {
    SCOPED_TRACE(testing::Message() << n << " values");
    std::vector<float> row(edges.begin() + 30, edges.begin() + 30 + static_cast<long>(n));
    expect_records_as_general(row, 7, TieRule::away_from_zero);
    for (std::size_t at = 0; at < n; ++at) {
      std::vector<float> with = row;
      with[at] = at % 2 == 0 ? -0.0f : std::numeric_limits<float>::quiet_NaN();
      expect_records_as_general(with, 7, TieRule::away_from_zero);
    }
  }
}

} // namespace
} // namespace recio
