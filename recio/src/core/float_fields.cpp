// The 1PG14.7 field in fixed-width integers: exact decimal exponent, one scaling, two roundings.
#include "core/float_fields.h"

#include "core/exact_scaling.h"
#include "core/powers.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace recio {
namespace {

// The decimal exponents u (10^(u-1) <= |x| < 10^u) this writer takes: the scaling to 8
// digits then multiplies by 10^(8-u) = 5^(8-u) x 2^(8-u) with 5^(8-u) below 2^64.
constexpr int lowest_u = -19;
constexpr int highest_u = 8;
static_assert(8 - lowest_u <= pow5_u64_last);

// 5^17 is the largest power of five below 2^40, which keeps a 24-bit significand times
// it below 2^64.
constexpr int max_pow5_40 = 17;

// The smallest double not below 10^j, for j from lowest_u - 1 to highest_u + 1, as its
// bit pattern: |x| >= 10^j exactly when |x| >= that double, and positive doubles
// compare as their bit patterns do. From 10^0 up the powers are doubles; below, the
// double nearest 10^j is checked against 10^j with the exact scaling and moved up one
// place when it lies below.
struct PowerCeilings {
  static constexpr int first = lowest_u - 1;
  static_assert(first >= -pow10_double_last && highest_u + 1 <= pow10_double_last);
  std::uint64_t at_least[highest_u - lowest_u + 3];

  PowerCeilings() noexcept {
    for (int j = first; j <= highest_u + 1; ++j) {
      double c = pow10_double_of(j); // below 10^0, the double nearest 10^j
      if (j < 0) {
        ScaledValue v;
        scale_exact(c, -j, v); // floor(c x 10^-j) is 0 exactly when c < 10^j
        if (v.whole == 0) c = std::nextafter(c, 1.0);
      }
      at_least[j - first] = std::bit_cast<std::uint64_t>(c);
    }
  }
  [[nodiscard]] std::uint64_t operator[](int j) const noexcept { return at_least[j - first]; }
};

const PowerCeilings power_ceilings;

// floor(e x log10(2)) for |e| <= 2620.
int floor_log10_pow2(int e) noexcept { return (e * 315653) >> 20; }

// The eight decimal digits of v < 10^8 as eight ASCII bytes, the first digit in the
// lowest byte. The halves v / 10^4 and v % 10^4 go into two 32-bit lanes, each lane is
// split by 100 and then by 10 with multiplications that stay inside their lanes.
std::uint64_t eight_digits(std::uint32_t v) noexcept {
  const std::uint64_t halves = (v / 10000) | (std::uint64_t{v % 10000} << 32);
  const std::uint64_t hundreds = ((halves * 5243) >> 19) & 0x0000007F0000007FULL;
  const std::uint64_t pairs = hundreds | ((halves - hundreds * 100) << 16);
  const std::uint64_t tens = ((pairs * 103) >> 10) & 0x000F000F000F000FULL;
  const std::uint64_t digits = tens | ((pairs - tens * 10) << 8);
  return digits + 0x3030303030303030ULL;
}

// Writes the eight bytes of a word built as above, lowest byte first.
void store8(char* out, std::uint64_t bytes) noexcept {
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(out, &bytes, sizeof bytes);
  } else {
    for (int i = 0; i < 8; ++i) out[i] = static_cast<char>(bytes >> (8 * i));
  }
}

} // namespace

