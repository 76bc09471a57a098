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
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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
// 4-byte reals: tables per sign, binade and decimal exponent instead of estimates, one
// 64 x 64-bit product, one rounding, a four-digit table, and the 16 bytes of a field's
// slot put together from masks and constants of its form in one register, so that
// nothing that depends on the value is branched on except the rare rounding that
// carries into a new leading digit.
//
// Without such a carry the form follows from u alone: fixed for 0 <= u <= 7, with the
// 7 digits of the d-digit rounding, exponent form otherwise, with the 8 of the other.
// So the table gives for each binade and u the scaling to exactly the digits the form
// shows, and the value is rounded once, to those. A carry (the rounding reaching
// 10^7 or 10^8) can move the value to the other form; those values take the general
// path, and so do the binades that the tables leave out.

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
constexpr int form_count = highest_taken_u - lowest_u + 1;

// How the 16 bytes of a slot (the blank, the 14 columns of the field and the blank that
// starts the next one) come from the word Z of the 8 digits shown, D1 in its lowest
// byte (the fixed form's 7 digits come after a '0'): bytes 2 to 10 of the slot are Z with
// the point put in after its first p bytes. So the slot takes Z moved up by 2 bytes
// where `moved_2` is all ones, Z moved up by 3 where `moved_3` is, and ORs in `base`:
// the blanks, the sign, the point and the exponent part. The fixed form of u >= 1 shows
// the sign in place of the leading '0' (byte 2), the others in the byte before D1.
struct alignas(16) SlotForm {
  std::array<std::uint8_t, 16> moved_2;
  std::array<std::uint8_t, 16> moved_3;
  std::array<std::uint8_t, 16> base;
  std::uint64_t exact_below; // a low word of the product below it: the value scaled is an
                             // integer (halfway values to even need to know)
  std::uint32_t limit;       // twice the digits rounded reach it when the rounding carried
};

// The forms of the positive values, u from lowest_u up, then those of the negative ones,
// and last one for the values that take the general path: every value reaches its limit.
constexpr std::size_t not_taken = 2 * form_count;
constexpr std::array<SlotForm, not_taken + 1> slot_forms = [] {
  std::array<SlotForm, not_taken + 1> table{};
  for (int negative = 0; negative < 2; ++negative) {
    for (int u = lowest_u; u <= highest_taken_u; ++u) {
      SlotForm& f = table[static_cast<std::size_t>(negative * form_count + u - lowest_u)];
      f.exact_below = u <= 8 ? 1 : ~std::uint64_t{0} / pow5_u64_of(u - 8);
      f.limit = fixed_form(u) ? 20000000 : 200000000;
      for (auto& b : f.base) b = ' ';
      // p: the bytes of Z before the point; the sign's byte.
      const int p = fixed_form(u) && u >= 1 ? u + 1 : 1;
      const int sign_at = fixed_form(u) && u >= 1 ? 2 : 1;
      const int first_digit = sign_at == 2 ? 3 : 2;
      for (int i = first_digit; i < 2 + p; ++i) f.moved_2[static_cast<std::size_t>(i)] = 0xFF;
      f.base[static_cast<std::size_t>(2 + p)] = '.';
      for (int i = 3 + p; i <= 10; ++i) f.moved_3[static_cast<std::size_t>(i)] = 0xFF;
      if (negative == 1) f.base[static_cast<std::size_t>(sign_at)] = '-';
      if (!fixed_form(u)) {
        // "E", the sign and two digits of u - 1.
        const int power = u - 1;
        const int a = power < 0 ? -power : power;
        f.base[11] = 'E';
        f.base[12] = power < 0 ? '-' : '+';
        f.base[13] = static_cast<std::uint8_t>('0' + a / 10);
        f.base[14] = static_cast<std::uint8_t>('0' + a % 10);
      }
    }
  }
  return table;
}();

static_assert(sizeof(slot_forms) <= 0x10000, "the forms' offsets fit in 16 bits");

