// The 1PG14.7 field in fixed-width integers: exact decimal exponent, one scaling, two roundings.
#include "core/float_fields.h"

#include "core/exact_scaling.h"
#include "core/field_layout.h"
#include "core/powers.h"

#include <array>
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

// ---------------------------------------------------------------------------------------
// 4-byte reals: tables per binade and per decimal exponent instead of estimates, one
// 64 x 64-bit product, one rounding, and the bytes of the field put together from
// constants of its form, so that nothing that depends on the value is branched on
// except the rare rounding that carries into a new leading digit.
//
// Without such a carry the form follows from u alone: fixed for 0 <= u <= 7, with the
// 7 digits of the d-digit rounding, exponent form otherwise, with the 8 of the other.
// So the table gives for each binade and u the scaling to exactly the digits the form
// shows, and the value is rounded once, to those. A carry (the rounding reaching
// 10^7 or 10^8) can move the value to the other form; those values take the general
// path.

// Whether m x 2^e >= 10^u, exactly, for the binades and exponents below.
constexpr bool reaches_power(std::uint64_t m, int e, int u) noexcept {
  uint128 value = m;
  uint128 power = 1;
  if (e >= 0)
    value <<= e;
  else
    power <<= -e;
  if (u >= 0)
    power *= pow5_u128[static_cast<std::size_t>(u)] << u;
  else
    value *= pow10_u64[-u];
  return value >= power;
}

// The fixed form's exponents and digit count.
constexpr bool fixed_form(int u) noexcept { return u >= 0 && u <= 7; }
constexpr int digits_shown(int u) noexcept { return fixed_form(u) ? 7 : 8; }

// A 4-byte real of biased exponent E has the magnitude m x 2^(E-150) with 2^23 <= m < 2^24.
// The binades taken run from 2^-66 (10^-20 < 2^-66 < 10^-19, so u >= -19 and 5^(8-u)
// stays below 2^64) up to the one below 2^73 (< 10^22, so u <= 22).
constexpr int first_binade = 127 - 66;
constexpr int last_binade = 127 + 72;
constexpr int highest_taken_u = 22;
constexpr std::uint32_t first_taken = std::uint32_t{first_binade} << 23;
constexpr std::uint32_t beyond_taken = std::uint32_t{last_binade + 1} << 23;

// What puts the bytes of a field together for one u, from the word Z of the 8 digits
// shown (D1 in the lowest byte; the fixed form's 7 digits come after a '0'). Bytes 2 to
// 10 from the field's blank are Z with the point put in after its first p bytes: the
// text T, from Z & keep_low, the point and (Z << 8) & keep_high, and its last byte taken
// from Z & ninth (or given by the base when the point is last). The fixed form of u >= 1
// shows the sign in place of the leading '0' (the base turns it into a blank and the
// sign step into "-"); the others in the column before. The bases carry the blanks, the
// exponent part and, in the second word, the blank that starts the next field.
struct FieldForm {
  std::uint64_t limit; // a rounding that reaches it carried
  std::uint64_t keep_low;
  std::uint64_t point;
  std::uint64_t keep_high;
  std::uint64_t ninth;
  std::uint64_t low_base;
  std::uint64_t sign_step;
  std::uint64_t high_base;
  std::uint64_t exact_below; // a low word of the product below it: the value scaled is an
                             // integer (halfway values to even need to know)
};

