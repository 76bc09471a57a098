// Differential fuzz target: the decimal digit core and the real-number fields against the big-integer reference.
//
// Each input picks one 8-byte or 4-byte real by its bits and a few digit counts and
// widths. The digits the core rounds are compared with the exact decimal expansion
// rounded by hand, and every field the tools write (F10.5, G15.6, 1PG14.7, the
// 24-column free-format field, and F of any width) is compared with the reference
// layout of tests/oracle, built from the field rules on top of those reference digits.
// Any difference aborts with the value and both texts.
#include "core/decimal_out.h"
#include "core/field_layout.h"
#include "oracle/exact_decimal.h"
#include "oracle/reference_layouts.h"
#include "support/guarded_field.h"
#include "support/value_text.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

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
               "digit mismatch in %s (%s) for %s:\n"
               "  expected [%s]\n  actual   [%s]\n",
               what, tie_name(tie), test_support::show(x).c_str(), expected.c_str(),
               actual.c_str());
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
// The fields, against the reference layouts

// Runs one library layout into a buffer with guard bytes behind the field.
template <class Write> std::string run_layout(int w, Write write) {
  const test_support::GuardedField g = test_support::run_guarded(w, write);
  if (g.behind != std::string(test_support::guard_bytes, test_support::unwritten)) {
    std::fprintf(stderr, "a layout of width %d wrote past its field\n", w);
    std::abort();
  }
  return g.field;
}

void check_field(const char* what, double x, TieRule tie, const std::string& expected,
                 const std::string& actual) {
  if (expected != actual) mismatch(what, x, tie, expected, actual);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider fdp(data, size);
  const bool four_byte = fdp.ConsumeIntegralInRange<int>(0, 1) == 1;
  const double x =
      four_byte ? static_cast<double>(std::bit_cast<float>(fdp.ConsumeIntegral<std::uint32_t>()))
                : std::bit_cast<double>(fdp.ConsumeIntegral<std::uint64_t>());
  const int n = fdp.ConsumeIntegralInRange<int>(1, 800);
  const int d = fdp.ConsumeIntegralInRange<int>(0, 1100);
  const int fw = fdp.ConsumeIntegralInRange<int>(1, 40);
  const int fd = fdp.ConsumeIntegralInRange<int>(0, 30);

  // The exact expansion, computed once: the reference of every check below.
  const oracle::Decimal exact = oracle::exact_of(x);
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
    const oracle::Tie ref_tie = oracle_tie(tie);
    check_field("F10.5", x, tie, oracle::field_f(10, 5, x, exact, ref_tie),
                run_layout(10, [&](char* out) { recio::layout_f(out, 10, 5, x, tie); }));
    check_field(("F" + std::to_string(fw) + "." + std::to_string(fd)).c_str(), x, tie,
                oracle::field_f(fw, fd, x, exact, ref_tie),
                run_layout(fw, [&](char* out) { recio::layout_f(out, fw, fd, x, tie); }));
    check_field("G15.6", x, tie, oracle::field_g(15, 6, x, exact, ref_tie),
                run_layout(15, [&](char* out) { recio::layout_g(out, 15, 6, x, tie); }));
    // The scale-factor form is written for 4-byte reals only.
    if (four_byte) {
      check_field("1PG14.7", x, tie, oracle::field_g_scale1(14, 7, x, exact, ref_tie),
                  run_layout(14, [&](char* out) { recio::layout_g_scale1(out, 14, 7, x, tie); }));
    }
  }
  check_field("the 24-column field", x, TieRule::to_even, oracle::field_real24(x, exact),
              run_layout(recio::real24_width, [&](char* out) { recio::layout_real24(out, x); }));
  return 0;
}