// One entry for each sign, biased exponent and u of the binade (that of its smallest
// value, or one higher): the factors that make twice the value scaled to the digits
// shown a product, 2 |x| 10^(n-u) = m x 2^shift x scale / 2^64, n = digits_shown(u), and
// the form. m x 2^shift is the bit pattern times `power` = 2^shift, less `bias`: the sign
// and exponent bits times 2^shift, less the leading bit of m (modulo 2^64, as the product
// of the bit pattern is). Up to u = 8 the scale is 5^(n-u) x 2^z and the product exact.
// From 10^8 up, the value is divided by 5^j, j = u - 8 <= 14, and the scale is 2^z / 5^j
// rounded up to 64 bits: the product then exceeds the exact one by less than 2^-35
// (2 |x| 10^(8-u) < 2^28 and the scale is off by less than 2^-63 of itself), less than
// the 1 / 5^j that separates the exact one from the next integer when it is not one, so
// the integer part is exact, and the fraction is zero exactly when the low word of the
// product is below 2^64 / 5^j. Entries that are not taken have the form whose limit
// every value reaches. Each column is an array of its own, so that one index (scaled by
// the addressing, without a multiplication) reaches them all.
struct ScalingTables {
  // By the top 9 bits T of a 4-byte real (sign and biased exponent): 2T x 2^32 + 2^32 -
  // C, C the first bit pattern of the binade at which u is one higher (2^32 when there is
  // none): added to the bit pattern, it carries into 2T exactly from C on, and the sum
  // over 2^32 is the entry.
  std::array<std::uint64_t, 512> entry_of;
  std::array<std::uint64_t, 1024> scale;
  std::array<std::uint64_t, 1024> bias;
  // The form's byte offset in slot_forms: no pointer to relocate when a
  // position-independent program starts.
  std::array<std::uint16_t, 1024> form;
  std::array<std::uint64_t, 1024> power;
};

constexpr ScalingTables scaling_tables = [] {
  ScalingTables t{};
  for (auto& f : t.form) f = static_cast<std::uint16_t>(not_taken * sizeof(SlotForm));
  for (std::uint32_t top = 0; top < 512; ++top) {
    t.entry_of[top] = std::uint64_t{2 * top} << 32;
    const int E = static_cast<int>(top & 0xFF);
    const int negative = static_cast<int>(top >> 8);
    if (E < first_binade || E > last_binade) continue;
    const int e = E - 150;
    int u = lowest_u;
    while (reaches_power(std::uint64_t{1} << 23, e, u)) ++u;
    // The smallest m of the binade with m x 2^e >= 10^u, by bisection.
    bool steps = false;
    if (reaches_power((std::uint64_t{1} << 24) - 1, e, u)) {
      std::uint64_t low = std::uint64_t{1} << 23;        // below 10^u
      std::uint64_t high = (std::uint64_t{1} << 24) - 1; // reaches it
      while (high - low > 1) {
        const std::uint64_t mid = (low + high) / 2;
        (reaches_power(mid, e, u) ? high : low) = mid;
      }
      const std::uint32_t ceiling =
          (top << 23) | static_cast<std::uint32_t>(high - (std::uint64_t{1} << 23));
      t.entry_of[top] += (std::uint64_t{1} << 32) - ceiling;
      steps = true;
    }
    for (int up = 0; up < 2; ++up) {
      if (up == 1 && !steps) continue;
      const std::size_t i = 2 * top + static_cast<std::uint32_t>(up);
      const int uu = u + up;
      t.form[i] = static_cast<std::uint16_t>(
          static_cast<std::size_t>(negative * form_count + uu - lowest_u) * sizeof(SlotForm));
      const int k = digits_shown(uu) - uu;
      const int te = E - 149 + k; // 2 |x| 10^k = m x 5^k x 2^te
      int shift = 0;
      if (k >= 0) {
        const std::uint64_t p5 = pow5_u64_of(k);
        const int length = static_cast<int>(std::bit_width(p5));
        shift = te + length > 0 ? te + length : 0;
        t.scale[i] = p5 << (64 - shift + te);
      } else {
        const std::uint64_t p5 = pow5_u64_of(-k);
        const int z = 63 + static_cast<int>(std::bit_width(p5)); // 2^63 <= 2^z / 5^j < 2^64
        t.scale[i] = static_cast<std::uint64_t>(((uint128{1} << z) + p5 - 1) / p5);
        shift = te + 64 - z;
      }
      t.power[i] = std::uint64_t{1} << shift;
      t.bias[i] = ((std::uint64_t{top} << 23) - (std::uint64_t{1} << 23)) << shift;
    }
  }
  return t;
}();

