// Exact decimal scaling of a binary real: integer products and quotients of 64 to 192 bits.
#include "core/exact_scaling.h"

#include <bit>
#include <cassert>
#include <cstdint>
#include <cstring>

namespace recio {
namespace {

int width_of(std::uint64_t v) noexcept { return static_cast<int>(std::bit_width(v)); }

// |x| = mantissa x 2^exponent with the mantissa's trailing zero bits moved into the
// exponent, which keeps every product below as short as the value allows.
struct Binary {
  std::uint64_t mantissa;
  int exponent;
  int floor_log2; // floor(log2 |x|)
};

Binary binary_of(double x) noexcept {
  const OddBinary b = odd_binary(x);
  if (b.mantissa == 0) return {0, 0, 0};
  return {b.mantissa, b.exponent, b.exponent + width_of(b.mantissa) - 1};
}

int bit_width128(uint128 v) noexcept {
  const auto high = static_cast<std::uint64_t>(v >> 64);
  return high != 0 ? 64 + width_of(high) : width_of(static_cast<std::uint64_t>(v));
}

// An unsigned integer below 2^192, least significant word first.
struct Wide {
  std::uint64_t word[3];

  [[nodiscard]] std::uint64_t at(int i) const noexcept { return i >= 0 && i < 3 ? word[i] : 0; }

  [[nodiscard]] int bit_width() const noexcept {
    if (word[2] != 0) return 128 + width_of(word[2]);
    if (word[1] != 0) return 64 + width_of(word[1]);
    return width_of(word[0]);
  }

  // (value >> s) mod 2^64, for s >= 0.
  [[nodiscard]] std::uint64_t bits_from(int s) const noexcept {
    const int q = s / 64;
    const int r = s % 64;
    if (r == 0) return at(q);
    return (at(q) >> r) | (at(q + 1) << (64 - r));
  }

  [[nodiscard]] bool bit(int i) const noexcept { return ((at(i / 64) >> (i % 64)) & 1U) != 0; }

