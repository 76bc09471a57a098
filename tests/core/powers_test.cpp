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

// Decimal digit strings as unsigned integers of any size: a product with a small factor,
// powers of two, and their order.
std::string times(const std::string& digits, std::uint64_t factor) {
  std::string reversed;
  uint128 carry = 0;
  for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
    const uint128 v = static_cast<uint128>(*it - '0') * factor + carry;
    reversed.push_back(static_cast<char>('0' + static_cast<int>(v % 10)));
    carry = v / 10;
  }
  for (; carry != 0; carry /= 10)
    reversed.push_back(static_cast<char>('0' + static_cast<int>(carry % 10)));
  while (reversed.size() > 1 && reversed.back() == '0') reversed.pop_back();
  return {reversed.rbegin(), reversed.rend()};
}

std::string two_to_the(int e) {
  std::string digits = "1";
  for (int i = 0; i < e; ++i) digits = times(digits, 2);
  return digits;
}

// a < b for decimal digit strings without leading zeros.
bool less(const std::string& a, const std::string& b) {
  return a.size() != b.size() ? a.size() < b.size() : a < b;
}

// Whether d is the double nearest 10^-k, by digit strings: with d = m / 2^s, 10^-k lies
// strictly between the midpoints (2m - 1) / 2^(s+1) and (2m + 1) / 2^(s+1) to d's
// neighbours, that is (2m - 1) x 10^k < 2^(s+1) < (2m + 1) x 10^k.
::testing::AssertionResult nearest_to_inverse_power_by_digits(double d, int k) {
  int e = 0;
  const double f = std::frexp(d, &e); // d = f x 2^e, 1/2 <= f < 1
  const auto m = static_cast<std::uint64_t>(std::ldexp(f, 53));
  const int s = 53 - e;
  if (m <= (std::uint64_t{1} << 52))
    return ::testing::AssertionFailure() << "unexpected shape m = " << m << ", s = " << s;
  const std::string zeros(static_cast<std::size_t>(k), '0');
  const std::string below = decimal(2 * uint128{m} - 1) + zeros;
  const std::string above = decimal(2 * uint128{m} + 1) + zeros;
  const std::string power = two_to_the(s + 1);
  if (less(below, power) && less(power, above)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "2^(s+1) is not between (2m -+ 1) x 10^k";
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

TEST(PowersOfTen, SmallTableIsCorrectlyRoundedBelowTheDoubleTable) {
  ASSERT_EQ(std::size(small_pow10), static_cast<std::size_t>(small_pow10_last - pow10_double_last));
  for (int k = pow10_double_last + 1; k <= small_pow10_last; ++k) {
    const double d = small_pow10[small_pow10_last - k];
    EXPECT_TRUE(nearest_to_inverse_power_by_digits(d, k)) << "10^-" << k;
    const std::string text = "1e-" + std::to_string(k);
    EXPECT_EQ(d, std::strtod(text.c_str(), nullptr)) << "10^-" << k;
  }
  // The digit-string test agrees with the integer one where both apply.
  for (int k = 1; k <= pow10_double_last; ++k)
    EXPECT_TRUE(nearest_to_inverse_power_by_digits(pow10_double_of(-k), k)) << "10^-" << k;
}

TEST(PowersOfTwo, FloorLog10IsExactOverItsDomainAndNoFurther) {
  // floor(e x log10(2)) is the number of decimal digits of 2^e less one for e >= 0, and for
  // e < 0 one less than the negated value of -e, as no power of two is a power of ten.
  std::string power = "1";
  for (int e = 0; e <= floor_log10_pow2_limit + 1; ++e, power = times(power, 2)) {
    const int digits = static_cast<int>(power.size()) - 1;
    const bool inside = e <= floor_log10_pow2_limit;
    EXPECT_EQ(floor_log10_pow2(e) == digits, inside) << "2^" << e;
    if (e > 0) {
      EXPECT_EQ(floor_log10_pow2(-e) == -digits - 1, inside) << "2^-" << e;
    }
  }
}

// r = m x 10^k - 2^shift for a multiplier m = ceil(2^shift / 10^k), recomputed from the
// digits of 2^shift: the quotient by 10^k is the digits but the last k, rounded up.
uint128 excess(std::uint64_t m, int k, int shift) {
  const std::string power = two_to_the(shift);
  const std::size_t cut = power.size() - static_cast<std::size_t>(k);
  uint128 quotient = 0;
  for (char c : power.substr(0, cut)) quotient = quotient * 10 + static_cast<unsigned>(c - '0');
  if (power.find_first_not_of('0', cut) != std::string::npos) ++quotient;
  EXPECT_EQ(decimal(m), decimal(quotient)) << "ceil(2^" << shift << " / 10^" << k << ")";
  return uint128{m} * pow10_u64[k] - (uint128{1} << shift);
}

TEST(TenthsMultipliers, CutTheWholeDomainDown) {
  // (w x m) >> 67 = floor(w / 10^k) + floor((w mod 10^k + w x r / 2^67) / 10^k), which is
  // floor(w / 10^k) for every w of the domain exactly when w x r < 2^67 holds for its
  // largest w.
  const uint128 limit = uint128{1} << cut_tenths_shift;
  for (int k = 1; k < static_cast<int>(cut_tenths.size()); ++k) {
    const uint128 r = excess(cut_tenths[static_cast<std::size_t>(k)], k, cut_tenths_shift);
    EXPECT_LT(uint128{cut_tenths_limit - 1} * r, limit) << "10^" << k;
    for (std::uint64_t w : {cut_tenths_limit - 1, cut_tenths_limit - pow10_u64[k],
                            cut_tenths_limit - pow10_u64[k] - 1, pow10_u64[k] - 1, pow10_u64[k]})
      EXPECT_EQ(static_cast<std::uint64_t>((uint128{w} * cut_tenths[static_cast<std::size_t>(k)]) >>
                                           cut_tenths_shift),
                w / pow10_u64[k])
          << w << " / 10^" << k;
  }
}

TEST(TenthsMultipliers, DivideEveryMultipleOfTheDomainExactly) {
  // A multiple v = q x 10^k below 2^54: (v x m) >> 54 = q + floor(q x r / 2^54), which is
  // q for every such v exactly when q x r < 2^54 for the largest q.
  const uint128 limit = uint128{1} << exact_tenths_shift;
  for (int k = 1; k < static_cast<int>(exact_tenths.size()); ++k) {
    const auto m = exact_tenths[static_cast<std::size_t>(k)];
    const uint128 r = excess(m, k, exact_tenths_shift);
    const std::uint64_t largest = ((std::uint64_t{1} << exact_tenths_shift) - 1) / pow10_u64[k];
    EXPECT_LT(uint128{largest} * r, limit) << "10^" << k;
    for (std::uint64_t q : {largest, largest - 1, std::uint64_t{1}, std::uint64_t{0}})
      EXPECT_EQ(static_cast<std::uint64_t>((uint128{q * pow10_u64[k]} * m) >> exact_tenths_shift),
                q)
          << q << " x 10^" << k;
  }
}

// The decimal orders past which no conversion is needed: from overflow_order on, a
// decimal is at least 10^(overflow_order - 1), not below the largest finite value plus
// half its last unit, (2^(p+1) - 1) x 2^(top - p); up to zero_order it is below
// 10^zero_order, not above half the smallest subnormal 2^-(bottom + 1).
template <class T> void check_decimal_range(int p, int top, int bottom) {
  const std::string rounds_up = times(two_to_the(top - p), (std::uint64_t{1} << (p + 1)) - 1);
  EXPECT_FALSE(less(ten_to_the(DecimalRange<T>::overflow_order - 1), rounds_up));
  EXPECT_FALSE(less(ten_to_the(-DecimalRange<T>::zero_order), two_to_the(bottom + 1)));
  // And the bounds are within one order of the range's edges.
  EXPECT_TRUE(less(ten_to_the(DecimalRange<T>::overflow_order - 3), rounds_up));
  EXPECT_TRUE(less(ten_to_the(-DecimalRange<T>::zero_order - 2), two_to_the(bottom + 1)));
}

TEST(DecimalRange, OrdersBeyondTheFiniteValuesAndBelowTheSubnormals) {
  // double: p = 53 bits, largest 2^1024 - 2^971, smallest subnormal 2^-1074.
  check_decimal_range<double>(53, 1024 - 1, 1074);
  // float: p = 24 bits, largest 2^128 - 2^104, smallest subnormal 2^-149.
  check_decimal_range<float>(24, 128 - 1, 149);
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