// Every 24-bit m shifted stays within 64 bits.
static_assert([] {
  for (const std::uint64_t power : scaling_tables.power)
    if (power > std::uint64_t{1} << 40) return false;
  return true;
}());

// The four ASCII digits of 0 to 9999, the first in the lowest byte: two loads make the
// eight digits of a field.
constexpr std::array<std::uint32_t, 10000> four_digits = [] {
  std::array<std::uint32_t, 10000> t{};
  for (std::uint32_t v = 0; v < 10000; ++v)
    t[v] = (0x30 + v / 1000) | (0x30 + v / 100 % 10) << 8 | (0x30 + v / 10 % 10) << 16 |
           (0x30 + v % 10) << 24;
  return t;
}();

// The slot of `form` for the digits v < 10^8, stored from `out` on (16 bytes).
inline void store_slot(char* out, const SlotForm& form, std::uint64_t v) noexcept {
  // v / 10^4 as v x ceil(2^40 / 10^4) / 2^40: the multiplier exceeds 2^40 / 10^4 by
  // 2224 / 10^4, so the product is off by less than 10^8 x 2224 / 10^4 / 2^40 < 10^-4,
  // less than the distance from v / 10^4 to the next integer above.
  const std::uint64_t high = (v * 109951163) >> 40;
  const std::uint64_t low = v - high * 10000;
#if defined(__SSE2__)
  const __m128i z = _mm_unpacklo_epi32(_mm_cvtsi32_si128(static_cast<int>(four_digits[high])),
                                       _mm_cvtsi32_si128(static_cast<int>(four_digits[low])));
  const __m128i moved_2 = _mm_slli_si128(z, 2);
  const __m128i moved_3 = _mm_slli_si128(z, 3);
  const auto* masks = reinterpret_cast<const __m128i*>(&form);
  const __m128i slot = _mm_or_si128(_mm_or_si128(_mm_and_si128(moved_2, _mm_load_si128(masks)),
                                                 _mm_and_si128(moved_3, _mm_load_si128(masks + 1))),
                                    _mm_load_si128(masks + 2));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out), slot);
#else
  std::uint8_t z[8];
  for (int i = 0; i < 4; ++i) {
    z[i] = static_cast<std::uint8_t>(four_digits[high] >> (8 * i));
    z[4 + i] = static_cast<std::uint8_t>(four_digits[low] >> (8 * i));
  }
  for (std::size_t i = 0; i < 16; ++i) {
    const std::uint8_t at_2 = i >= 2 && i < 10 ? z[i - 2] : 0;
    const std::uint8_t at_3 = i >= 3 && i < 11 ? z[i - 3] : 0;
    out[i] = static_cast<char>((at_2 & form.moved_2[i]) | (at_3 & form.moved_3[i]) | form.base[i]);
  }
#endif
}

// The slot of the 4-byte real of bit pattern `bits`, stored from `out` on (16 bytes).
// False, and nothing stored, when its binade is not taken or its rounding carried.
template <TieRule tie>
[[gnu::always_inline]] inline bool g14_7_slot_of(std::uint32_t bits, char* out) noexcept {
  const ScalingTables& t = scaling_tables;
  const std::uint64_t pattern = bits;
  const std::uint64_t i = (pattern + t.entry_of[pattern >> 23]) >> 32;
  const SlotForm& form = *reinterpret_cast<const SlotForm*>(
      reinterpret_cast<const char*>(slot_forms.data()) + t.form[i]);
  const uint128 p = static_cast<uint128>(pattern * t.power[i] - t.bias[i]) * t.scale[i];
  // Twice |x| scaled to the digits shown, cut: its last bit is the half unit, and the
  // low word of the product what lies below it.
  const auto twice = static_cast<std::uint64_t>(p >> 64);
  std::uint64_t digits = 0;
  if constexpr (tie == TieRule::away_from_zero) {
    // Twice the digits, or one more; below 2^32 (or for the entries not taken, 1).
    const std::uint64_t rounded = twice + 1;
    if (static_cast<std::uint32_t>(rounded) >= form.limit) [[unlikely]]
      return false;
    digits = rounded >> 1;
  } else {
    const std::uint64_t q = twice >> 1;
    const bool half = (twice & 1U) != 0;
    const bool exact = static_cast<std::uint64_t>(p) < form.exact_below;
    digits = q + ((half && (!exact || (q & 1U) != 0)) ? 1U : 0U);
    if (static_cast<std::uint32_t>(2 * digits) >= form.limit) [[unlikely]]
      return false;
  }
  store_slot(out, form, digits);
  return true;
}