  // Whether value mod 2^s is nonzero, for s >= 0.
  [[nodiscard]] bool any_below(int s) const noexcept {
    const int q = s / 64;
    for (int i = 0; i < q && i < 3; ++i) {
      if (word[i] != 0) return true;
    }
    const int r = s % 64;
    return q < 3 && r != 0 && (word[q] & ((std::uint64_t{1} << r) - 1)) != 0;
  }
};

Wide multiply(uint128 a, std::uint64_t b) noexcept {
  const uint128 low = static_cast<uint128>(static_cast<std::uint64_t>(a)) * b;
  const uint128 high = static_cast<uint128>(static_cast<std::uint64_t>(a >> 64)) * b + (low >> 64);
  return {{static_cast<std::uint64_t>(low), static_cast<std::uint64_t>(high),
           static_cast<std::uint64_t>(high >> 64)}};
}

// What value mod 2^s is, against 2^(s-1), for s >= 1.
DroppedPart dropped_bits(const Wide& value, int s) noexcept {
  const bool half = value.bit(s - 1);
  const bool rest = value.any_below(s - 1);
  if (!half) return rest ? DroppedPart::below_half : DroppedPart::zero;
  return rest ? DroppedPart::above_half : DroppedPart::half;
}

// What a remainder r of a division by d is, against d / 2.
DroppedPart dropped_remainder(uint128 r, uint128 d) noexcept {
  if (r == 0) return DroppedPart::zero;
  const uint128 other = d - r; // compare r with d - r: no overflow for any d
  if (r < other) return DroppedPart::below_half;
  return r == other ? DroppedPart::half : DroppedPart::above_half;
}

} // namespace

bool scale_exact(double x, int k, ScaledValue& out) noexcept {
  if (k > max_scaling_power || k < -max_scaling_power) return false;
  const Binary b = binary_of(x);
  if (b.mantissa == 0) {
    out = {};
    return true;
  }
  // |x| x 10^k = m x 5^k x 2^a.
  const int a = b.exponent + k;
  if (k >= 0 && k <= pow5_u64_last) {
    // The common case: 5^k below 2^64, so the product stays below 2^117.
    const std::uint64_t five = pow5_u64_of(k);
    const uint128 p = static_cast<uint128>(b.mantissa) * five;
    if (a >= 0) {
      if (bit_width128(p) + a > 64) return false;
      out = {static_cast<std::uint64_t>(p) << a, DroppedPart::zero};
      return true;
    }
    const int s = -a;
    if (s >= 128) {
      out = {0, DroppedPart::below_half};
      return true;
    }
    const uint128 q = p >> s;
    if ((q >> 64) != 0) return false;
    const uint128 half = static_cast<uint128>(1) << (s - 1);
    const uint128 rest = p & ((half << 1) - 1);
    DroppedPart dropped = DroppedPart::above_half;
    if (rest < half) {
      dropped = rest == 0 ? DroppedPart::zero : DroppedPart::below_half;
    } else if (rest == half) {
      dropped = DroppedPart::half;
    }
    out = {static_cast<std::uint64_t>(q), dropped};
    return true;
  }
  if (k >= 0) {
    const Wide p = multiply(pow5_u128[static_cast<std::size_t>(k)], b.mantissa);
    if (a >= 0) {
      // An integer: nothing is dropped.
      if (p.bit_width() + a > 64) return false;
      out = {p.word[0] << a, DroppedPart::zero};
      return true;
    }
    const int s = -a;
    if (p.bit_width() > s + 64) return false;
    if (s > 192) {
      // Every bit lies far below half a unit.
      out = {0, DroppedPart::below_half};
      return true;
    }
    out = {p.bits_from(s), dropped_bits(p, s)};
    return true;
  }
  // |x| x 10^k = m x 2^a / 5^-k: one division of integers below 2^128.
  uint128 numerator = b.mantissa;
  uint128 divisor = pow5_u128[static_cast<std::size_t>(-k)];
  if (a >= 0) {
    if (width_of(b.mantissa) + a > 128) return false;
    numerator <<= a;
  } else {
    if (bit_width128(divisor) - a > 128) return false;
    divisor <<= -a;
  }
  const uint128 q = numerator / divisor;
  if ((q >> 64) != 0) return false;
  out = {static_cast<std::uint64_t>(q), dropped_remainder(numerator % divisor, divisor)};
  return true;
}

bool cut_significant(double x, int n, CutDigits& out) noexcept {
  assert(n >= 1 && n <= max_cut_digits);
  const Binary b = binary_of(x);
  if (b.mantissa == 0) return false;
  // 2^L <= |x| < 2^(L+1) gives 10^(u-1) <= |x| < 2 x 10^u for u below, so the integer
  // part of |x| x 10^(n-u) has n or n + 1 digits; the loop settles it exactly.
  int u = floor_log10_pow2(b.floor_log2) + 1;
  for (int attempt = 0; attempt < 3; ++attempt) {
    ScaledValue v;
    if (!scale_exact(x, n - u, v)) return false;
    if (v.whole < pow10_u64[static_cast<std::size_t>(n - 1)]) {
      --u;
      continue;
    }
    CutDigits c{v.whole, n + 1, u + 1, v.dropped};
    if (v.whole >= pow10_u64[static_cast<std::size_t>(n)]) {
      if (v.whole >= pow10_u64[static_cast<std::size_t>(n + 1)]) {
        ++u;
        continue;
      }
      out = drop_last_digit(c);
      return true;
    }
    out = {v.whole, n, u, v.dropped};
    return true;
  }
  return false;
}

int decimal_length(std::uint64_t v) noexcept {
  int n = 1;
  while (n <= pow10_u64_last && v >= pow10_u64[static_cast<std::size_t>(n)]) ++n;
  return n;
}

void write_digits(char* out, std::uint64_t v, int count) noexcept {
  static constexpr char pairs[] =
      "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
      "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
      "8081828384858687888990919293949596979899";
  char* p = out + count;
  // 64-bit divisions only while the value needs them; 32-bit ones are cheaper.
  while (count >= 2 && v > UINT32_MAX) {
    const std::size_t pair = static_cast<std::size_t>(v % 100) * 2;
    v /= 100;
    p -= 2;
    std::memcpy(p, pairs + pair, 2);
    count -= 2;
  }
  auto small = static_cast<std::uint32_t>(v);
  while (count >= 2) {
    const std::size_t pair = static_cast<std::size_t>(small % 100) * 2;
    small /= 100;
    p -= 2;
    std::memcpy(p, pairs + pair, 2);
    count -= 2;
  }
  if (count == 1) *--p = static_cast<char>('0' + small % 10);
}

} // namespace recio
