// Real-number field layouts: F, G, G under scale factor 1 and the 24-column field, byte for byte.
#include "core/field_layout.h"
#include "oracle/field_tables.h"
#include "support/guarded_field.h"
#include "support/value_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <span>
#include <string>

namespace recio {
namespace {

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double dbl_max = std::numeric_limits<double>::max();
constexpr double dbl_tiny = std::numeric_limits<double>::denorm_min();
constexpr float flt_max = std::numeric_limits<float>::max();
constexpr float flt_tiny = std::numeric_limits<float>::denorm_min();

using test_support::show;

// Runs a layout into a buffer with guard bytes behind the field and checks that it
// wrote exactly w bytes.
template <class Write> std::string run_layout(int w, Write write) {
  using test_support::guard_bytes;
  using test_support::unwritten;
  const test_support::GuardedField written = test_support::run_guarded(w, write);
  const std::string& field = written.field;
  EXPECT_EQ(field.find(unwritten), std::string::npos) << "a column was left unwritten";
  EXPECT_EQ(written.behind, std::string(guard_bytes, unwritten)) << "wrote past the field";
  return field;
}

std::string f_field(double x, int w, int d, TieRule tie = TieRule::to_even) {
  return run_layout(w, [&](char* out) { layout_f(out, w, d, x, tie); });
}
std::string g_field(double x, int w, int d, TieRule tie = TieRule::to_even) {
  return run_layout(w, [&](char* out) { layout_g(out, w, d, x, tie); });
}
std::string g1p_field(double x, int w, int d, TieRule tie = TieRule::away_from_zero) {
  return run_layout(w, [&](char* out) { layout_g_scale1(out, w, d, x, tie); });
}
std::string real24_field(double x) {
  return run_layout(real24_width, [&](char* out) { layout_real24(out, x); });
}

using Case = oracle::FieldRow;

// The field of each value is the field its row gives.
template <class Field> void expect_fields(std::span<const Case> cases, Field field) {
  for (const Case& c : cases) {
    SCOPED_TRACE(show(c.value));
    EXPECT_EQ(field(c.value), c.field);
  }
}

// A value in a field of a width and digit count of its own.
struct NarrowCase {
  double value;
  int w;
  int d;
  const char* field;
};

// The field field(value, w, d) of each case is the one its row gives; `descriptor` ("F"
// or "G") names the layout in the trace.
template <class Field>
void expect_narrow_fields(const char* descriptor, std::span<const NarrowCase> cases, Field field) {
  for (const NarrowCase& c : cases) {
    SCOPED_TRACE(show(c.value) + " " + descriptor + std::to_string(c.w) + "." +
                 std::to_string(c.d));
    EXPECT_EQ(field(c.value, c.w, c.d), c.field);
  }
}

// ---------------------------------------------------------------------------
// Fw.d

TEST(LayoutF, F10_5OfFourByteReals) {
  const auto f10_5 = [](double x) { return f_field(x, 10, 5); };
  expect_fields(oracle::f10_5_table, f10_5);
  // Further edges of the same field.
  const Case cases[] = {
      {9.999999F, "  10.00000"},                             // a carry adds an integer digit
      {-9.999999F, " -10.00000"}, {0.000005F, "   0.00000"}, // stored below 5e-6
      {flt_max, "**********"},    {flt_tiny, "   0.00000"},
  };
  expect_fields(cases, f10_5);
}

TEST(LayoutF, HalfwayValues) {
  // 0.015625 and 2.5 are exact binary values, exactly halfway at these widths.
  EXPECT_EQ(f_field(0.015625, 10, 5, TieRule::to_even), "   0.01562");
  EXPECT_EQ(f_field(0.015625, 10, 5, TieRule::away_from_zero), "   0.01563");
  EXPECT_EQ(f_field(-0.015625, 10, 5, TieRule::to_even), "  -0.01562");
  EXPECT_EQ(f_field(2.5, 4, 0, TieRule::to_even), "  2.");
  EXPECT_EQ(f_field(2.5, 4, 0, TieRule::away_from_zero), "  3.");
  EXPECT_EQ(f_field(-0.5, 4, 0, TieRule::to_even), "  0.");
  EXPECT_EQ(f_field(-0.5, 4, 0, TieRule::away_from_zero), " -1.");
}

TEST(LayoutF, NarrowFields) {
  const NarrowCase cases[] = {
      // The leading "0" needs a column of its own; the minus sign comes first.
      {-0.5, 7, 5, "-.50000"},
      {-0.5, 8, 5, "-0.50000"},
      {-0.5, 6, 5, "******"},
      {0.5, 7, 5, "0.50000"},
      {0.5, 6, 5, ".50000"},
      {0.5, 5, 5, "*****"},
      {0.0, 2, 0, "0."},
      {0.0, 1, 0, "."},
      {-0.4, 3, 0, " 0."}, // rounds to zero: no sign
      // A carry that adds an integer digit can overflow the field.
      {99.0, 3, 0, "99."},
      {99.5, 3, 0, "***"},
      {-9.5, 3, 0, "***"},
      {-9.4, 3, 0, "-9."},
      {999.0, 3, 0, "***"},
      {9.99996, 7, 4, "10.0000"},
      {9.99996, 6, 4, "******"},
      // Specials in narrow fields.
      {nan, 3, 2, "NaN"},
      {nan, 2, 0, "**"},
      {inf, 8, 2, "Infinity"},
      {inf, 7, 2, "    Inf"},
      {-inf, 9, 2, "-Infinity"},
      {-inf, 8, 2, "    -Inf"},
      {-inf, 4, 2, "-Inf"},
      {-inf, 3, 2, "***"},
      {inf, 3, 2, "Inf"},
      {inf, 2, 2, "**"},
  };
  expect_narrow_fields("F", cases, [](double x, int w, int d) { return f_field(x, w, d); });
}

TEST(LayoutF, WideFieldsShowTheExactValue) {
  // 0.1 to 30 decimals shows its stored binary value; 2^60 shows all integer digits.
  EXPECT_EQ(f_field(0.1, 32, 30), "0.100000000000000005551115123126");
  EXPECT_EQ(f_field(std::ldexp(1.0, 60), 21, 1), "1152921504606846976.0");
  EXPECT_EQ(f_field(-1e-20, 25, 20, TieRule::to_even), "  -0.00000000000000000001");
}

// ---------------------------------------------------------------------------
// Gw.d

TEST(LayoutG, G15_6OfEightByteReals) {
  expect_fields(oracle::g15_6_table, [](double x) { return g_field(x, 15, 6); });
}

TEST(LayoutG, FormBoundaries) {
  const Case cases[] = {
      // Each fixed form F11.6 to F11.0, and the magnitudes just outside them.
      {0.09999995, "   0.100000    "},
      {0.0999995, "   0.999995E-01"},
      {0.0999994, "   0.999994E-01"},
      {0.123456, "   0.123456    "},
      {1.23456, "    1.23456    "},
      {12.3456, "    12.3456    "},
      {1234.56, "    1234.56    "},
      {12345.6, "    12345.6    "},
      {-999999.4, "   -999999.    "},
      {99999.96, "    100000.    "},
      {0.01, "   0.100000E-01"},
      {0.00999, "   0.999000E-02"},
      // Carries that raise S.
      {0.99999996, "    1.00000    "},
      {99.999996, "    100.000    "},
      {9999999.0, "   0.100000E+08"},
      // Exponents of two and three digits.
      {1e99, "   0.100000+100"},
      {9.99999e98, "   0.999999E+99"},
      {1e-99, "   0.100000E-98"},
      {1e-100, "   0.100000E-99"},
      {1e-101, "   0.100000-100"},
      {-1e-101, "  -0.100000-100"},
  };
  expect_fields(cases, [](double x) { return g_field(x, 15, 6); });
}

TEST(LayoutG, HalfwayValues) {
  const double pow2_m10 = std::ldexp(1.0, -10); // 0.0009765625
  EXPECT_EQ(g_field(pow2_m10, 15, 6, TieRule::to_even), "   0.976562E-03");
  EXPECT_EQ(g_field(pow2_m10, 15, 6, TieRule::away_from_zero), "   0.976563E-03");
  EXPECT_EQ(g_field(999999.5, 15, 6, TieRule::away_from_zero), "   0.100000E+07");
  // Halfway in the fixed form.
  EXPECT_EQ(g_field(123456.5, 15, 6, TieRule::to_even), "    123456.    ");
  EXPECT_EQ(g_field(123456.5, 15, 6, TieRule::away_from_zero), "    123457.    ");
  EXPECT_EQ(g_field(-pow2_m10, 15, 6, TieRule::away_from_zero), "  -0.976563E-03");
}

TEST(LayoutG, FormIsChosenOnPDigits) {
  // The largest double below 0.9999995 is 0.99999949999999993...: to 15 digits it is
  // 0.999999500000000, which rounds up at 6 digits, so G15.6 takes F11.5. In G30.6 the
  // choice is made on 17 digits, where the seventh digit is a 4.
  const double x = std::nextafter(0.9999995, 0.0);
  EXPECT_EQ(g_field(x, 15, 6), "    1.00000    ");
  EXPECT_EQ(g_field(x, 30, 6), std::string(18, ' ') + "0.999999    ");
  // 0.995 is stored as 0.99499999999999999556: to 17 digits (G40.2: P = 17) it rounds
  // up at 2 digits, to 40 it does not.
  EXPECT_EQ(g_field(0.995, 40, 2), std::string(33, ' ') + "1.0    ");
  // 0.09995 is stored as 0.09994999999999999718; G40.3 gives P = 16 for S0 = -1.
  EXPECT_EQ(g_field(0.09995, 40, 3), std::string(31, ' ') + "0.100    ");
  // 0.09994999999999998 (stored as ...99998330) is 0.09995 to 15 digits but not to 16.
  EXPECT_EQ(g_field(0.09994999999999998, 40, 3), std::string(31, ' ') + "0.999E-01");
  EXPECT_EQ(g_field(0.09994999999999998, 15, 3), "      0.100    ");
  // Below 0.01 the exponent form is taken whatever the width.
  EXPECT_EQ(g_field(0.00999999999, 40, 6), std::string(28, ' ') + "0.100000E-01");
}

TEST(LayoutG, NarrowFields) {
  const NarrowCase cases[] = {
      {-1234567.0, 12, 6, "-.123457E+07"},
      {-1234567.0, 11, 6, "***********"},
      {1234567.0, 11, 6, ".123457E+07"},
      {1234567.0, 12, 6, "0.123457E+07"},
      {-1234567.0, 13, 6, "-0.123457E+07"},
      {0.5, 8, 6, "********"}, // F4.6 cannot hold 0.500000
      {0.5, 12, 6, "0.500000    "},
      {0.0, 10, 6, ".00000    "},
      {nan, 7, 6, "    NaN"},
      {nan, 6, 6, "******"},
      {inf, 9, 6, " Infinity"},
      {-inf, 10, 6, " -Infinity"},
      {-inf, 9, 6, " -Inf    "},
      {inf, 4, 6, " Inf"},
      {inf, 3, 6, "***"},
      {1.0, 10, 0, "**********"},
  };
  expect_narrow_fields("G", cases, [](double x, int w, int d) { return g_field(x, w, d); });
}

// ---------------------------------------------------------------------------
// Gw.d under scale factor 1

TEST(LayoutGScale1, G14_7OfFourByteReals) {
  const auto g14_7 = [](double x) { return g1p_field(x, 14, 7); };
  expect_fields(oracle::g14_7_scale1_table, g14_7);
  const Case cases[] = {
      {std::numeric_limits<float>::quiet_NaN(), "NaN           "},
      {-std::numeric_limits<float>::quiet_NaN(), "-NaN          "},
  };
  expect_fields(cases, g14_7);
}

TEST(LayoutGScale1, HalfwayValuesOfFourByteReals) {
  // 4-byte values that lie exactly halfway at the digit count of their form: 8
  // significant digits ending in 5 in the fixed form (7 kept), 9 in the exponent
  // form (8 kept).
  struct TieCase {
    float value;
    const char* away;
    const char* even;
  };
  const TieCase cases[] = {
      {123456.25F, "  123456.3    ", "  123456.2    "},
      {1234566.5F, "  1234567.    ", "  1234566.    "},
      {-1234566.5F, " -1234567.    ", " -1234566.    "},
      {0.11328125F, " 0.1132813    ", " 0.1132812    "},   // 29/256
      {0.0126953125F, " 1.2695313E-02", " 1.2695312E-02"}, // 13/1024
      {1234567.5F, "  1234568.    ", "  1234568.    "},    // odd: both up
  };
  for (const TieCase& c : cases) {
    SCOPED_TRACE(show(c.value));
    EXPECT_EQ(g1p_field(c.value, 14, 7, TieRule::away_from_zero), c.away);
    EXPECT_EQ(g1p_field(c.value, 14, 7, TieRule::to_even), c.even);
  }
}

TEST(LayoutGScale1, CarryMovesTheValueToTheOtherForm) {
  // 8-byte values (4-byte ones never come this close to a power of ten).
  EXPECT_EQ(g1p_field(0.0999999996, 14, 7), " 0.1000000    ");
  EXPECT_EQ(g1p_field(0.0999999959, 14, 7), " 9.9999996E-02");
  EXPECT_EQ(g1p_field(9999999.6, 14, 7), " 9.9999996E+06");
  EXPECT_EQ(g1p_field(9999999.99, 14, 7), " 1.0000000E+07");
  EXPECT_EQ(g1p_field(0.99999999, 14, 7), "  1.000000    ");
  EXPECT_EQ(g1p_field(-9.99999999e-3, 14, 7), "-1.0000000E-02");
}

TEST(LayoutGScale1, ThreeDigitExponentsAndNarrowFields) {
  EXPECT_EQ(g1p_field(1e100, 14, 7), " 1.0000000+100");
  EXPECT_EQ(g1p_field(-1e-100, 14, 7), "-1.0000000-100");
  EXPECT_EQ(g1p_field(-12345678.0, 13, 7), "*************");
  EXPECT_EQ(g1p_field(-0.5, 13, 7), "*************");
  EXPECT_EQ(g1p_field(0.0, 11, 7), "***********");
  EXPECT_EQ(g1p_field(-inf, 3, 7), "***");
}

// ---------------------------------------------------------------------------
// The 24-column free-format field

TEST(LayoutReal24, FieldsOfEightByteReals) {
  expect_fields(oracle::real24_table, real24_field);
  // Further edges.
  const Case cases[] = {
      {-0.0, "  0.000000000000000E+000"},
      {-nan, " NaN                    "},
      {inf, " Infinity               "},
      {-inf, " -Infinity              "},
      {-1.0, "  -1.00000000000000     "},
      {-0.5, " -0.500000000000000     "},
      {std::nextafter(0.1, 0.0), "  0.100000000000000     "}, // rounds up to 0.1
      {0.09999999999999, "  9.999999999999000E-002"},
      {1e15, "  1.000000000000000E+015"},
      {-123456789012345.6, "  -123456789012346.     "},
      {100000000000000.5, "   100000000000000.     "}, // halfway: to even
      {100000000000001.5, "   100000000000002.     "}, // halfway: to even
      {dbl_max, "  1.797693134862316E+308"},
      {-dbl_tiny, " -4.940656458412465E-324"},
      {1e100, "  1.000000000000000E+100"},
  };
  expect_fields(cases, real24_field);
}

} // namespace
} // namespace recio
