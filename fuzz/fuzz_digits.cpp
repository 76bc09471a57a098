// Differential fuzz target: the decimal digit core and the real-number fields against the big-integer reference.
//
// Each input picks one 8-byte or 4-byte real by its bits and a few digit counts and
// widths. The digits the core rounds are compared with the exact decimal expansion
// rounded by hand, and every field the tools write (F10.5, G15.6, 1PG14.7, the
// 24-column free-format field, and F of any width) is compared with a reference layout
// built here from the field rules on top of those reference digits. Any difference
// aborts with the value and both texts.
#include "core/decimal_out.h"
#include "core/field_layout.h"
#include "oracle/exact_decimal.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

using recio::TieRule;
namespace oracle = recio::oracle;

constexpr TieRule tie_rules[] = {TieRule::to_even, TieRule::away_from_zero};

oracle::Tie oracle_tie(TieRule tie) {
  return tie == TieRule::to_even ? oracle::Tie::to_even : oracle::Tie::away_from_zero;
}

const char* tie_name(TieRule tie) {
  return tie == TieRule::to_even ? "ties to even" : "ties away from zero";
}

[[noreturn]] void mismatch(const char* what, double x, TieRule tie, const std::string& expected,
                           const std::string& actual) {
  std::fprintf(stderr,
               "digit mismatch in %s (%s) for %.17g (bits 0x%016llx):\n"
               "  expected [%s]\n  actual   [%s]\n",
               what, tie_name(tie), x,
               static_cast<unsigned long long>(std::bit_cast<std::uint64_t>(x)),
               expected.c_str(), actual.c_str());
  std::abort();
}

// ---------------------------------------------------------------------------
// The digit core

// D1 ... Dn of a core result as text, '0' past the digits it holds.
std::string core_digits(const recio::DecimalDigits& r, int n) {
  std::string s;
  for (int i = 1; i <= n; ++i) s += r.at(i);
  return s;
}

std::string describe(const recio::DecimalDigits& r, int n) {
  if (r.is_zero()) return "zero";
  return "0." + core_digits(r, n) + " x 10^" + std::to_string(r.exponent) + " (" +
         std::to_string(r.count) + " held)";
}

std::string describe(const oracle::Decimal& d) {
  if (d.digits.empty()) return "zero";
  return "0." + d.digits + " x 10^" + std::to_string(d.exponent);
}

// A core result must hold its digits in canonical form: D1 non-zero, at most the
// digits asked for and never more than the room it has.
bool well_formed(const recio::DecimalDigits& r, int asked) {
  if (r.is_zero()) return r.count == 0;
  return r.count >= 1 && r.count <= asked && r.count <= recio::max_decimal_digits &&
         r.digit[0] != '0';
}

void check_significant(double x, const oracle::Decimal& exact, int n, TieRule tie) {
  const recio::DecimalDigits mine = recio::round_significant(x, n, tie);
  const oracle::Decimal ref = oracle::round_significant(exact, n, oracle_tie(tie));
  const bool same = well_formed(mine, n) &&
                    (ref.digits.empty() ? mine.is_zero()
                                        : !mine.is_zero() && mine.exponent == ref.exponent &&
                                              core_digits(mine, n) == ref.digits);
  if (!same) {
    mismatch(("round_significant to " + std::to_string(n) + " digits").c_str(), x, tie,
             describe(ref), describe(mine, n));
  }
}

void check_fractional(double x, const oracle::Decimal& exact, int d, TieRule tie) {
  const recio::DecimalDigits mine = recio::round_fractional(x, d, tie);
  const oracle::Decimal ref = oracle::round_fractional(exact, d, oracle_tie(tie));
  const int shown = ref.digits.empty() ? 0 : ref.exponent + d;
  const bool same =
      (ref.digits.empty() ? mine.is_zero()
                          : !mine.is_zero() && mine.exponent == ref.exponent &&
                                mine.count <= shown && core_digits(mine, shown) == ref.digits) &&
      well_formed(mine, mine.is_zero() ? 0 : shown);
  if (!same) {
    mismatch(("round_fractional to " + std::to_string(d) + " decimals").c_str(), x, tie,
             describe(ref), describe(mine, shown));
  }
}

// ---------------------------------------------------------------------------
// Reference fields, from the layout rules and the reference digits

std::string stars(int w) { return std::string(static_cast<std::size_t>(w), '*'); }

// Right-justified in w columns; asterisks when it does not fit.
std::string right(const std::string& text, int w) {
  if (static_cast<int>(text.size()) > w) return stars(w);
  return std::string(static_cast<std::size_t>(w) - text.size(), ' ') + text;
}

// Left-aligned in w columns; asterisks when it does not fit.
std::string left(const std::string& text, int w) {
  if (static_cast<int>(text.size()) > w) return stars(w);
  return text + std::string(static_cast<std::size_t>(w) - text.size(), ' ');
}