// The slot of the value at `x`, from `out` on (16 bytes, or 15 by the general layout).
template <TieRule tie>
[[gnu::always_inline]] inline void g14_7_slot_at(char* out, const float* x) noexcept {
  if (!g14_7_slot_of<tie>(std::bit_cast<std::uint32_t>(*x), out)) [[unlikely]] {
    out[0] = ' ';
    layout_g_scale1_general(out + 1, 14, 7, *x, tie);
  }
}

// The slots of the n values from `reals` on, from `out` on, two a round (each slot's
// last byte, the blank of the next, written before the next); returns the end.
template <TieRule tie> [[gnu::always_inline]] inline char* g14_7_slots(char* out,
                                                                       const float* reals,
                                                                       std::size_t n) noexcept {
  if (n % 2 != 0) {
    g14_7_slot_at<tie>(out, reals++);
    out += g14_7_slot;
  }
  const std::size_t pairs = n / 2;
  const float* const end = reals + 2 * pairs;
  for (auto j = -2 * static_cast<std::ptrdiff_t>(pairs); j != 0; j += 2) {
    g14_7_slot_at<tie>(out, end + j);
    g14_7_slot_at<tie>(out + g14_7_slot, end + j + 1);
    out += 2 * g14_7_slot;
  }
  return out;
}

// The slots of sizeof...(k) values from `reals` on, in order, without a loop.
template <TieRule tie, std::size_t... k>
[[gnu::always_inline]] inline char* g14_7_slots(char* out, const float* reals,
                                                std::index_sequence<k...>) noexcept {
  (g14_7_slot_at<tie>(out + k * g14_7_slot, reals + k), ...);
  return out + sizeof...(k) * g14_7_slot;
}

// The records of the array tool's rows, seven fields, are written without a count.
constexpr std::size_t tool_record = 7;

// The records of `count` values from `reals` on, each followed by what `finish` writes
// at its end (finish returns the end of that).
template <TieRule tie, typename Finish>
[[gnu::always_inline]] inline char* g14_7_records(char* out, const float* reals, std::size_t count,
                                                  std::size_t per_record, Finish finish) noexcept {
  const std::size_t rest = count % per_record;
  std::size_t records = count / per_record;
  if (per_record == tool_record) {
    for (; records > 0; --records, reals += tool_record)
      out = finish(g14_7_slots<tie>(out, reals, std::make_index_sequence<tool_record>{}));
  }
  for (; records > 0; --records, reals += per_record)
    out = finish(g14_7_slots<tie>(out, reals, per_record));
  if (rest > 0) out = finish(g14_7_slots<tie>(out, reals, rest));
  return out;
}

template <TieRule tie>
[[gnu::always_inline]] inline char* g14_7_records(char* out, const float* reals, std::size_t count,
                                                  std::size_t per_record,
                                                  std::string_view line_end) noexcept {
  const char* const end = line_end.data();
  const std::size_t end_size = line_end.size();
  if (end_size == 2) { // CR LF, a file's line end
    return g14_7_records<tie>(out, reals, count, per_record, [end](char* at) {
      std::memcpy(at, end, 2);
      return at + 2;
    });
  }
  return g14_7_records<tie>(out, reals, count, per_record, [end, end_size](char* at) {
    for (std::size_t k = 0; k < end_size; ++k) *at++ = end[k];
    return at;
  });
}

} // namespace

bool layout_g14_7_scale1(char* out, double x, TieRule tie) noexcept {
  // A 4-byte real (all the array tools write) takes the table path; other doubles are
  // scaled in 128 bits.
  if (std::fabs(x) < 0x1p73) {
    const auto f = static_cast<float>(x);
    const auto bits = std::bit_cast<std::uint32_t>(f);
    char slot[16];
    if (static_cast<double>(f) == x &&
        (tie == TieRule::away_from_zero ? g14_7_slot_of<TieRule::away_from_zero>(bits, slot)
                                        : g14_7_slot_of<TieRule::to_even>(bits, slot))) {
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
