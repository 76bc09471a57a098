// The tables of powers, every entry recomputed another way: decimal digit strings, halving
// and exact integer comparisons, never by the recurrence the tables are built with.
#include "core/powers.h"
#include "core/exact_scaling.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <limits>
#include <string>
#include <system_error>

namespace recio {
namespace {

constexpr uint128 uint128_max = ~uint128{0};
constexpr std::uint64_t uint64_max = std::numeric_limits<std::uint64_t>::max();

// The decimal digits of v, no leading zeros ("0" for 0).
std::string decimal(uint128 v) {
  std::string text;
  do {
    text.insert(text.begin(), static_cast<char>('0' + static_cast<int>(v % 10)));
    v /= 10;
  } while (v != 0);
  return text;
}

// 10^k as decimal digits.
std::string ten_to_the(int k) { return "1" + std::string(static_cast<std::size_t>(k), '0'); }

// 5^k as decimal digits, as 10^k halved k times (long division of the digit string).
std::string five_to_the(int k) {
  std::string digits = ten_to_the(k);
  for (int i = 0; i < k; ++i) {
    std::string half;
    int carry = 0;
    for (char c : digits) {
      const int v = carry * 10 + (c - '0');
      if (!half.empty() || v / 2 != 0) half.push_back(static_cast<char>('0' + v / 2));
      carry = v % 2;
    }
    EXPECT_EQ(carry, 0) << "10^" << k << " halved " << i + 1 << " times";
    digits = half;
  }
  return digits;
}

// A double of at least 1 has at most 52 binary places, so at most 52 decimals.
constexpr int exact_decimals = 52;

// The whole decimal expansion of x >= 1, with exact_decimals decimals.
std::string exact_text(double x) {
  char text[400];
  const auto res =
      std::to_chars(text, text + sizeof text, x, std::chars_format::fixed, exact_decimals);
  EXPECT_EQ(res.ec, std::errc{});
  return {text, res.ptr};
}

// 10^k as exact_text writes it.
std::string ten_to_the_with_decimals(int k) {
  return ten_to_the(k) + "." + std::string(exact_decimals, '0');
}

// Whether d is the double nearest 10^-k (1 <= k <= 22), by integers: with d = m / 2^s,
// m in (2^52, 2^53), the neighbours of d lie 1 / 2^s away on both sides, so d is nearest
// when |m x 10^k - 2^s| < 10^k / 2, that is |2m x 10^k - 2^(s+1)| < 10^k. Everything
// stays below 2^128 for k <= 22.
::testing::AssertionResult nearest_to_inverse_power(double d, int k) {
  int e = 0;
  const double f = std::frexp(d, &e); // d = f x 2^e, 1/2 <= f < 1
  const auto m = static_cast<std::uint64_t>(std::ldexp(f, 53));
  const int s = 53 - e;
  if (m <= (std::uint64_t{1} << 52) || s + 1 >= 128)
    return ::testing::AssertionFailure() << "unexpected shape m = " << m << ", s = " << s;
  uint128 power = 0;
  for (char c : ten_to_the(k)) power = power * 10 + static_cast<unsigned>(c - '0');
  const uint128 twice = 2 * static_cast<uint128>(m) * power;
  const uint128 target = uint128{1} << (s + 1);
  const uint128 distance = twice > target ? twice - target : target - twice;
  if (distance < power) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "2m x 10^k is " << decimal(distance) << " from 2^(s+1), not below 10^k";
}

TEST(PowersOfTen, Uint64TableHoldsEveryPowerBelow2To64) {
  ASSERT_EQ(std::size(pow10_u64), static_cast<std::size_t>(pow10_u64_last) + 1);
  for (int n = 0; n <= pow10_u64_last; ++n) {
    EXPECT_EQ(decimal(pow10_u64[n]), ten_to_the(n)) << "10^" << n;
    EXPECT_EQ(decimal(power_of_ten(n)), ten_to_the(n)) << "power_of_ten(" << n << ")";
  }
  // The last entry is the last power that fits: 10^20 does not.
  EXPECT_GT(pow10_u64[pow10_u64_last], uint64_max / 10);
}

TEST(PowersOfTen, DoubleTableIsExactFrom1Up) {
  ASSERT_EQ(std::size(pow10_double), 2 * static_cast<std::size_t>(pow10_double_last) + 1);
  for (int k = 0; k <= pow10_double_last; ++k)
    EXPECT_EQ(exact_text(pow10_double_of(k)), ten_to_the_with_decimals(k)) << "10^" << k;
  // 10^22 is the last power of ten a double holds: the double nearest 10^23 differs.
  const int next = pow10_double_last + 1;
  const std::string text = "1e" + std::to_string(next);
  EXPECT_NE(exact_text(std::strtod(text.c_str(), nullptr)), ten_to_the_with_decimals(next));
}

TEST(PowersOfTen, DoubleTableIsCorrectlyRoundedBelow1) {
  for (int k = 1; k <= pow10_double_last; ++k) {
    const double d = pow10_double_of(-k);
    EXPECT_TRUE(nearest_to_inverse_power(d, k)) << "10^-" << k;
    // The C library's conversion rounds correctly as well: a second opinion.
    const std::string text = "1e-" + std::to_string(k);
    EXPECT_EQ(d, std::strtod(text.c_str(), nullptr)) << "10^-" << k;
  }
}

TEST(PowersOfFive, Uint128TableHoldsEveryPowerBelow2To128) {
  ASSERT_EQ(pow5_u128.size(), static_cast<std::size_t>(pow5_u128_last) + 1);
  for (int k = 0; k <= pow5_u128_last; ++k)
    EXPECT_EQ(decimal(pow5_u128[static_cast<std::size_t>(k)]), five_to_the(k)) << "5^" << k;
  // The last entry is the last power that fits: 5^56 does not.
  EXPECT_GT(pow5_u128[pow5_u128_last], uint128_max / 5);
}

TEST(PowersOfFive, Uint64ViewHoldsEveryPowerBelow2To64) {
  for (int k = 0; k <= pow5_u64_last; ++k)
    EXPECT_EQ(decimal(pow5_u64_of(k)), five_to_the(k)) << "5^" << k;
  EXPECT_LE(pow5_u128[pow5_u64_last], uint128{uint64_max});
  EXPECT_GT(pow5_u128[pow5_u64_last + 1], uint128{uint64_max});
}

} // namespace
} // namespace recio
