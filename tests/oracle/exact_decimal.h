// Slow exact reference: the full decimal expansion of a double by big-integer arithmetic.
//
// A finite double is m * 2^e with integers m and e. For e >= 0 its value is the integer
// m * 2^e; for e < 0 it is m * 5^-e / 10^-e, an integer followed by -e decimals. Both
// integers are built exactly in base 2^32 and turned into decimal text by long division.
// Rounding then works on that text, digit by digit, the way it is done by hand. Nothing
// here uses floating-point arithmetic or the library's conversions, so it can check them.
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <string>
#include <vector>

namespace recio::oracle {

/// How a value exactly halfway between two neighbours is rounded.
enum class Tie { to_even, away_from_zero };

/// A decimal magnitude 0.digits x 10^exponent; digits has no leading zero. Zero is the
/// empty digit string with exponent 0.
struct Decimal {
  std::string digits;
  int exponent = 0;
  bool operator==(const Decimal&) const = default;
};

namespace detail {

/// Unsigned integer of any size: base 2^32 limbs, least significant first.
class BigUint {
public:
  explicit BigUint(std::uint64_t v) {
    limbs_.push_back(static_cast<std::uint32_t>(v));
    limbs_.push_back(static_cast<std::uint32_t>(v >> 32));
    trim();
  }

  [[nodiscard]] bool is_zero() const { return limbs_.empty(); }

  void multiply(std::uint32_t factor) {
    std::uint64_t carry = 0;
    for (auto& limb : limbs_) {
      const std::uint64_t t = std::uint64_t{limb} * factor + carry;
      limb = static_cast<std::uint32_t>(t);
      carry = t >> 32;
    }
    if (carry != 0) limbs_.push_back(static_cast<std::uint32_t>(carry));
    trim();
  }

  void shift_left(int bits) {
    for (; bits >= 31; bits -= 31) multiply(std::uint32_t{1} << 31);
    if (bits > 0) multiply(std::uint32_t{1} << bits);
  }

  /// Divides in place and returns the remainder.
  std::uint32_t divide(std::uint32_t divisor) {
    std::uint64_t rest = 0;
    for (auto it = limbs_.rbegin(); it != limbs_.rend(); ++it) {
      const std::uint64_t t = (rest << 32) | *it;
      *it = static_cast<std::uint32_t>(t / divisor);
      rest = t % divisor;
    }
    trim();
    return static_cast<std::uint32_t>(rest);
  }

  /// Decimal text without leading zeros ("0" for zero).
  [[nodiscard]] std::string to_decimal() const {
    BigUint n = *this;
    std::string text; // least significant digit first
    while (!n.is_zero()) {
      std::uint32_t chunk = n.divide(1000000000); // nine digits at a time
      for (int i = 0; i < 9; ++i) {
        text.push_back(static_cast<char>('0' + chunk % 10));
        chunk /= 10;
      }
    }
    while (text.size() > 1 && text.back() == '0') text.pop_back();
    // A digit appended, not "0" assigned: g++ 12 takes the assignment, once inlined at
    // -O2, for an overlapping copy (a false -Wrestrict).
    if (text.empty()) text.push_back('0');
    std::reverse(text.begin(), text.end());
    return text;
  }

private:
  void trim() {
    while (!limbs_.empty() && limbs_.back() == 0) limbs_.pop_back();
  }
  std::vector<std::uint32_t> limbs_;
};

inline void strip_trailing_zeros(Decimal& d) {
  while (!d.digits.empty() && d.digits.back() == '0') d.digits.pop_back();
  if (d.digits.empty()) d.exponent = 0;
}

/// Rounds v to its first `keep` significant digits (keep may be 0 or negative: the
/// kept part is then zero). The result has no trailing zeros.
inline Decimal round_to_digits(const Decimal& v, int keep, Tie tie) {
  const std::string& s = v.digits;
  const int len = static_cast<int>(s.size());
  if (len == 0 || keep >= len) return v;
  if (keep < 0) return {}; // even the first dropped digit is a leading zero
  Decimal r{s.substr(0, static_cast<std::size_t>(keep)), v.exponent};
  const char next = s[static_cast<std::size_t>(keep)];
  const bool rest_nonzero =
      s.find_first_not_of('0', static_cast<std::size_t>(keep) + 1) != std::string::npos;
  bool up = false;
  if (next > '5') {
    up = true;
  } else if (next == '5') {
    if (rest_nonzero) {
      up = true;
    } else if (tie == Tie::away_from_zero) {
      up = true;
    } else {
      const int last = keep > 0 ? r.digits.back() - '0' : 0;
      up = last % 2 == 1;
    }
  }
  if (up) {
    int i = keep - 1;
    while (i >= 0 && r.digits[static_cast<std::size_t>(i)] == '9') {
      r.digits[static_cast<std::size_t>(i)] = '0';
      --i;
    }
    if (i < 0) {
      r.digits.insert(r.digits.begin(), '1');
      r.exponent += 1;
    } else {
      ++r.digits[static_cast<std::size_t>(i)];
    }
  }
  strip_trailing_zeros(r);
  return r;
}

inline Decimal padded(Decimal d, int length) {
  if (!d.digits.empty() && static_cast<int>(d.digits.size()) < length) {
    d.digits.append(static_cast<std::size_t>(length) - d.digits.size(), '0');
  }
  return d;
}

} // namespace detail

/// The exact decimal expansion of |x| (x finite), trailing zeros removed.
inline Decimal exact_decimal(double x) {
  const auto bits = std::bit_cast<std::uint64_t>(x);
  const int field = static_cast<int>((bits >> 52) & 0x7ff);
  std::uint64_t m = bits & ((std::uint64_t{1} << 52) - 1);
  int e = -1074;
  if (field != 0) {
    m |= std::uint64_t{1} << 52;
    e = field - 1075;
  }
  if (m == 0) return {};
  detail::BigUint n(m);
  int decimals = 0;
  if (e >= 0) {
    n.shift_left(e);
  } else {
    int fives = -e;
    for (; fives >= 13; fives -= 13) n.multiply(1220703125); // 5^13
    for (; fives > 0; --fives) n.multiply(5);
    decimals = -e;
  }
  Decimal d{n.to_decimal(), 0};
  d.exponent = static_cast<int>(d.digits.size()) - decimals;
  detail::strip_trailing_zeros(d);
  return d;
}

/// exact rounded to n >= 1 significant digits: exactly n digits (trailing zeros
/// included), or zero.
inline Decimal round_significant(const Decimal& exact, int n, Tie tie) {
  return detail::padded(detail::round_to_digits(exact, n, tie), n);
}

/// exact rounded to d >= 0 decimals: the digits from the leading one down to the d-th
/// decimal (exponent + d of them, trailing zeros included), or zero.
inline Decimal round_fractional(const Decimal& exact, int d, Tie tie) {
  Decimal r = detail::round_to_digits(exact, exact.exponent + d, tie);
  return detail::padded(r, r.exponent + d);
}

/// True when exact lies exactly halfway between its neighbours at n significant
/// digits: its expansion ends with a 5 right after the n-th digit.
inline bool halfway_significant(const Decimal& exact, int n) {
  return static_cast<int>(exact.digits.size()) == n + 1 && exact.digits.back() == '5';
}

/// True when exact lies exactly halfway between its neighbours at d decimals.
inline bool halfway_fractional(const Decimal& exact, int d) {
  return !exact.digits.empty() && static_cast<int>(exact.digits.size()) == exact.exponent + d + 1 &&
         exact.digits.back() == '5';
}

} // namespace recio::oracle
