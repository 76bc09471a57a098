// The documented field tables: values and the fields F10.5, G15.6, 1PG14.7 and the 24-column field make of them.
//
// The same rows check the reference layouts (reference_layouts.h) before a sweep and
// the library's layouts in the tests. The fields are those the tools write: F10.5,
// G15.6 and the 24-column field with halfway values to even, 1PG14.7 with halfway
// values away from zero. F10.5 and 1PG14.7 are written for 4-byte reals, so their
// values are floats, widened exactly.
#pragma once

#include <bit>
#include <cstdint>
#include <limits>

namespace recio::oracle {

struct FieldRow {
  double value;
  const char* field;
};

/// F10.5 of 4-byte reals.
inline constexpr FieldRow f10_5_table[] = {
    {0.0F, "   0.00000"},
    {-0.0F, "   0.00000"},
    {0.1F, "   0.10000"},
    {1.5F, "   1.50000"},
    {-0.5F, "  -0.50000"},
    {-2.25F, "  -2.25000"},
    {0.00000762939453125F, "   0.00001"}, // 2^-17
    {-0.000004F, "   0.00000"},
    {1234.5F, "1234.50000"},
    {9999.99F, "9999.99023"},
    {-999.5F, "-999.50000"},
    {10000.0F, "**********"},
    {-1000.0F, "**********"},
    {std::numeric_limits<float>::quiet_NaN(), "       NaN"},
    {std::numeric_limits<float>::infinity(), "  Infinity"},
    {-std::numeric_limits<float>::infinity(), " -Infinity"},
};

/// G15.6 of 8-byte reals.
inline constexpr FieldRow g15_6_table[] = {
    {0.0, "    0.00000    "},
    {-0.0, "    0.00000    "},
    {0.1, "   0.100000    "},
    {0.5, "   0.500000    "},
    {1.0, "    1.00000    "},
    {-2.5, "   -2.50000    "},
    {10.0, "    10.0000    "},
    {123.456, "    123.456    "},
    {123456.0, "    123456.    "},
    {999999.4, "    999999.    "},
    {999999.5, "   0.100000E+07"},
    {1234567.0, "   0.123457E+07"},
    {-1234567.0, "  -0.123457E+07"},
    {0.9999996, "    1.00000    "},
    {9.9999996, "    10.0000    "},
    {0.09999996, "   0.100000    "},
    {0.05, "   0.500000E-01"},
    {0.000123456789, "   0.123457E-03"},
    {1.5E-05, "   0.150000E-04"},
    {1.0E+100, "   0.100000+101"},
    {-1.0E-300, "  -0.100000-299"},
    {std::numeric_limits<double>::max(), "   0.179769+309"},
    {std::numeric_limits<double>::denorm_min(), "   0.494066-323"},
    {std::numeric_limits<double>::quiet_NaN(), "            NaN"},
    {std::numeric_limits<double>::infinity(), " Infinity      "},
    {-std::numeric_limits<double>::infinity(), " -Infinity     "},
};

/// 1PG14.7 (G14.7 under scale factor 1) of 4-byte reals.
inline constexpr FieldRow g14_7_scale1_table[] = {
    {0.0F, "  0.000000    "},
    {-0.0F, "  0.000000    "},
    {1.0F, "  1.000000    "},
    {-2.5F, " -2.500000    "},
    {0.5F, " 0.5000000    "},
    {-0.5F, "-0.5000000    "},
    {0.1F, " 0.1000000    "},
    {0.25F, " 0.2500000    "},
    {7.0F, "  7.000000    "},
    {100.0F, "  100.0000    "},
    {123.456F, "  123.4560    "},
    {1234.5F, "  1234.500    "},
    {9999999.0F, "  9999999.    "},
    {10000000.0F, " 1.0000000E+07"},
    {12345678.0F, " 1.2345678E+07"},
    {1.0E+10F, " 1.0000000E+10"},
    {0.05F, " 5.0000001E-02"},
    {std::bit_cast<float>(std::uint32_t{0x3dcccccc}), " 9.9999994E-02"}, // largest below 0.1
    {-0.0015F, "-1.5000000E-03"},
    {1.0E-05F, " 9.9999997E-06"},
    {std::numeric_limits<float>::max(), " 3.4028235E+38"},
    {std::numeric_limits<float>::denorm_min(), " 1.4012985E-45"},
    {std::numeric_limits<float>::infinity(), "Inf           "},
    {-std::numeric_limits<float>::infinity(), "-Inf          "},
};

/// The 24-column free-format field of 8-byte reals.
inline constexpr FieldRow real24_table[] = {
    {1.5, "   1.50000000000000     "},
    {2.3333333333333335, "   2.33333333333333     "},
    {-45.67, "  -45.6700000000000     "},
    {0.1, "  0.100000000000000     "},
    {999999999999999.4, "   999999999999999.     "},
    {999999999999999.5, "  9.999999999999995E+014"},
    {0.05, "  5.000000000000000E-002"},
    {-0.001234, " -1.234000000000000E-003"},
    {1.0E-300, "  1.000000000000000E-300"},
    {0.0, "  0.000000000000000E+000"},
    {std::numeric_limits<double>::quiet_NaN(), " NaN                    "},
};

} // namespace recio::oracle