bool layout_g14_7_scale1(char* out, double x, TieRule tie) noexcept {
  constexpr int d = 7;
  constexpr int n = d + 1; // the exponent form's digits; the fixed form keeps d
  const auto bits = std::bit_cast<std::uint64_t>(x);
  const int biased = static_cast<int>((bits >> 52) & 0x7ffU);
  if (biased == 0 || biased == 0x7ff) return false; // zero, subnormal, infinite, NaN
  const std::uint64_t m = (bits & ((std::uint64_t{1} << 52) - 1)) | (std::uint64_t{1} << 52);
  const int e = biased - 1075; // |x| = m x 2^e
  const std::uint64_t magnitude = bits & ~(std::uint64_t{1} << 63);

  // 2^(e+52) <= |x| < 2^(e+53) puts the exponent u at the estimate or one above it.
  int u = floor_log10_pow2(e + 52) + 1;
  if (u < lowest_u || u > highest_u) return false;
  // One more when |x| reaches 10^u; this is as likely as not, so it is computed from
  // the sign of a difference rather than branched on.
  u += static_cast<int>((power_ceilings[u] - magnitude - 1) >> 63);
  if (u > highest_u) return false;

  // |x| x 10^(n-u) = m x 5^k x 2^(e+k), cut to the integer q with n digits, and the
  // bits cut off, moved to the top of a word so that half a unit of q is the top bit
  // alone: what was cut is zero, below, at or above half a unit.
  const int k = n - u;
  std::uint32_t q = 0;
  std::uint64_t cut_top = 0; // the cut bits, highest first
  bool cut_rest = false;     // any cut bit below the 64 in cut_top
  if ((m & ((std::uint64_t{1} << 29) - 1)) == 0 && k <= max_pow5_40) {
    // A 4-byte real: its 24-bit significand times 5^k stays below 2^64.
    const std::uint64_t p = (m >> 29) * pow5_u64_of(k);
    const int s = -(e + 29 + k); // at most about 41; 0 or less from 2^23 up (an integer)
    if (s > 0) {
      q = static_cast<std::uint32_t>(p >> s);
      cut_top = p << (64 - s);
    } else {
      q = static_cast<std::uint32_t>(p << -s);
    }
  } else {
    const uint128 p = static_cast<uint128>(m) * pow5_u64_of(k);
    const int s = -(e + k); // from 26 (|x| near 10^8) to about 90 (near 10^-19)
    q = static_cast<std::uint32_t>(p >> s);
    const uint128 cut_bits = p << (128 - s);
    cut_top = static_cast<std::uint64_t>(cut_bits >> 64);
    cut_rest = static_cast<std::uint64_t>(cut_bits) != 0;
  }
  constexpr std::uint64_t top = std::uint64_t{1} << 63;
  const bool cut_nonzero = cut_top != 0 || cut_rest;
  const bool above_half = cut_top > top || (cut_top == top && cut_rest);
  const bool exactly_half = cut_top == top && !cut_rest;

  // One cut, two roundings: to n digits from the bits, to d digits from q's last digit
  // and the bits; a halfway value is one whose dropped part is exactly half a unit.
  // Whether to round up is as likely as not, so it is added rather than branched on.
  const bool away = tie == TieRule::away_from_zero;
  const bool long_up = above_half || (exactly_half && (away || (q & 1U) != 0));
  std::uint32_t long_digits = q + (long_up ? 1U : 0U);
  int long_u = u;
  if (long_digits == 100000000U) {
    long_digits = 10000000U;
    ++long_u;
  }
  const std::uint32_t last = q % 10;
  const std::uint32_t cut_short = q / 10;
  const bool short_up = last > 5 || (last == 5 && (cut_nonzero || away || (cut_short & 1U) != 0));
  std::uint32_t short_digits = cut_short + (short_up ? 1U : 0U);
  int short_u = u;
  if (short_digits == 10000000U) {
    short_digits = 1000000U;
    ++short_u;
  }

  const char sign = std::signbit(x) ? '-' : ' ';
  if (long_u >= 0 && short_u <= d) {
    // Fixed form: u integer digits ("0" when u is 0), the point and 7 - u decimals,
    // right-justified in 10 columns, then 4 blanks. The 7 digits come as bytes 1 to 7
    // of an 8-digit word whose byte 0 is '0'; the point goes in after u of them. For
    // u = 0 the text is one longer, "0." and the digits, and starts a column earlier.
    const std::uint64_t digits = eight_digits(short_digits) >> 8;
    const int shift = 8 * short_u;
    const std::uint64_t low = digits & ((std::uint64_t{1} << shift) - 1);
    const std::uint64_t high = ((digits >> shift) << shift) << 8;
    const bool below_one = short_u == 0;
    out[0] = below_one ? sign : ' ';
    out[1] = below_one ? '0' : sign;
    store8(out + 2, low | (std::uint64_t{'.'} << shift) | high);
    std::memcpy(out + 10, "    ", 4);
    return true;
  }
  // Exponent form: D1, the point, D2 to D8, "E", the sign and two digits of u - 1.
  const std::uint64_t digits = eight_digits(long_digits);
  out[0] = sign;
  out[1] = static_cast<char>(digits & 0xFF);
  out[2] = '.';
  store8(out + 3, digits >> 8);
  const int power = long_u - 1;
  const int magnitude_of_power = power < 0 ? -power : power;
  out[10] = 'E';
  out[11] = power < 0 ? '-' : '+';
  out[12] = static_cast<char>('0' + magnitude_of_power / 10);
  out[13] = static_cast<char>('0' + magnitude_of_power % 10);
  return true;
}

} // namespace recio