constexpr std::array<FieldForm, highest_taken_u - lowest_u + 1> forms = [] {
  std::array<FieldForm, highest_taken_u - lowest_u + 1> table{};
  constexpr std::uint64_t ones = ~std::uint64_t{0};
  constexpr std::uint64_t blanks_after = 0x2020202020000000ULL; // 4 blanks and the next one
  for (int u = lowest_u; u <= highest_taken_u; ++u) {
    FieldForm& f = table[static_cast<std::size_t>(u - lowest_u)];
    f.exact_below = u <= 8 ? 1 : ~std::uint64_t{0} / pow5_u64_of(u - 8);
    if (!fixed_form(u)) {
      // D1, the point, D2 to D8, "E", the sign and two digits of u - 1.
      const int power = u - 1;
      const int a = power < 0 ? -power : power;
      const std::uint64_t part = std::uint64_t{'E'} |
                                 static_cast<std::uint64_t>(power < 0 ? '-' : '+') << 8 |
                                 static_cast<std::uint64_t>('0' + a / 10) << 16 |
                                 static_cast<std::uint64_t>('0' + a % 10) << 24;
      f.limit = 100000000;
      f.high_base = part << 24 | std::uint64_t{' '} << 56;
    } else {
      // The 7 digits and the point, 4 blanks.
      f.limit = 10000000;
      f.high_base = blanks_after;
    }
    if (!fixed_form(u) || u == 0) {
      // The sign in the column before D1 (or before "0."), the point after D1 (after "0").
      f.keep_low = 0xFF;
      f.point = std::uint64_t{'.'} << 8;
      f.keep_high = ones << 16;
      f.ninth = 0xFFULL << 56;
      f.low_base = 0x2020;
      f.sign_step = 0x0D00;
    } else {
      // The sign in place of the leading '0', u digits, the point and 7 - u digits.
      const int p = u + 1;
      f.keep_low = p < 8 ? ~(ones << (8 * p)) : ones;
      f.point = p < 8 ? std::uint64_t{'.'} << (8 * p) : 0;
      f.keep_high = p < 7 ? ones << (8 * p + 8) : 0;
      f.ninth = p < 8 ? 0xFFULL << 56 : 0;
      f.low_base = 0x2020 - (std::uint64_t{'0' - ' '} << 16);
      f.sign_step = 0x0DULL << 16;
      f.high_base = blanks_after | (p < 8 ? 0 : std::uint64_t{'.'} << 16);
    }
  }
  return table;
}();

// One binade: the forms of u of its smallest value and of u + 1, the smallest magnitude
// (as bits) at which u is one higher, and for both exponents the factors that make twice
// the value scaled to the digits shown a product: 2 |x| 10^(n-u) = m x 2^shift x scale /
// 2^64, n = digits_shown(u). Up to u = 8 the scale is 5^(n-u) x 2^z and the product exact. From
// 10^8 up, the value is divided by 5^j, j = u - 8 <= 14, and the scale is 2^z / 5^j
// rounded up to 64 bits: the product then exceeds the exact one by less than 2^-35
// (2 |x| 10^(8-u) < 2^28 and the scale is off by less than 2^-63 of itself), less than
// the 1 / 5^j that separates the exact one from the next integer when it is not one, so
// the integer part is exact, and the fraction is zero exactly when the low word of the
// product is below 2^64 / 5^j.
struct Binade {
  std::uint64_t scale[2];
  const FieldForm* form[2]; // of u and u + 1
  std::uint32_t ceiling;    // the first magnitude of the next binade when 10^u lies beyond
  std::uint8_t shift[2];
};