// The exponent part of E-style output: "E", a sign and two digits, or beyond 99 a sign
// and three digits without the "E".
std::string exponent_part(int e) {
  const int m = e < 0 ? -e : e;
  std::string s = m <= 99 ? "E" : "";
  s += e < 0 ? '-' : '+';
  if (m > 99) s += static_cast<char>('0' + m / 100);
  s += static_cast<char>('0' + m / 10 % 10);
  s += static_cast<char>('0' + m % 10);
  return s;
}

// Fw.d; `exact` is the expansion of x when x is finite.
std::string ref_f(int w, int d, double x, const oracle::Decimal& exact, TieRule tie) {
  if (std::isnan(x)) return w < 3 ? stars(w) : right("NaN", w);
  if (std::isinf(x)) {
    const bool negative = x < 0;
    const int s = negative ? 1 : 0;
    const std::string sign = negative ? "-" : "";
    if (w >= 8 + s) return right(sign + "Infinity", w);
    if (w >= 3 + s) return right(sign + "Inf", w);
    return stars(w);
  }
  const oracle::Decimal r = oracle::round_fractional(exact, d, oracle_tie(tie));
  const bool negative = std::signbit(x) && !r.digits.empty();
  std::string int_part;
  std::string fraction;
  if (r.digits.empty()) {
    fraction.assign(static_cast<std::size_t>(d), '0');
  } else if (r.exponent > 0) {
    int_part = r.digits.substr(0, static_cast<std::size_t>(r.exponent));
    fraction = r.digits.substr(static_cast<std::size_t>(r.exponent));
  } else {
    fraction = std::string(static_cast<std::size_t>(-r.exponent), '0') + r.digits;
  }
  const int needed = static_cast<int>(int_part.size()) + 1 + d + (negative ? 1 : 0);
  if (needed > w) return stars(w);
  if (int_part.empty() && w - needed >= 1) int_part = "0";
  return right((negative ? "-" : "") + int_part + "." + fraction, w);
}

// G15.6 without scale factor.
std::string ref_g15_6(double x, const oracle::Decimal& exact, TieRule tie) {
  constexpr int w = 15;
  constexpr int d = 6;
  if (x == 0) return ref_f(w - 4, d - 1, 0.0, exact, tie) + "    ";
  if (std::isnan(x)) return right("NaN", w);
  if (std::isinf(x)) return left(x < 0 ? " -Infinity" : " Infinity", w);

  const bool negative = x < 0;
  // The form is chosen on the value rounded to P significant digits.
  const int p = std::min(w, std::max(17, d + 2) + exact.exponent);
  bool exponent_form = true;
  int k = 0;
  if (p >= 1) {
    const oracle::Decimal r = oracle::round_significant(exact, p, oracle_tie(tie));
    const int s = r.exponent;
    auto digit = [&](int i) {
      return i >= 1 && i <= static_cast<int>(r.digits.size()) ? r.digits[static_cast<std::size_t>(i - 1)]
                                                               : '0';
    };
    bool nines = digit(d + 1) >= '5';
    for (int i = 1; i <= d; ++i) nines = nines && digit(i) == '9';
    if (s < -1 || s >= d + 1) {
      exponent_form = true;
    } else if (nines) {
      exponent_form = s >= d;
      k = s + 1;
    } else {
      exponent_form = s == -1;
      k = s;
    }
  }
  if (!exponent_form) return ref_f(w - 4, d - k, x, exact, tie) + "    ";

  const oracle::Decimal r = oracle::round_significant(exact, d, oracle_tie(tie));
  const int needed = d + 5 + (negative ? 1 : 0);
  if (needed > w) return stars(w);
  const std::string zero = w - needed >= 1 ? "0" : "";
  return right((negative ? "-" : "") + zero + "." + r.digits + exponent_part(r.exponent), w);
}

// G14.7 under scale factor 1, for 4-byte reals (widened exactly).
std::string ref_g14_7_scale1(double x, const oracle::Decimal& exact, TieRule tie) {
  constexpr int w = 14;
  constexpr int d = 7;
  if (x == 0) return right("0." + std::string(d - 1, '0'), w - 4) + "    ";
  if (std::isinf(x) || std::isnan(x))
    return left(std::string(std::signbit(x) ? "-" : "") + (std::isinf(x) ? "Inf" : "NaN"), w);

  const std::string sign = x < 0 ? "-" : "";
  // u is the decimal exponent: 10^(u-1) <= |x| < 10^u. A rounding that carries into a
  // new leading digit raises u, and the form is chosen again.
  int u = exact.exponent;
  for (;;) {
    if (u >= 0 && u <= d) {
      const oracle::Decimal r = oracle::round_significant(exact, d, oracle_tie(tie));
      if (r.exponent > u) {
        u = r.exponent;
        continue;
      }
      const std::string int_part =
          u == 0 ? "0" : r.digits.substr(0, static_cast<std::size_t>(u));
      const std::string fraction = r.digits.substr(static_cast<std::size_t>(u));
      return right(sign + int_part + "." + fraction, w - 4) + "    ";
    }
    const oracle::Decimal r = oracle::round_significant(exact, d + 1, oracle_tie(tie));
    if (r.exponent > u) {
      u = r.exponent;
      continue;
    }
    return right(sign + r.digits.substr(0, 1) + "." + r.digits.substr(1) + exponent_part(u - 1), w);
  }
}

