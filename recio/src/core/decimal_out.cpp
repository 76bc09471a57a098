// Exact decimal digits of a binary real: correctly rounded digits, explicit halfway handling.
#include "core/decimal_out.h"

#include "core/powers.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <system_error>

namespace recio {
namespace {

// Two engines. The first, for up to 18 significant digits or a modest number of
// decimals, scales the exact binary value by a power of ten in fixed-width integers
// (exact_scaling.h) and rounds the integer once, knowing exactly what was dropped. It
// serves every binary32 value at up to 11 significant digits or 5 decimals (below
// 10^13), and doubles of ordinary magnitudes, at a small part of the general engine's
// cost.
//
// The general engine, for everything beyond its reach, is std::to_chars with a
// precision, which produces correctly rounded digits of the exact binary value (halfway
// cases to even) without floating-point scaling. Away from a halfway value the nearest
// neighbour is unique, so its digits serve every tie rule as they are. Only a value
// that sits exactly halfway needs the decision below, and that is rare and cheap to
// recognise with integer arithmetic.

// Largest number of decimals a double has: 2^-1074 has 1074. Later decimals are 0.
constexpr int max_fraction_digits = 1074;

// Text buffers for the engine: "D." + 770 digits + "e-324" for scientific output, and
// 309 integer digits + "." + 1074 decimals for fixed output.
constexpr int scientific_buffer = 800;
constexpr int fixed_buffer = 1440;

// 5^22 is the largest power of five below 2^53: no higher one divides a 53-bit mantissa.
constexpr int max_pow5_53 = 22;

// The engine's text for x with `precision` digits after the first one (scientific) or
// after the point (fixed). The buffers are sized for every precision used here.
template <std::size_t N>
const char* scientific_text(char (&text)[N], double x, int precision) noexcept {
  const auto res = std::to_chars(text, text + N, x, std::chars_format::scientific, precision);
  assert(res.ec == std::errc{});
  return res.ptr;
}

template <std::size_t N> const char* fixed_text(char (&text)[N], double x, int precision) noexcept {
  const auto res = std::to_chars(text, text + N, x, std::chars_format::fixed, precision);
  assert(res.ec == std::errc{});
  return res.ptr;
}

// Reads the engine's scientific text "D.DDDe+XX" (or "De+XX"): copies the digits to
// `digits`, sets `len` and returns S = XX + 1.
int read_scientific(const char* first, const char* last, char* digits, int& len) noexcept {
  const char* p = first;
  int n = 0;
  for (; p != last && *p != 'e'; ++p) {
    if (*p != '.') digits[n++] = *p;
  }
  len = n;
  ++p; // 'e'
  const bool negative = *p == '-';
  ++p;
  int e = 0;
  for (; p != last; ++p) e = e * 10 + (*p - '0');
  return (negative ? -e : e) + 1;
}

// Reads the engine's fixed text "III.FFF" (or "III"): copies at most `cap` digits from
// the first nonzero one on, sets `len` (0 when every digit is 0) and returns S.
int read_fixed(const char* first, const char* last, char* digits, int cap, int& len) noexcept {
  const char* const point = std::find(first, last, '.');
  const char* p = first;
  while (p != last && (*p == '0' || *p == '.')) ++p;
  if (p == last) {
    len = 0;
    return 0;
  }
  // Integer digits before the point, or minus the zeros between the point and D1.
  const int s = static_cast<int>(p < point ? point - p : point + 1 - p);
  int n = 0;
  for (; p != last && n < cap; ++p) {
    if (*p != '.') digits[n++] = *p;
  }
  len = n;
  return s;
}

// A value can sit exactly halfway between two neighbours only when its exact expansion
// ends with a 5 just after the last digit kept. With |x| = m * 2^e and m odd, the last
// nonzero digit of the expansion is that 5 at decimal position q + 1 with q = -e - 1
// (for e >= 0 only if 5^(e+1) divides m; otherwise the expansion ends in another digit).
// Rounding to n significant digits keeps n - S0 decimals, so a halfway case needs
// S0 = n - q. The engine's exponent s_rounded is S0, or S0 + 1 after a carry out of
// the first digit; a halfway value that carried had only nines kept, and both rules
// round it up as the engine did. So only S0 = s_rounded is worth a closer look.
bool may_be_halfway_significant(double x, int n, int s_rounded) noexcept {
  const OddBinary b = odd_binary(x);
  const int q = -b.exponent - 1;
  if (q < 0 && (-q > max_pow5_53 || b.mantissa % pow5_u64_of(-q) != 0)) return false;
  return n - q == s_rounded;
}

RoundDecision decide(const char* exact, int len, int keep) noexcept {
  if (keep < 0) return RoundDecision::down;    // the first dropped digit is a leading 0
  if (keep >= len) return RoundDecision::down; // nothing nonzero is dropped
  const char first_dropped = exact[keep];
  if (first_dropped < '5') return RoundDecision::down;
  if (first_dropped > '5') return RoundDecision::up;
  for (int i = keep + 1; i < len; ++i) {
    if (exact[i] != '0') return RoundDecision::up;
  }
  return RoundDecision::tie;
}

RoundDecision resolve_tie(RoundDecision decision, TieRule tie, char last_kept) noexcept {
  if (decision != RoundDecision::tie) return decision;
  if (tie == TieRule::away_from_zero) return RoundDecision::up;
  return ((last_kept - '0') % 2 != 0) ? RoundDecision::up : RoundDecision::down;
}

} // namespace

void round_exact(const char* exact, int len, int s0, int keep, TieRule tie,
                 DecimalDigits& out) noexcept {
  const int kept = std::clamp(keep, 0, std::min(len, max_decimal_digits));
  std::copy(exact, exact + kept, out.digit);
  const char last_kept = kept > 0 ? exact[kept - 1] : '0';
  const RoundDecision decision = resolve_tie(decide(exact, len, keep), tie, last_kept);

  if (decision == RoundDecision::down) {
    out.count = kept;
    out.exponent = kept > 0 ? s0 : 0;
    return;
  }
  // Up: add one unit to the last kept digit and carry through the nines. The digits
  // that turn into 0 need not be stored.
  int i = kept - 1;
  while (i >= 0 && out.digit[i] == '9') --i;
  if (i >= 0) {
    ++out.digit[i];
    out.count = i + 1;
    out.exponent = s0;
  } else {
    // Carry out of the first digit (or a unit gained from nothing kept): 10^s0.
    out.digit[0] = '1';
    out.count = 1;
    out.exponent = s0 + 1;
  }
}

namespace {

bool is_one_then_zeros(const char* digits, int len) noexcept {
  if (len == 0 || digits[0] != '1') return false;
  return std::all_of(digits + 1, digits + len, [](char c) { return c == '0'; });
}

} // namespace

int decimal_exponent(double x) noexcept {
  x = std::fabs(x);
  assert(std::isfinite(x) && x != 0.0);
  if (!std::isfinite(x) || x == 0.0) return 0;
  char text[scientific_buffer];
  char digits[scientific_buffer];
  int len = 0;
  const int s = read_scientific(text, scientific_text(text, x, 16), digits, len);
  if (!is_one_then_zeros(digits, len)) return s;

  // x lies within half a unit of the 17th digit of 10^(s-1): the side decides S0.
  const int k = s - 1;
  if (k >= 0 && k <= pow10_double_last) return x >= pow10_double_of(k) ? s : s - 1;
  // Here x differs from the power of ten; 768 digits hold its whole expansion.
  return read_scientific(text, scientific_text(text, x, max_decimal_digits - 1), digits, len);
}

DecimalDigits round_significant(double x, int n, TieRule tie) noexcept {
  DecimalDigits out;
  x = std::fabs(x);
  assert(std::isfinite(x) && n >= 1);
  if (!std::isfinite(x) || x == 0.0) return out;
  n = std::clamp(n, 1, max_decimal_digits);

  // Up to 18 digits the exact integer cut does it in one pass for nearly every value.
  if (CutDigits c; n <= max_cut_digits && cut_significant(x, n, c)) {
    const RoundedDigits r = round_cut(c, tie);
    write_digits(out.digit, r.digits, r.count);
    out.count = r.count;
    out.exponent = r.exponent;
    return out;
  }

  char text[scientific_buffer];
  int len = 0;
  out.exponent = read_scientific(text, scientific_text(text, x, n - 1), out.digit, len);
  out.count = len;
  if (!may_be_halfway_significant(x, n, out.exponent)) return out;

  // A candidate's expansion ends with that 5 no later than digit n + 1, so n + 2
  // digits from the engine are all of it: the decision below is exact.
  char exact[scientific_buffer];
  const int s0 = read_scientific(text, scientific_text(text, x, n + 1), exact, len);
  round_exact(exact, len, s0, n, tie, out);
  return out;
}

DecimalDigits round_fractional(double x, int d, TieRule tie) noexcept {
  DecimalDigits out;
  x = std::fabs(x);
  assert(std::isfinite(x) && d >= 0);
  if (!std::isfinite(x) || x == 0.0) return out;
  d = std::max(d, 0);

  // The exact integer scaling covers every value whose d-decimal scaling stays below
  // 2^64; whatever lies beyond goes to the engine.
  if (ScaledValue v; scale_exact(x, d, v) && v.whole < UINT64_MAX) {
    std::uint64_t q = v.whole;
    if (rounds_up(v.dropped, (q & 1U) != 0, tie)) ++q;
    if (q == 0) return out;
    const int len = decimal_length(q);
    write_digits(out.digit, q, len);
    out.count = len;
    out.exponent = len - d;
    return out;
  }

  char text[fixed_buffer];
  int len = 0;
  const OddBinary b = odd_binary(x);
  if (b.exponent != -d - 1) {
    // m * 2^e with m odd is halfway at d decimals only when e = -(d + 1): then its
    // expansion ends with a 5 at decimal d + 1. Every other value has one nearest.
    const char* end = fixed_text(text, x, std::min(d, max_fraction_digits));
    const int s = read_fixed(text, end, out.digit, max_decimal_digits, len);
    out.count = len;
    out.exponent = s;
    return out;
  }
  // Exactly halfway: d + 1 decimals are the whole expansion.
  char exact[scientific_buffer];
  const int s0 = read_fixed(text, fixed_text(text, x, d + 1), exact, scientific_buffer, len);
  round_exact(exact, len, s0, s0 + d, tie, out);
  return out;
}

} // namespace recio