constexpr std::array<Binade, last_binade - first_binade + 1> binades = [] {
  std::array<Binade, last_binade - first_binade + 1> table{};
  for (int E = first_binade; E <= last_binade; ++E) {
    Binade& b = table[static_cast<std::size_t>(E - first_binade)];
    const int e = E - 150;
    int u = lowest_u;
    while (reaches_power(std::uint64_t{1} << 23, e, u)) ++u;
    // The smallest m of the binade with m x 2^e >= 10^u, by bisection.
    const auto next_binade = static_cast<std::uint32_t>(E + 1) << 23;
    std::uint32_t ceiling = next_binade;
    if (reaches_power((std::uint64_t{1} << 24) - 1, e, u)) {
      std::uint64_t low = std::uint64_t{1} << 23;        // below 10^u
      std::uint64_t high = (std::uint64_t{1} << 24) - 1; // reaches it
      while (high - low > 1) {
        const std::uint64_t mid = (low + high) / 2;
        (reaches_power(mid, e, u) ? high : low) = mid;
      }
      ceiling =
          (static_cast<std::uint32_t>(E) << 23) | static_cast<std::uint32_t>(high - (1U << 23));
    }
    b.ceiling = ceiling;
    for (int up = 0; up < 2; ++up) {
      if (up == 1 && ceiling == next_binade) continue;
      b.form[up] = &forms[static_cast<std::size_t>(u + up - lowest_u)];
      const int k = digits_shown(u + up) - (u + up);
      const int t = E - 149 + k; // 2 |x| 10^k = m x 5^k x 2^t
      if (k >= 0) {
        const std::uint64_t p5 = pow5_u64_of(k);
        const int length = std::bit_width(p5);
        const int shift = t + length > 0 ? t + length : 0;
        b.scale[up] = p5 << (64 - shift + t);
        b.shift[up] = static_cast<std::uint8_t>(shift);
      } else {
        const std::uint64_t p5 = pow5_u64_of(-k);
        const int z = 63 + std::bit_width(p5); // 2^63 <= 2^z / 5^j < 2^64
        b.scale[up] = static_cast<std::uint64_t>(((uint128{1} << z) + p5 - 1) / p5);
        b.shift[up] = static_cast<std::uint8_t>(t + 64 - z);
      }
    }
  }
  return table;
}();

// The four ASCII digits of 0 to 9999, the first in the lowest byte: two loads make the
// eight digits of a field, in place of the chain of multiplications eight_digits takes.
constexpr std::array<std::uint32_t, 10000> four_digits = [] {
  std::array<std::uint32_t, 10000> t{};
  for (std::uint32_t v = 0; v < 10000; ++v)
    t[v] = (0x30 + v / 1000) | (0x30 + v / 100 % 10) << 8 | (0x30 + v / 10 % 10) << 16 |
           (0x30 + v % 10) << 24;
  return t;
}();

// eight_digits by the table.
inline std::uint64_t eight_digits_by_table(std::uint32_t v) noexcept {
  const std::uint32_t high = v / 10000;
  return four_digits[high] | std::uint64_t{four_digits[v - high * 10000]} << 32;
}

// Every 24-bit m shifted stays within 64 bits.
static_assert([] {
  for (const Binade& b : binades)
    if (b.shift[0] > 40 || b.shift[1] > 40) return false;
  return true;
}());

// Whether the magnitude bits of a 4-byte real lie in the binades taken.
inline bool in_binades(std::uint32_t magnitude) noexcept {
  return magnitude - first_taken < beyond_taken - first_taken;
}

// The 16 bytes of a record from the blank before a field on: the blank, the 14 columns of
// the field and the blank that starts the next one, lowest byte first.
struct FieldWords {
  std::uint64_t low;
  std::uint64_t high;
};