// The 24-column free-format field of an 8-byte real; halfway values go to even.
std::string ref_real24(double x, const oracle::Decimal& exact) {
  if (std::isnan(x)) return left(" NaN", 24);
  if (std::isinf(x)) return left(x < 0 ? " -Infinity" : " Infinity", 24);
  if (x == 0) return "  0.000000000000000E+000";
  const std::string sign = x < 0 ? "-" : "";
  const oracle::Decimal r = oracle::round_significant(exact, 15, oracle::Tie::to_even);
  // Fixed form for rounded magnitudes from 0.1 up to below 10^15.
  if (r.exponent >= 0 && r.exponent <= 15) {
    const auto k = static_cast<std::size_t>(r.exponent);
    const std::string int_part = k == 0 ? "0" : r.digits.substr(0, k);
    return right(sign + int_part + "." + r.digits.substr(k), 19) + "     ";
  }
  const oracle::Decimal r16 = oracle::round_significant(exact, 16, oracle::Tie::to_even);
  // The exponent as "E", its sign and three digits.
  const int e = r16.exponent - 1;
  const int m = e < 0 ? -e : e;
  std::string exponent = e < 0 ? "E-" : "E+";
  exponent += static_cast<char>('0' + m / 100);
  exponent += static_cast<char>('0' + m / 10 % 10);
  exponent += static_cast<char>('0' + m % 10);
  return right(sign + r16.digits.substr(0, 1) + "." + r16.digits.substr(1) + exponent, 24);
}

// Runs one library layout into a buffer with guard bytes behind the field.
template <class Write>
std::string run_layout(int w, Write write) {
  constexpr char untouched = '\x7f';
  constexpr int guard = 8;
  std::vector<char> buffer(static_cast<std::size_t>(w + guard), untouched);
  write(buffer.data());
  if (std::string_view(buffer.data() + w, guard) != std::string_view("\x7f\x7f\x7f\x7f\x7f\x7f\x7f\x7f")) {
    std::fprintf(stderr, "a layout of width %d wrote past its field\n", w);
    std::abort();
  }
  return std::string(buffer.data(), static_cast<std::size_t>(w));
}

void check_field(const char* what, double x, TieRule tie, const std::string& expected,
                 const std::string& actual) {
  if (expected != actual) mismatch(what, x, tie, expected, actual);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider fdp(data, size);
  const bool four_byte = fdp.ConsumeIntegralInRange<int>(0, 1) == 1;
  const double x = four_byte ? static_cast<double>(std::bit_cast<float>(fdp.ConsumeIntegral<std::uint32_t>()))
                             : std::bit_cast<double>(fdp.ConsumeIntegral<std::uint64_t>());
  const int n = fdp.ConsumeIntegralInRange<int>(1, 800);
  const int d = fdp.ConsumeIntegralInRange<int>(0, 1100);
  const int fw = fdp.ConsumeIntegralInRange<int>(1, 40);
  const int fd = fdp.ConsumeIntegralInRange<int>(0, 30);

  // The exact expansion, computed once: the reference of every check below.
  const oracle::Decimal exact = std::isfinite(x) ? oracle::exact_decimal(x) : oracle::Decimal{};
  if (std::isfinite(x)) {
    if (x != 0 && recio::decimal_exponent(x) != exact.exponent) {
      mismatch("decimal_exponent", x, TieRule::to_even, std::to_string(exact.exponent),
               std::to_string(recio::decimal_exponent(x)));
    }
    for (TieRule tie : tie_rules) {
      // The digit counts of the fields, then the ones this input asks for.
      for (int count : {1, 6, 7, 8, 15, 16, 17, n}) check_significant(x, exact, count, tie);
      for (int decimals : {0, 5, d}) check_fractional(x, exact, decimals, tie);
    }
  }

  for (TieRule tie : tie_rules) {
    check_field("F10.5", x, tie, ref_f(10, 5, x, exact, tie),
                run_layout(10, [&](char* out) { recio::layout_f(out, 10, 5, x, tie); }));
    check_field(("F" + std::to_string(fw) + "." + std::to_string(fd)).c_str(), x, tie,
                ref_f(fw, fd, x, exact, tie),
                run_layout(fw, [&](char* out) { recio::layout_f(out, fw, fd, x, tie); }));
    check_field("G15.6", x, tie, ref_g15_6(x, exact, tie),
                run_layout(15, [&](char* out) { recio::layout_g(out, 15, 6, x, tie); }));
    // The scale-factor form is written for 4-byte reals only.
    if (four_byte) {
      check_field("1PG14.7", x, tie, ref_g14_7_scale1(x, exact, tie),
                  run_layout(14, [&](char* out) { recio::layout_g_scale1(out, 14, 7, x, tie); }));
    }
  }
  check_field("the 24-column field", x, TieRule::to_even, ref_real24(x, exact),
              run_layout(recio::real24_width, [&](char* out) { recio::layout_real24(out, x); }));
  return 0;
}
