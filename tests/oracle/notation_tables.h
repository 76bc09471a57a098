// The format notation's documented examples of integer, logical and real fields, each row one field.
//
// Each row is a descriptor with the statement modes in force before it ("(SP,-5P,F7.3)",
// "(1PE12.4)"), one item and the field the example gives, between its bars; a field
// error is "!" and its reason; "{N*c}" stands for N copies of c (see expand_field). The
// examples of rounding and of integer, logical, fixed, exponent and general fields are
// here as documented; the examples whose statements hold several fields are split into
// their fields (mode_rows), and the summary of not-a-number, infinities and zero in every
// real kind is written out cell by cell (special_value_rows). The unit tests lay every
// row out through the library; the exhaustive check and the tests hold the reference
// layouts to them before trusting them.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <limits>
#include <span>
#include <string>

namespace recio::oracle::notation {

/// Which tie rules a row holds for: both, or only the one it names.
enum class Ties { both, even, away };

// One real item and its expected field. The kind of the item is not recorded: a 4-byte item is
// stored through r4, which changes no bits of its value but fixes which digits are expected. For
// example r4(0.1F) under "(F12.10)" gives "0.1000000015", digits that the double 0.1 does not
// have. Rows are written as plain braces, so the order of the four members is part of every table.
struct RealRow {
  // The scale factor may stand apart, as in "(1P,F8.3)", or run into the descriptor, as in
  // "(1PE12.4)", and SP can come before either form. For F the factor multiplies the value: 1.5
  // under 1P,F8.3 is "  15.000". For E it moves the point and corrects the exponent: 1.0 under
  // 2PE12.4 is "  10.000E-01", two digits before the point, three after, and an exponent two lower
  // than the 01 of plain E12.4. Widths run up to 699, so a small fixed buffer will not hold every
  // field.
  const char* format;
  // The sign bit matters even where the number does not show it. -0.0 is expected to print like
  // 0.0, with "+" under SP, so a layout that takes its sign from the bit alone fails those rows. A
  // negated not-a-number prints "NaN" in most descriptors but "-NaN" under G with scale factor 1.
  // Comparing values with == cannot tell the two zeros apart and never matches a not-a-number.
  double value;
  // A user that lays out under one tie rule must skip the rows that name the other, or a correct
  // field will look wrong. Exact ties come as pairs: 0.25 under F5.1 is "  0.2" for even and "
  // 0.3" for away. A row is marked both when the rules agree, either because the stored value is
  // no tie (0.35 is held slightly below 0.35, so it gives 0.3) or because the even neighbour is
  // also the one away from zero (1.5 gives 2).
  Ties ties;
  // Once expanded, a field that is not an error has exactly the width w of its descriptor, so
  // blanks count and must not be trimmed. G relies on this: 0.1 under G15.6 is "   0.100000    ",
  // with four blanks where an exponent would stand, and 1.0 under G14.5E3 ends in five. A field
  // that does not fit is w asterisks, which is a normal result and not an error. Look for the
  // leading "!" before comparing lengths, since a reason has no relation to w.
  const char* field;
};

// Integer items need no tie rule because no digit is ever rounded away. The rows cover G as well
// as I, and the type of the item decides how G behaves: "(G10.0)" and "(6PG12.4)" are ordinary
// fields here, while the same descriptors on a real item are errors. An integer row must therefore
// reach the layout as an integer and not be converted to a real.
struct IntegerRow {
  // A scale factor before an integer field changes nothing: 7 under 3PI3 is still "  7". Sign
  // control does act, so the sign mode has to be carried to the field: SP gives " +2" for 2 under
  // I3 and SS gives "  2".
  const char* format;
  // Spans the whole 64-bit range, including the minimum, whose magnitude 9223372036854775808 has
  // no positive counterpart in this type. Code that takes the digits by negating the value would
  // overflow on it. With its sign it needs 20 columns, so I20 holds it and I19 gives asterisks.
  std::int64_t value;
  // May be entirely blank: zero under I5.0 is five blanks, and SP adds no plus sign to it, whereas
  // zero under I5.1 is "    0". Comparing trimmed text would hide that difference. The integer
  // tables hold no "!" reasons and no repeat groups, so these fields can be compared as they
  // stand.
  const char* field;
};

// Logical items, under L or G. They carry no tie rule, as there is nothing to round, and the
// digits part of a G descriptor has no effect on them: true under G4.1 is "   T", just as L4 would
// place it.
struct LogicalRow {
  // Sign control and scale factors in force are accepted and ignored: true under "(SP,L3)" is "
  // T", and under "(3PL2)" it is " T".
  const char* format;
  bool value;
  // The letter sits in the last column with w - 1 blanks before it, so false under L4 is three
  // blanks and "F".
  const char* field;
};

/// A 4-byte real item, widened exactly.
constexpr double r4(float v) { return static_cast<double>(v); }

// The largest finite value, about 1.7977E+308. E12.4 writes it as "0.1798+309": the form that
// starts with zero has an exponent one higher, and a three-digit exponent takes the column of the
// letter E. With an explicit exponent width the letter stays, as in "0.1798E+0309" under E14.4E4.
inline constexpr double dbl_max = std::numeric_limits<double>::max();
// The smallest positive subnormal, about 4.94E-324. Its rows fail if subnormals are flushed to
// zero. It also rules out scaling by plain multiplication: under 330P,F10.1 the field is "
// 4940656.5", yet ten to the 330th is itself beyond the range of a double. Under F10.3 it rounds
// to zero, and its negative loses the minus sign there.
inline constexpr double dbl_minsub = std::numeric_limits<double>::denorm_min();
// For floating types min() is the smallest positive normal value, about 2.225E-308, and not the
// most negative number as it is for integers. It stands at the edge between normal and subnormal
// values, and E12.4 gives "0.2225-307".
inline constexpr double dbl_minnorm = std::numeric_limits<double>::min();
// Rows use it both as it is and negated; the minus flips only the sign bit. It needs at least
// three columns, so F3.1 gives "NaN" and F2.1 gives "**". It takes no plus sign under SP.
inline constexpr double dbl_nan = std::numeric_limits<double>::quiet_NaN();
inline constexpr double dbl_inf = std::numeric_limits<double>::infinity();
// Kept as a float so that a row has to pass it through r4, like the other 4-byte items. Widening
// is exact, which is why F44.1 expects all 39 integer digits of the stored value,
// 340282346638528859811704183484516925440, and not a short form padded with zeros.
inline constexpr float flt_max = std::numeric_limits<float>::max();
// The smallest positive 4-byte value, about 1.4E-45. It is subnormal as a float but normal once
// widened, so its rows do not test subnormal doubles; dbl_minsub does that. Its exponent has two
// digits, so the letter stays: ES12.4 gives "1.4013E-45".
inline constexpr float flt_minsub = std::numeric_limits<float>::denorm_min();
// The row with -flt_nan under 1PG14.7 expects "-NaN", so it holds only if the sign bit survives
// the widening in r4.
inline constexpr float flt_nan = std::numeric_limits<float>::quiet_NaN();
inline constexpr float flt_inf = std::numeric_limits<float>::infinity();
// Taken from the limits because it cannot be written as a plain literal: the minus is applied
// after 9223372036854775808 is read, and that number does not fit in 64 signed bits.
inline constexpr std::int64_t int64_min = std::numeric_limits<std::int64_t>::min();

/// A row's field with every "{N*c}" replaced by N copies of c.
inline std::string expand_field(const char* field) {
  // Collects the result from left to right. For "0.{690*0}10+999" it takes 2 characters, then 690
  // zeros, then 6 characters, 698 in all, which is the width in "(-690PE698.692)".
  std::string out;
  // Walks to the terminating null, so the argument must be a real string and not a null pointer.
  // An empty string gives an empty result. The step at the end of each pass also moves past the
  // last character of a group, which the assignment to p below counts on.
  for (const char* p = field; *p != '\0'; ++p) {
    // Only an opening brace starts a group. Asterisks elsewhere are ordinary text, so an overflow
    // field such as "**********" and a "!" reason both pass through unchanged. There is no escape,
    // so a field cannot contain a literal opening brace.
    if (*p != '{') {
      out.push_back(*p);
      continue;
    }
    // Receives the place where the number stops. The library function wants a pointer to non-const
    // char, but it points into the same constant text and is only read from.
    char* end = nullptr;
    // Parsing starts just after the brace and stops at the first character that is not a digit. In
    // "{698**}" that is the first asterisk, which is the separator; the second is the character to
    // repeat. The count is assumed to be present and not negative, since nothing here checks it.
    const long n = std::strtol(p + 1, &end, 10);
    // The count comes first and the character second; both are integer types, so swapping them
    // would still compile and give a wrong string. The cast would turn a negative count into a
    // huge one. A count of zero adds nothing.
    out.append(static_cast<std::size_t>(n), end[1]); // end points at '*'
    // Stops on the closing brace and not after it, because the loop's own increment still follows.
    // For ".{691*0}1E+1000" the next pass then begins at the "1". One place further would drop
    // that character, and for a group that ends the string, such as "{698**}", it would carry p
    // past the terminating null.
    p = end + 2;                                     // the '}'
  }
  // Ready to compare with a laid-out field character by character. Adding a row with a group calls
  // for the same sum: ".{691*0}1E+1000" is 1 + 691 + 7 = 699 characters, matching the width in
  // "(-691PE699.692E4)".
  return out;
}

/// Exact digits and rounding: both tie rules, carries, the exact stored value.
inline constexpr RealRow rounding_rows[] = {
    {"(F5.1)", 0.25, Ties::even, "  0.2"},
    {"(F5.1)", 0.25, Ties::away, "  0.3"},
    {"(F5.1)", -0.25, Ties::even, " -0.2"},
    {"(F5.1)", -0.25, Ties::away, " -0.3"},
    {"(F5.1)", 0.35, Ties::both, "  0.3"},
    {"(F4.0)", 0.5, Ties::even, "  0."},
    {"(F4.0)", 0.5, Ties::away, "  1."},
    {"(F4.0)", -0.5, Ties::even, "  0."},
    {"(F4.0)", -0.5, Ties::away, " -1."},
    {"(F4.0)", 1.5, Ties::both, "  2."},
    {"(F4.0)", 2.5, Ties::even, "  2."},
    {"(F4.0)", 2.5, Ties::away, "  3."},
    {"(F10.5)", r4(0.015625F), Ties::even, "   0.01562"},
    {"(F10.5)", r4(0.015625F), Ties::away, "   0.01563"},
    {"(F10.5)", r4(0.1F), Ties::both, "   0.10000"},
    {"(E10.2)", 0.125, Ties::even, "  0.12E+00"},
    {"(E10.2)", 0.125, Ties::away, "  0.13E+00"},
    {"(ES9.1)", 2.25, Ties::even, "  2.2E+00"},
    {"(ES9.1)", 2.25, Ties::away, "  2.3E+00"},
    {"(ES9.1)", -2.25, Ties::even, " -2.2E+00"},
    {"(ES9.1)", -2.25, Ties::away, " -2.3E+00"},
    {"(ES13.5)", 0x1p-10, Ties::even, "  9.76562E-04"},
    {"(ES13.5)", 0x1p-10, Ties::away, "  9.76563E-04"},
    {"(EN10.1)", 1.25, Ties::even, "   1.2E+00"},
    {"(EN10.1)", 1.25, Ties::away, "   1.3E+00"},
    {"(G11.3)", 0.3125, Ties::even, "  0.312    "},
    {"(G11.3)", 0.3125, Ties::away, "  0.313    "},
    {"(G15.6)", 0x1p-10, Ties::even, "   0.976562E-03"},
    {"(G15.6)", 0x1p-10, Ties::away, "   0.976563E-03"},
    {"(G15.6)", 999999.5, Ties::both, "   0.100000E+07"},
    {"(F25.20)", 0.1, Ties::both, "   0.10000000000000000555"},
    {"(ES27.20)", 0.1, Ties::both, " 1.00000000000000005551E-01"},
    {"(ES29.23)", dbl_minsub, Ties::both, "4.94065645841246544176569-324"},
    {"(F44.1)", r4(flt_max), Ties::both, "   340282346638528859811704183484516925440.0"},
    {"(F6.3)", r4(0.1F), Ties::both, " 0.100"},
    {"(F12.10)", r4(0.1F), Ties::both, "0.1000000015"},
};

/// Iw and Iw.m.
inline constexpr IntegerRow integer_rows[] = {
    {"(I5)", 42, "   42"},
    {"(I5)", -42, "  -42"},
    {"(I1)", 0, "0"},
    {"(I1)", 7, "7"},
    {"(I1)", -1, "*"},
    {"(I2)", -9, "-9"},
    {"(I2)", 100, "**"},
    {"(I3)", 999, "999"},
    {"(I3)", 1000, "***"},
    {"(I3)", -99, "-99"},
    {"(I3)", -100, "***"},
    {"(I5.3)", 7, "  007"},
    {"(I5.3)", -7, " -007"},
    {"(I5.3)", 12345, "12345"},
    {"(I5.5)", 7, "00007"},
    {"(I5.5)", -7, "*****"},
    {"(I5.0)", 0, "     "},
    {"(I5.0)", 1, "    1"},
    {"(I5.1)", 0, "    0"},
    {"(I1.0)", 0, " "},
    {"(SP,I5.0)", 0, "     "},
    {"(SP,I5)", 0, "   +0"},
    {"(SP,I5)", 42, "  +42"},
    {"(SP,I5)", -42, "  -42"},
    {"(SP,I2)", 10, "**"},
    {"(SP,I5.3)", 7, " +007"},
    {"(I20)", int64_min, "-9223372036854775808"},
    {"(I19)", int64_min, "*******************"},
    {"(I19)", 9223372036854775807, "9223372036854775807"},
    {"(I25.22)", int64_min, "  -0009223372036854775808"},
    // (3I4) 1, -22, 333 field by field.
    {"(I4)", 1, "   1"},
    {"(I4)", -22, " -22"},
    {"(I4)", 333, " 333"},
};

/// Lw.
inline constexpr LogicalRow logical_rows[] = {
    {"(L1)", true, "T"},
    {"(L1)", false, "F"},
    {"(L4)", false, "   F"},
    {"(SP,L3)", true, "  T"},
    // (2L2) true, false field by field.
    {"(L2)", true, " T"},
    {"(L2)", false, " F"},
};

/// Fw.d: specials, narrow fields, sign control, scale factors.
inline constexpr RealRow fixed_rows[] = {
    {"(F10.5)", r4(0.0F), Ties::both, "   0.00000"},
    {"(F10.5)", r4(-0.0F), Ties::both, "   0.00000"},
    {"(F10.5)", r4(1.5F), Ties::both, "   1.50000"},
    {"(F10.5)", r4(-0.5F), Ties::both, "  -0.50000"},
    {"(F10.5)", r4(-0.000004F), Ties::both, "   0.00000"},
    {"(F10.5)", r4(0x1p-17F), Ties::both, "   0.00001"},
    {"(F10.5)", r4(1234.5F), Ties::both, "1234.50000"},
    {"(F10.5)", r4(9999.99F), Ties::both, "9999.99023"},
    {"(F10.5)", r4(-999.5F), Ties::both, "-999.50000"},
    {"(F10.5)", r4(10000.0F), Ties::both, "**********"},
    {"(F10.5)", r4(-1000.0F), Ties::both, "**********"},
    {"(F10.5)", r4(flt_nan), Ties::both, "       NaN"},
    {"(F10.5)", r4(flt_inf), Ties::both, "  Infinity"},
    {"(F10.5)", r4(-flt_inf), Ties::both, " -Infinity"},
    {"(F7.5)", -0.5, Ties::both, "-.50000"},
    {"(F8.5)", -0.5, Ties::both, "-0.50000"},
    {"(F6.5)", 0.5, Ties::both, ".50000"},
    {"(F7.5)", 0.5, Ties::both, "0.50000"},
    {"(F6.5)", -0.5, Ties::both, "******"},
    {"(F4.0)", 0.3, Ties::both, "  0."},
    {"(F2.0)", 0.3, Ties::both, "0."},
    {"(F1.0)", 0.3, Ties::both, "."},
    {"(F3.1)", 9.94, Ties::both, "9.9"},
    {"(F3.1)", 9.96, Ties::both, "***"},
    {"(F4.1)", 9.96, Ties::both, "10.0"},
    {"(F6.2)", -9.996, Ties::both, "-10.00"},
    {"(F5.2)", -9.996, Ties::both, "*****"},
    {"(F5.0)", 999.5, Ties::both, "1000."},
    {"(F5.0)", 998.5, Ties::even, " 998."},
    {"(F5.0)", 998.5, Ties::away, " 999."},
    {"(F10.3)", 1e300, Ties::both, "**********"},
    {"(F10.3)", dbl_minsub, Ties::both, "     0.000"},
    {"(F10.3)", -dbl_minsub, Ties::both, "     0.000"},
    {"(F3.1)", dbl_nan, Ties::both, "NaN"},
    {"(F2.1)", dbl_nan, Ties::both, "**"},
    {"(F8.1)", dbl_inf, Ties::both, "Infinity"},
    {"(F8.1)", -dbl_inf, Ties::both, "    -Inf"},
    {"(F9.1)", -dbl_inf, Ties::both, "-Infinity"},
    {"(F3.1)", dbl_inf, Ties::both, "Inf"},
    {"(F3.1)", -dbl_inf, Ties::both, "***"},
    {"(F4.1)", -dbl_inf, Ties::both, "-Inf"},
    {"(F2.1)", dbl_inf, Ties::both, "**"},
    {"(SP,F8.1)", dbl_inf, Ties::both, "    +Inf"},
    {"(SP,F9.1)", dbl_inf, Ties::both, "+Infinity"},
    {"(SP,F3.1)", dbl_inf, Ties::both, "***"},
    {"(SP,F6.2)", 1.5, Ties::both, " +1.50"},
    {"(SP,F5.2)", 1.5, Ties::both, "+1.50"},
    {"(SP,F4.2)", 1.5, Ties::both, "****"},
    {"(SP,F4.2)", 0.5, Ties::both, "+.50"},
    {"(SP,F5.2)", 0.5, Ties::both, "+0.50"},
    {"(SP,F6.2)", -0.0, Ties::both, " +0.00"},
    {"(SP,F6.2)", -0.001, Ties::both, " +0.00"},
    {"(1P,F8.3)", 1.5, Ties::both, "  15.000"},
    {"(-1P,F8.3)", 1.5, Ties::both, "   0.150"},
    {"(2P,F8.3)", 0.012345, Ties::both, "   1.235"},
    {"(-3P,F8.3)", 1234.0, Ties::both, "   1.234"},
    {"(3P,F5.1)", 12.0, Ties::both, "*****"},
    {"(-5P,F6.3)", 1.0, Ties::both, " 0.000"},
    {"(-5P,F6.3)", -1.0, Ties::both, " 0.000"},
    {"(SP,-5P,F7.3)", -1.0, Ties::both, " +0.000"},
    {"(1P,F6.1)", dbl_nan, Ties::both, "   NaN"},
    {"(1P,F10.1)", -dbl_inf, Ties::both, " -Infinity"},
    {"(-1P,F6.1)", 0.25, Ties::both, "   0.0"},
    {"(1P,F6.2)", 0.0125, Ties::both, "  0.13"},
    {"(330P,F10.1)", dbl_minsub, Ties::both, " 4940656.5"},
    {"(-300P,F8.1)", 1e300, Ties::both, "     1.0"},
};

/// Ew.d, Ew.dEe and Dw.d under scale factors.
inline constexpr RealRow exponent_rows[] = {
    {"(E12.4)", 1.0, Ties::both, "  0.1000E+01"},
    {"(E12.4)", -1.0, Ties::both, " -0.1000E+01"},
    {"(E10.4)", 1.0, Ties::both, "0.1000E+01"},
    {"(E9.4)", 1.0, Ties::both, ".1000E+01"},
    {"(E10.4)", -1.0, Ties::both, "-.1000E+01"},
    {"(E9.4)", -1.0, Ties::both, "*********"},
    {"(E12.4)", 0.0, Ties::both, "  0.0000E+00"},
    {"(E12.4)", -0.0, Ties::both, "  0.0000E+00"},
    {"(E12.4)", 0.1, Ties::both, "  0.1000E+00"},
    {"(E12.4)", 9.9994, Ties::both, "  0.9999E+01"},
    {"(E12.4)", 9.9996, Ties::both, "  0.1000E+02"},
    {"(E12.4)", 1.5e98, Ties::both, "  0.1500E+99"},
    {"(E12.4)", 1.5e99, Ties::both, "  0.1500+100"},
    {"(E12.4)", 9.99996e98, Ties::both, "  0.1000+100"},
    {"(E12.4)", 1.5e-100, Ties::both, "  0.1500E-99"},
    {"(E12.4)", 1.5e-101, Ties::both, "  0.1500-100"},
    {"(E12.4)", 9.99996e-101, Ties::both, "  0.1000E-99"},
    {"(E12.4)", dbl_max, Ties::both, "  0.1798+309"},
    {"(E12.4)", -dbl_max, Ties::both, " -0.1798+309"},
    {"(E12.4)", dbl_minsub, Ties::both, "  0.4941-323"},
    {"(E12.4)", dbl_minnorm, Ties::both, "  0.2225-307"},
    {"(E12.4)", r4(flt_max), Ties::both, "  0.3403E+39"},
    {"(E12.4)", r4(flt_minsub), Ties::both, "  0.1401E-44"},
    {"(E12.4)", dbl_nan, Ties::both, "         NaN"},
    {"(E12.4)", -dbl_nan, Ties::both, "         NaN"},
    {"(E12.4)", dbl_inf, Ties::both, "    Infinity"},
    {"(E12.4)", -dbl_inf, Ties::both, "   -Infinity"},
    {"(E4.1)", -dbl_inf, Ties::both, "-Inf"},
    {"(E2.1)", dbl_nan, Ties::both, "**"},
    {"(E12.4E3)", 1.0, Ties::both, " 0.1000E+001"},
    {"(E12.4E1)", 1.0, Ties::both, "   0.1000E+1"},
    {"(E12.4E1)", 1e8, Ties::both, "   0.1000E+9"},
    {"(E12.4E1)", 1e9, Ties::both, "************"},
    {"(E12.4E1)", 0.0, Ties::both, "   0.0000E+0"},
    {"(E13.4E3)", 1.5e-100, Ties::both, "  0.1500E-099"},
    {"(E10.4E2)", 1.5e100, Ties::both, "**********"},
    {"(E14.4E4)", dbl_max, Ties::both, "  0.1798E+0309"},
    {"(E14.4E4)", dbl_minsub, Ties::both, "  0.4941E-0323"},
    {"(E10.3E3)", -1.0, Ties::both, "-.100E+001"},
    {"(E9.3E3)", -1.0, Ties::both, "*********"},
    {"(1PE12.4)", 1.0, Ties::both, "  1.0000E+00"},
    {"(1PE12.4)", -1.0, Ties::both, " -1.0000E+00"},
    {"(1PE12.4)", 0.0, Ties::both, "  0.0000E+00"},
    {"(1PE12.4)", 9.99994, Ties::both, "  9.9999E+00"},
    {"(1PE12.4)", 9.99996, Ties::both, "  1.0000E+01"},
    {"(1PE11.4)", -9.99996, Ties::both, "-1.0000E+01"},
    {"(1PE10.4)", -9.99996, Ties::both, "**********"},
    {"(2PE12.4)", 1.0, Ties::both, "  10.000E-01"},
    {"(2PE12.4)", 0.0, Ties::both, "  00.000E+00"},
    {"(2PE12.4)", 999.996, Ties::both, "  10.000E+02"},
    {"(5PE12.4)", 1.5, Ties::both, "  15000.E-04"},
    {"(5PE12.4)", 0.0, Ties::both, "  00000.E+00"},
    {"(-1PE12.4)", 1.5, Ties::both, "  0.0150E+02"},
    {"(-1PE12.4)", 0.0, Ties::both, "  0.0000E+00"},
    {"(-3PE12.4)", 1.25, Ties::both, "  0.0001E+04"},
    {"(-3PE12.4)", 1.5, Ties::both, "  0.0002E+04"},
    {"(-3PE12.4)", 9.6, Ties::both, "  0.0001E+05"},
    {"(1PE8.0)", 2.5, Ties::even, "  2.E+00"},
    {"(1PE8.0)", 2.5, Ties::away, "  3.E+00"},
    {"(1PE8.0)", 9.5, Ties::both, "  1.E+01"},
    {"(1PE12.4)", 1.5e100, Ties::both, "  1.5000+100"},
    {"(1PE12.4)", 9.99996e99, Ties::both, "  1.0000+100"},
    {"(1PE12.4)", dbl_minsub, Ties::both, "  4.9407-324"},
    {"(3PE13.4)", dbl_minsub, Ties::both, "   494.07-326"},
    {"(-2PE12.4)", dbl_max, Ties::both, "  0.0018+311"},
    {"(1PE12.4)", dbl_nan, Ties::both, "         NaN"},
    {"(6PE12.4)", 1.0, Ties::both, "!scale_factor_out_of_range"},
    {"(-4PE12.4)", 1.0, Ties::both, "!scale_factor_out_of_range"},
    {"(E12.0)", 1.0, Ties::both, "!scale_factor_out_of_range"},
    {"(6PE12.4)", dbl_nan, Ties::both, "!scale_factor_out_of_range"},
    {"(-690PE698.692)", 1e308, Ties::both, "0.{690*0}10+999"},
    {"(-691PE698.692)", 1e308, Ties::both, "{698**}"},
    {"(-691PE699.692E4)", 1e308, Ties::both, ".{691*0}1E+1000"},
    {"(-691PE699.692E3)", 1e308, Ties::both, "{699**}"},
    {"(-689PE697.690E3)", 1e308, Ties::both, "0.{689*0}1E+998"},
    {"(D12.4)", 1.0, Ties::both, "  0.1000D+01"},
    {"(D12.4)", -0.0, Ties::both, "  0.0000D+00"},
    {"(D12.4)", 1.5e99, Ties::both, "  0.1500+100"},
    {"(D12.4)", dbl_minsub, Ties::both, "  0.4941-323"},
    {"(1PD12.4)", 1.0, Ties::both, "  1.0000D+00"},
    {"(-1PD12.4)", 2.5e-5, Ties::both, "  0.0250D-03"},
    {"(D12.4)", dbl_inf, Ties::both, "    Infinity"},
};

/// ESw.d and ESw.dEe.
inline constexpr RealRow scientific_rows[] = {
    {"(ES12.4)", 1.0, Ties::both, "  1.0000E+00"},
    {"(ES12.4)", 0.0, Ties::both, "  0.0000E+00"},
    {"(ES12.4)", -0.0, Ties::both, "  0.0000E+00"},
    {"(ES11.4)", -1.0, Ties::both, "-1.0000E+00"},
    {"(ES10.4)", -1.0, Ties::both, "**********"},
    {"(ES12.4)", 0.1, Ties::both, "  1.0000E-01"},
    {"(ES12.4)", 9.99994, Ties::both, "  9.9999E+00"},
    {"(ES12.4)", 9.99996, Ties::both, "  1.0000E+01"},
    {"(ES12.4)", 9.99996e99, Ties::both, "  1.0000+100"},
    {"(ES12.4)", 9.99996e-100, Ties::both, "  1.0000E-99"},
    {"(ES12.4)", dbl_max, Ties::both, "  1.7977+308"},
    {"(ES12.4)", dbl_minsub, Ties::both, "  4.9407-324"},
    {"(ES12.4)", r4(flt_max), Ties::both, "  3.4028E+38"},
    {"(ES12.4)", r4(flt_minsub), Ties::both, "  1.4013E-45"},
    {"(ES8.0)", 1.5, Ties::both, "  2.E+00"},
    {"(ES8.0)", 2.5, Ties::even, "  2.E+00"},
    {"(ES8.0)", 2.5, Ties::away, "  3.E+00"},
    {"(ES6.0)", 9.5, Ties::both, "1.E+01"},
    {"(ES12.4E3)", 1.0, Ties::both, " 1.0000E+000"},
    {"(ES12.4E1)", 1e10, Ties::both, "************"},
    {"(3PES12.4)", 1.0, Ties::both, "  1.0000E+00"},
    {"(ES12.4)", dbl_nan, Ties::both, "         NaN"},
    {"(ES12.4)", -dbl_inf, Ties::both, "   -Infinity"},
};

/// ENw.d and ENw.dEe.
inline constexpr RealRow engineering_rows[] = {
    {"(EN12.3)", 1.0, Ties::both, "   1.000E+00"},
    {"(EN12.3)", 12.5, Ties::both, "  12.500E+00"},
    {"(EN12.3)", 123.0, Ties::both, " 123.000E+00"},
    {"(EN12.3)", 1234.0, Ties::both, "   1.234E+03"},
    {"(EN12.3)", 0.5, Ties::both, " 500.000E-03"},
    {"(EN12.3)", 0.05, Ties::both, "  50.000E-03"},
    {"(EN12.3)", -0.005, Ties::both, "  -5.000E-03"},
    {"(EN12.3)", 0.0, Ties::both, "   0.000E+00"},
    {"(EN12.3)", -0.0, Ties::both, "   0.000E+00"},
    {"(EN12.3)", 9.9996, Ties::both, "  10.000E+00"},
    {"(EN12.3)", 99.9996, Ties::both, " 100.000E+00"},
    {"(EN12.3)", 999.9994, Ties::both, " 999.999E+00"},
    {"(EN12.3)", 999.9996, Ties::both, "   1.000E+03"},
    {"(EN12.3)", -999.9996, Ties::both, "  -1.000E+03"},
    {"(EN9.0)", 999.5, Ties::both, "   1.E+03"},
    {"(EN9.0)", 998.5, Ties::even, " 998.E+00"},
    {"(EN9.0)", 998.5, Ties::away, " 999.E+00"},
    {"(EN12.3)", 1e-5, Ties::both, "  10.000E-06"},
    {"(EN12.3)", 1e100, Ties::both, "  10.000E+99"},
    {"(EN12.3)", 1e101, Ties::both, " 100.000E+99"},
    {"(EN12.3)", 1.5e102, Ties::both, "   1.500+102"},
    {"(EN12.3)", dbl_max, Ties::both, " 179.769+306"},
    {"(EN12.3)", dbl_minsub, Ties::both, "   4.941-324"},
    {"(EN12.3)", r4(flt_max), Ties::both, " 340.282E+36"},
    {"(EN12.3)", r4(flt_minsub), Ties::both, "   1.401E-45"},
    {"(EN12.3E3)", 1.0, Ties::both, "  1.000E+000"},
    {"(EN11.3E1)", 12.5, Ties::both, "  12.500E+0"},
    {"(EN11.3E1)", 1.5e10, Ties::both, "  15.000E+9"},
    {"(EN9.2)", -123.456, Ties::both, "*********"},
    {"(EN11.2)", -123.456, Ties::both, "-123.46E+00"},
    {"(2PEN12.3)", 1.0, Ties::both, "   1.000E+00"},
    {"(EN12.3)", dbl_nan, Ties::both, "         NaN"},
    {"(EN12.3)", dbl_inf, Ties::both, "    Infinity"},
};

/// Gw.d on integer items: as Iw.
inline constexpr IntegerRow general_integer_rows[] = {
    {"(G6.2)", 42, "    42"},     {"(G6.2)", -42, "   -42"},        {"(SP,G6.2)", 42, "   +42"},
    {"(G3.1)", 1234, "***"},      {"(G10.3E2)", 7, "         7"},   {"(1P,G6.2)", 42, "    42"},
    {"(G10.0)", 5, "         5"}, {"(6PG12.4)", 1, "           1"},
};

/// Gw.d on logical items: as Lw.
inline constexpr LogicalRow general_logical_rows[] = {
    {"(G4.1)", true, "   T"},
};

/// Gw.d on reals, plain layout (scale factors other than 1).
inline constexpr RealRow general_plain_rows[] = {
    {"(G15.6)", 0.0, Ties::both, "    0.00000    "},
    {"(G15.6)", -0.0, Ties::both, "    0.00000    "},
    {"(G15.6)", 0.1, Ties::both, "   0.100000    "},
    {"(G15.6)", -2.5, Ties::both, "   -2.50000    "},
    {"(G15.6)", 123456.0, Ties::both, "    123456.    "},
    {"(G15.6)", 999999.4, Ties::both, "    999999.    "},
    {"(G15.6)", 999999.4999999998, Ties::both, "   0.999999E+06"},
    {"(G15.6)", 1234567.0, Ties::both, "   0.123457E+07"},
    {"(G15.6)", 0.9999996, Ties::both, "    1.00000    "},
    {"(G15.6)", 0.09999996, Ties::both, "   0.100000    "},
    {"(G15.6)", 0.0999999, Ties::both, "   0.999999E-01"},
    {"(G15.6)", 0.05, Ties::both, "   0.500000E-01"},
    {"(G15.6)", 1e100, Ties::both, "   0.100000+101"},
    {"(G15.6)", -1e-300, Ties::both, "  -0.100000-299"},
    {"(G15.6)", dbl_max, Ties::both, "   0.179769+309"},
    {"(G15.6)", dbl_minsub, Ties::both, "   0.494066-323"},
    {"(G15.6)", dbl_nan, Ties::both, "            NaN"},
    {"(G15.6)", dbl_inf, Ties::both, " Infinity      "},
    {"(G15.6)", -dbl_inf, Ties::both, " -Infinity     "},
    {"(G10.3)", 99.94, Ties::both, "  99.9    "},
    {"(G10.3)", 99.96, Ties::both, "  100.    "},
    {"(G10.3)", 999.4, Ties::both, "  999.    "},
    {"(G10.3)", 999.6, Ties::both, " 0.100E+04"},
    {"(G10.3)", 0.09996, Ties::both, " 0.100    "},
    {"(G10.3)", 0.09994, Ties::both, " 0.999E-01"},
    {"(G10.3)", -999.4, Ties::both, " -999.    "},
    {"(G9.3)", -999.4, Ties::both, "-999.    "},
    {"(G8.3)", -999.4, Ties::both, "********"},
    {"(G10.3)", 0.0, Ties::both, "  0.00    "},
    {"(G5.3)", 0.0, Ties::both, "*****"},
    {"(G14.7)", r4(0.1F), Ties::both, " 0.1000000    "},
    {"(G14.7)", 0.099999996, Ties::both, " 0.1000000    "},
    {"(G14.7)", r4(flt_max), Ties::both, " 0.3402823E+39"},
    {"(G9.2)", dbl_inf, Ties::both, " Infinity"},
    {"(G9.2)", -dbl_inf, Ties::both, " -Inf    "},
    {"(G4.1)", dbl_inf, Ties::both, " Inf"},
    {"(G3.1)", dbl_inf, Ties::both, "***"},
    {"(G6.2)", dbl_nan, Ties::both, "******"},
    {"(G7.2)", dbl_nan, Ties::both, "    NaN"},
    {"(SP,G15.6)", 0.0, Ties::both, "   +0.00000    "},
    {"(SP,G15.6)", 2.5, Ties::both, "   +2.50000    "},
    {"(SP,G15.6)", 1e7, Ties::both, "  +0.100000E+08"},
    {"(SP,G15.6)", dbl_nan, Ties::both, "            NaN"},
    {"(SP,G10.2)", dbl_inf, Ties::both, " +Infinity"},
    {"(G14.5E3)", 1.0, Ties::both, "   1.0000     "},
    {"(G14.5E3)", 1e6, Ties::both, "  0.10000E+007"},
    {"(G14.5E3)", 0.0, Ties::both, "   0.0000     "},
    {"(G12.3E1)", 1e-5, Ties::both, "    0.100E-4"},
    {"(G12.3E1)", 1e-10, Ties::both, "    0.100E-9"},
    {"(G12.3E1)", 1e-11, Ties::both, "************"},
    {"(G8.2E3)", dbl_nan, Ties::both, "     NaN"},
    {"(G7.2E3)", dbl_nan, Ties::both, "*******"},
    {"(2PG12.4)", 1.0, Ties::both, "   1.000    "},
    {"(2PG12.4)", 1e6, Ties::both, "  10.000E+05"},
    {"(2PG12.4)", 0.0, Ties::both, "   0.000    "},
    {"(-1PG12.4)", 1e6, Ties::both, "  0.0100E+08"},
    {"(-1PG12.4)", 0.05, Ties::both, "  0.0500E+00"},
    {"(2PG12.4)", dbl_nan, Ties::both, "         NaN"},
    {"(0PG12.4)", 1e6, Ties::both, "  0.1000E+07"},
    {"(6PG12.4)", 1.0, Ties::both, "!scale_factor_out_of_range"},
    {"(-4PG12.4)", 1.0, Ties::both, "!scale_factor_out_of_range"},
    {"(G10.0)", 1.0, Ties::both, "!zero_digits_for_real"},
};

/// Gw.d on reals under scale factor 1.
inline constexpr RealRow general_scale_one_rows[] = {
    {"(1PG14.7)", r4(0.0F), Ties::both, "  0.000000    "},
    {"(1PG14.7)", r4(-0.0F), Ties::both, "  0.000000    "},
    {"(1PG14.7)", r4(-0.5F), Ties::both, "-0.5000000    "},
    {"(1PG14.7)", r4(0.1F), Ties::both, " 0.1000000    "},
    {"(1PG14.7)", r4(9999999.0F), Ties::both, "  9999999.    "},
    {"(1PG14.7)", r4(1e7F), Ties::both, " 1.0000000E+07"},
    {"(1PG14.7)", r4(0.099999994F), Ties::both, " 9.9999994E-02"},
    {"(1PG14.7)", r4(-0.0015F), Ties::both, "-1.5000000E-03"},
    {"(1PG14.7)", r4(flt_max), Ties::both, " 3.4028235E+38"},
    {"(1PG14.7)", r4(flt_minsub), Ties::both, " 1.4012985E-45"},
    {"(1PG14.7)", r4(flt_inf), Ties::both, "Inf           "},
    {"(1PG14.7)", r4(-flt_inf), Ties::both, "-Inf          "},
    {"(1PG14.7)", r4(flt_nan), Ties::both, "NaN           "},
    {"(1PG14.7)", r4(-flt_nan), Ties::both, "-NaN          "},
    {"(1PG14.7)", 0.0999999996, Ties::both, " 0.1000000    "},
    {"(1PG14.7)", 0.099999996, Ties::both, " 9.9999996E-02"},
    {"(1PG14.7)", 0.99999996, Ties::both, "  1.000000    "},
    {"(1PG14.7)", 9999999.4, Ties::both, "  9999999.    "},
    {"(1PG14.7)", 9999999.6, Ties::both, " 9.9999996E+06"},
    {"(1PG14.7)", 1e100, Ties::both, " 1.0000000+100"},
    {"(1PG14.7)", -1e-100, Ties::both, "-1.0000000-100"},
    {"(1PG14.7)", dbl_max, Ties::both, " 1.7976931+308"},
    {"(1PG14.7)", dbl_minsub, Ties::both, " 4.9406565-324"},
    {"(1PG14.7E3)", 1.0, Ties::both, " 1.000000     "},
    {"(1PG14.7E3)", 1e10, Ties::both, "1.0000000E+010"},
    {"(1PG13.7E3)", 1e10, Ties::both, "*************"},
    {"(1PG10.3E1)", 1e10, Ties::both, "**********"},
    {"(SP,1PG14.7)", r4(1.0F), Ties::both, " +1.000000    "},
    {"(SP,1PG14.7)", r4(0.0F), Ties::both, " +0.000000    "},
    {"(SP,1PG14.7)", r4(flt_inf), Ties::both, "+Inf          "},
    {"(SP,1PG14.7)", r4(flt_nan), Ties::both, "NaN           "},
    {"(1PG10.3)", 1e100, Ties::both, " 1.000+100"},
    {"(1PG9.3)", -1e100, Ties::both, "*********"},
    {"(1PG5.1)", 0.0, Ties::both, "*****"},
    {"(1PG6.1)", 0.0, Ties::both, "0.    "},
    {"(1PG2.1)", -dbl_inf, Ties::both, "**"},
    {"(1PG6.1)", 0.96, Ties::both, "1.    "},
    {"(1PG6.1)", 9.6, Ties::both, "******"},
    {"(1PG7.1)", 9.6, Ties::both, "9.6E+00"},
    {"(1PG11.4)", 9998.5, Ties::even, "  9998.    "},
    {"(1PG11.4)", 9998.5, Ties::away, "  9999.    "},
    {"(1PG11.4)", 9999.5, Ties::both, " 9.9995E+03"},
    {"(1PG11.4)", 0x1p-8, Ties::even, " 3.9062E-03"},
    {"(1PG11.4)", 0x1p-8, Ties::away, " 3.9063E-03"},
};

/// Scale factors out of range and G with d = 0: errors of the descriptor, whatever the value.
inline constexpr RealRow field_error_rows[] = {
    {"(6PE12.4)", 0.0, Ties::both, "!scale_factor_out_of_range"},
    {"(-4PD12.4)", 1.0, Ties::both, "!scale_factor_out_of_range"},
    {"(2PE12.0)", 1.0, Ties::both, "!scale_factor_out_of_range"},
    {"(1PE12.0)", 1.0, Ties::both, "      1.E+00"},
    {"(-1PE12.1)", 1.0, Ties::both, "!scale_factor_out_of_range"},
    {"(6PG12.4)", 1.0, Ties::both, "!scale_factor_out_of_range"},
    {"(G10.0)", 1.0, Ties::both, "!zero_digits_for_real"},
    {"(1PG10.0)", dbl_nan, Ties::both, "!zero_digits_for_real"},
};

/// The fields of the rows whose statements hold several fields or name the modes in
/// groups, field by field: the scale factor and sign control as each field meets them.
inline constexpr RealRow mode_rows[] = {
    {"(1PE12.4)", 1.0, Ties::both, "  1.0000E+00"},
    {"(G15.6)", 0.1, Ties::both, "   0.100000    "},
    {"(1PE11.3)", 1.0, Ties::both, "  1.000E+00"},
    {"(1PE11.3)", 2.0, Ties::both, "  2.000E+00"},
    {"(1PE11.3)", 3.0, Ties::both, "  3.000E+00"},
    {"(-2PF8.3)", 125.0, Ties::both, "   1.250"},
    {"(1PG14.7)", r4(1.0F), Ties::both, "  1.000000    "},
    {"(1PG14.7)", r4(-2.5F), Ties::both, " -2.500000    "},
    {"(1PG14.7)", r4(1e10F), Ties::both, " 1.0000000E+10"},
    {"(1PF6.2)", 1.5, Ties::both, " 15.00"},
    {"(1PF6.2)", 2.5, Ties::both, " 25.00"},
    {"(1PF8.3)", 1.5, Ties::both, "  15.000"},
    {"(1PF8.3)", 2.5, Ties::both, "  25.000"},
    {"(0PF8.3)", 2.5, Ties::both, "   2.500"},
    {"(1PF8.3)", 1.0, Ties::both, "  10.000"},
    {"(2PF7.2)", 1.0, Ties::both, " 100.00"},
    {"(2PF7.2)", 2.0, Ties::both, " 200.00"},
    {"(-2PF8.4)", 12.5, Ties::both, "  0.1250"},
    {"(3PES10.2)", 1.0, Ties::both, "  1.00E+00"},
    {"(3PEN10.2)", 1.0, Ties::both, "  1.00E+00"},
    {"(SP,F6.2)", 1.5, Ties::both, " +1.50"},
    {"(SP,E11.3)", 1.5, Ties::both, " +0.150E+01"},
    {"(SP,ES10.2)", 1.5, Ties::both, " +1.50E+00"},
    {"(SP,EN10.2)", 1.5, Ties::both, " +1.50E+00"},
    {"(SP,D11.3)", 1.5, Ties::both, " +0.150D+01"},
    {"(SP,F6.2)", dbl_nan, Ties::both, "   NaN"},
};

/// Integer and logical fields of the same statements.
inline constexpr IntegerRow mode_integer_rows[] = {
    {"(I5)", 42, "   42"},   {"(SP,I3)", 1, " +1"}, {"(SP,I3)", 2, " +2"}, {"(3PI3)", 7, "  7"},
    {"(3PG4.1)", 7, "   7"}, {"(SS,I3)", 2, "  2"}, {"(SP,I3)", 3, " +3"}, {"(S,I3)", 4, "  4"},
};
// Both modes leave the field as plain L2 would give it. The logical tables are not gathered into a
// list as the real and integer tables are at the end, so code that wants every logical row has to
// name logical_rows, general_logical_rows and this table itself.
inline constexpr LogicalRow mode_logical_rows[] = {
    {"(3PL2)", true, " T"},
    {"(SP,L2)", true, " T"},
};

/// Not-a-number, the infinities and both zeros in every real kind, with and without SP.
inline constexpr RealRow special_value_rows[] = {
    {"(F12.3)", dbl_nan, Ties::both, "         NaN"},
    {"(F12.3)", -dbl_nan, Ties::both, "         NaN"},
    {"(SP,F12.3)", dbl_nan, Ties::both, "         NaN"},
    {"(F12.3)", dbl_inf, Ties::both, "    Infinity"},
    {"(F12.3)", -dbl_inf, Ties::both, "   -Infinity"},
    {"(SP,F12.3)", dbl_inf, Ties::both, "   +Infinity"},
    {"(F12.3)", 0.0, Ties::both, "       0.000"},
    {"(F12.3)", -0.0, Ties::both, "       0.000"},
    {"(SP,F12.3)", -0.0, Ties::both, "      +0.000"},
    {"(E12.3)", -dbl_nan, Ties::both, "         NaN"},
    {"(SP,E12.3)", dbl_nan, Ties::both, "         NaN"},
    {"(E12.3)", -dbl_inf, Ties::both, "   -Infinity"},
    {"(SP,E12.3)", dbl_inf, Ties::both, "   +Infinity"},
    {"(E12.3)", -0.0, Ties::both, "   0.000E+00"},
    {"(SP,E12.3)", -0.0, Ties::both, "  +0.000E+00"},
    {"(2PE12.3)", -0.0, Ties::both, "   00.00E+00"},
    {"(-2PE12.3)", 0.0, Ties::both, "   0.000E+00"},
    {"(D12.3)", dbl_nan, Ties::both, "         NaN"},
    {"(SP,D12.3)", dbl_inf, Ties::both, "   +Infinity"},
    {"(D12.3)", -0.0, Ties::both, "   0.000D+00"},
    {"(SP,D12.3)", 0.0, Ties::both, "  +0.000D+00"},
    {"(ES12.3)", -dbl_nan, Ties::both, "         NaN"},
    {"(SP,ES12.3)", dbl_inf, Ties::both, "   +Infinity"},
    {"(ES12.3)", -dbl_inf, Ties::both, "   -Infinity"},
    {"(ES12.3)", -0.0, Ties::both, "   0.000E+00"},
    {"(SP,ES12.3)", -0.0, Ties::both, "  +0.000E+00"},
    {"(EN12.3)", dbl_nan, Ties::both, "         NaN"},
    {"(SP,EN12.3)", dbl_inf, Ties::both, "   +Infinity"},
    {"(EN12.3)", -0.0, Ties::both, "   0.000E+00"},
    {"(SP,EN12.3)", -0.0, Ties::both, "  +0.000E+00"},
    {"(G12.3)", -dbl_nan, Ties::both, "         NaN"},
    {"(SP,G12.3)", dbl_nan, Ties::both, "         NaN"},
    {"(G12.3)", dbl_inf, Ties::both, " Infinity   "},
    {"(G12.3)", -dbl_inf, Ties::both, " -Infinity  "},
    {"(SP,G12.3)", dbl_inf, Ties::both, " +Infinity  "},
    {"(G12.3)", -0.0, Ties::both, "    0.00    "},
    {"(SP,G12.3)", -0.0, Ties::both, "   +0.00    "},
    {"(2PG12.3)", 0.0, Ties::both, "    0.00    "},
    {"(1PG12.3)", dbl_nan, Ties::both, "NaN         "},
    {"(1PG12.3)", -dbl_nan, Ties::both, "-NaN        "},
    {"(SP,1PG12.3)", -dbl_nan, Ties::both, "-NaN        "},
    {"(1PG12.3)", dbl_inf, Ties::both, "Inf         "},
    {"(1PG12.3)", -dbl_inf, Ties::both, "-Inf        "},
    {"(SP,1PG12.3)", dbl_inf, Ties::both, "+Inf        "},
    {"(1PG12.3)", -0.0, Ties::both, "    0.00    "},
    {"(SP,1PG12.3)", -0.0, Ties::both, "   +0.00    "},
};

/// Every table of real rows above.
inline constexpr std::span<const RealRow> real_tables[] = {
    rounding_rows,      fixed_rows,         exponent_rows,          scientific_rows,
    engineering_rows,   general_plain_rows, general_scale_one_rows, field_error_rows,
    special_value_rows, mode_rows};

/// Every table of integer rows above.
inline constexpr std::span<const IntegerRow> integer_tables[] = {integer_rows, general_integer_rows,
                                                                 mode_integer_rows};

} // namespace recio::oracle::notation