// The field of a 4-byte real whose magnitude bits pass in_binades. False, and nothing
// to use in `w`, when its rounding carried.
template <TieRule tie>
[[gnu::always_inline]] inline bool g14_7_words(std::uint32_t bits, FieldWords& w) noexcept {
  const std::uint32_t magnitude = bits & 0x7fffffffU;
  const Binade& b = binades[(magnitude >> 23) - first_binade];
  const unsigned up = magnitude >= b.ceiling ? 1U : 0U;
  const FieldForm& f = *b.form[up];
  const std::uint64_t m = (magnitude & 0x7fffffU) | 0x800000U;
  const uint128 p = static_cast<uint128>(m << b.shift[up]) * b.scale[up];
  // Twice |x| scaled to the digits shown, cut: its last bit is the half unit, and the
  // low word of the product what lies below it.
  const auto twice = static_cast<std::uint64_t>(p >> 64);
  std::uint64_t digits = 0;
  if constexpr (tie == TieRule::away_from_zero) {
    digits = (twice + 1) >> 1;
  } else {
    const std::uint64_t q = twice >> 1;
    const bool half = (twice & 1U) != 0;
    const bool exact = static_cast<std::uint64_t>(p) < f.exact_below;
    digits = q + ((half && (!exact || (q & 1U) != 0)) ? 1U : 0U);
  }
  if (digits >= f.limit) [[unlikely]]
    return false;
  const std::uint64_t z = eight_digits_by_table(static_cast<std::uint32_t>(digits));
  const std::uint64_t text = (z & f.keep_low) | f.point | ((z << 8) & f.keep_high);
  const std::uint64_t negative = std::uint64_t{0} - (bits >> 31);
  w.low = (text << 16) + f.low_base + (f.sign_step & negative);
  w.high = (text >> 48) | ((z & f.ninth) >> 40) | f.high_base;
  return true;
}

template <TieRule tie> char* g14_7_records(char* out, const float* reals, std::size_t count,
                                           std::size_t per_record,
                                           std::string_view line_end) noexcept {
  const char* const end = line_end.data();
  const std::size_t end_size = line_end.size();
  while (count > 0) {
    const std::size_t n = count < per_record ? count : per_record;
    for (std::size_t j = 0; j < n; ++j, out += g14_7_slot) {
      const auto bits = std::bit_cast<std::uint32_t>(reals[j]);
      FieldWords w;
      if (in_binades(bits & 0x7fffffffU) && g14_7_words<tie>(bits, w)) [[likely]] {
        store8(out, w.low);
        store8(out + 8, w.high);
      } else {
        out[0] = ' ';
        layout_g_scale1_general(out + 1, 14, 7, reals[j], tie);
      }
    }
    if (end_size == 2) { // CR LF, a file's line end
      out[0] = end[0];
      out[1] = end[1];
      out += 2;
    } else {
      for (std::size_t k = 0; k < end_size; ++k) *out++ = end[k];
    }
    reals += n;
    count -= n;
  }
  return out;
}

} // namespace

bool layout_g14_7_scale1(char* out, double x, TieRule tie) noexcept {
  // A 4-byte real (all the array tools write) takes the table path; other doubles are
  // scaled in 128 bits.
  if (std::fabs(x) < 0x1p73) {
    const auto f = static_cast<float>(x);
    const auto bits = std::bit_cast<std::uint32_t>(f);
    FieldWords w;
    if (static_cast<double>(f) == x && in_binades(bits & 0x7fffffffU) &&
        (tie == TieRule::away_from_zero ? g14_7_words<TieRule::away_from_zero>(bits, w)
                                        : g14_7_words<TieRule::to_even>(bits, w))) {
      char slot[16];
      store8(slot, w.low);
      store8(slot + 8, w.high);
      std::memcpy(out, slot + 1, 14);
      return true;
    }
  }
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
  const uint128 p = static_cast<uint128>(m) * pow5_u64_of(k);
  const int s = -(e + k); // from 26 (|x| near 10^8) to about 90 (near 10^-19)
  const auto q = static_cast<std::uint32_t>(p >> s);
  const uint128 cut_bits = p << (128 - s);
  const auto cut_top = static_cast<std::uint64_t>(cut_bits >> 64); // highest first
  const bool cut_rest = static_cast<std::uint64_t>(cut_bits) != 0; // any below those 64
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

char* layout_g14_7_records(char* out, std::span<const float> reals, std::size_t per_record,
                           std::string_view line_end, TieRule tie) noexcept {
  if (tie == TieRule::away_from_zero)
    return g14_7_records<TieRule::away_from_zero>(out, reals.data(), reals.size(), per_record,
                                                  line_end);
  return g14_7_records<TieRule::to_even>(out, reals.data(), reals.size(), per_record, line_end);
}

} // namespace recio
