// Exhaustive and random differential check of the real-number fields against exact digits.
//
// Every binary32 bit pattern goes through F10.5 (halfway values to even) and 1PG14.7
// (halfway values away from zero); a reproducible stream of binary64 values goes through
// G15.6 (to even) and the 24-column free-format field (to even). For each value the
// library's field (recio_core's layout_f, layout_g_scale1, layout_g, layout_real24) is
// compared with a field built here from the exact decimal expansion of the value
// (tests/oracle/exact_decimal.h, big-integer arithmetic) and the layout rules of each
// edit descriptor, written out again independently of the library. The reference
// layouts are checked against the documented field tables before any sweep starts.
//
// usage: exhaustive_check [--sweeps=LIST] [--threads=N] [--first=BITS] [--last=BITS]
//                         [--count=N] [--seed=N] [--max-print=N]
// Exit status: 0 when every field matched, 1 on any mismatch, 2 on a bad option,
// 3 when the reference layouts disagree with the field tables.
#include <algorithm>
#include <atomic>
#include <bit>
#include <cerrno>
#include <chrono>
#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "core/field_layout.h"
// g++ 12 reports a false -Wrestrict inside std::string assignment once the oracle's
// digit conversion is inlined at -O2 (GCC bug 105329); the code is correct.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
#include "oracle/exact_decimal.h"
#pragma GCC diagnostic pop

namespace {

namespace oracle = recio::oracle;
using oracle::Decimal;
using oracle::Tie;

// ---------------------------------------------------------------------------------------
// Reference fields, built from the exact digits only.
// ---------------------------------------------------------------------------------------

std::string stars(int w) { return std::string(static_cast<std::size_t>(w), '*'); }

std::string blanks(int n) { return std::string(static_cast<std::size_t>(std::max(n, 0)), ' '); }

// Blanks and then `text`; asterisks when the text does not fit.
std::string right_justified(const std::string& text, int w) {
  const int n = static_cast<int>(text.size());
  return n > w ? stars(w) : blanks(w - n) + text;
}

// `text` and then blanks; asterisks when the text does not fit.
std::string left_justified(const std::string& text, int w) {
  const int n = static_cast<int>(text.size());
  return n > w ? stars(w) : text + blanks(w - n);
}

// Digit D_i (from 1) of a magnitude 0.D1 D2 ... x 10^exponent: '0' outside the digits held.
char digit_at(const Decimal& v, int i) {
  return i >= 1 && i <= static_cast<int>(v.digits.size())
             ? v.digits[static_cast<std::size_t>(i - 1)]
             : '0';
}

// Digits D_from ... D_to.
std::string digit_run(const Decimal& v, int from, int to) {
  std::string s;
  for (int i = from; i <= to; ++i) s.push_back(digit_at(v, i));
  return s;
}

// "E", a sign and two digits; beyond 99 the sign and three digits without "E".
std::string exponent_part(int e) {
  const int magnitude = e < 0 ? -e : e;
  std::string s;
  if (magnitude <= 99) s.push_back('E');
  s.push_back(e < 0 ? '-' : '+');
  if (magnitude > 99) s.push_back(static_cast<char>('0' + magnitude / 100 % 10));
  s.push_back(static_cast<char>('0' + magnitude / 10 % 10));
  s.push_back(static_cast<char>('0' + magnitude % 10));
  return s;
}

// What the reference met while building the last field on this thread: an exact
// halfway case in one of its roundings, and a fixed-form (not exponent-form) layout.
thread_local bool met_tie = false;
thread_local bool met_fixed = false;

Decimal round_sig(const Decimal& exact, int n, Tie tie) {
  if (oracle::halfway_significant(exact, n)) met_tie = true;
  return oracle::round_significant(exact, n, tie);
}

Decimal round_frac(const Decimal& exact, int d, Tie tie) {
  if (oracle::halfway_fractional(exact, d)) met_tie = true;
  return oracle::round_fractional(exact, d, tie);
}

// Fw.d of x, whose exact expansion is `exact` (unused for NaN and infinities).
std::string ref_f(int w, int d, double x, Tie tie, const Decimal& exact) {
  if (std::isnan(x)) return w < 3 ? stars(w) : right_justified("NaN", w);
  if (std::isinf(x)) {
    const bool minus = x < 0;
    const int s = minus ? 1 : 0;
    std::string text;
    if (w >= 8 + s) {
      text = "Infinity";
    } else if (w >= 3 + s) {
      text = "Inf";
    } else {
      return stars(w);
    }
    return right_justified(minus ? "-" + text : text, w);
  }
  const Decimal r = round_frac(exact, d, tie);
  const bool zero = r.digits.empty();
  const bool negative = !zero && std::signbit(x);
  const int exponent = zero ? 0 : r.exponent;
  const int int_digits = std::max(exponent, 0);
  const int needed = int_digits + 1 + d + (negative ? 1 : 0);
  if (needed > w) return stars(w);
  // Decimal j (place value 10^-j) is digit D(exponent + j); leading zeros come out of
  // digit_at for positions below 1.
  std::string text = digit_run(r, 1, int_digits) + "." + digit_run(r, exponent + 1, exponent + d);
  if (int_digits == 0) {
    // Columns left over by the point and the fraction; a minus sign takes the first.
    const int free_columns = w - (1 + d);
    if ((!negative && free_columns >= 1) || (negative && free_columns >= 2)) text = "0" + text;
  }
  if (negative) text = "-" + text;
  return right_justified(text, w);
}

// Gw.d without scale factor.
std::string ref_g(int w, int d, double x, Tie tie, const Decimal& exact) {
  if (std::isnan(x)) return w - 4 < 3 ? stars(w) : right_justified("NaN", w);
  if (std::isinf(x)) return left_justified(x < 0 ? " -Infinity" : " Infinity", w);
  if (x == 0) return ref_f(w - 4, d - 1, 0.0, tie, Decimal{}) + "    ";
  const bool negative = std::signbit(x);
  // The choice of form is made on the value rounded to P significant digits.
  const int s0 = exact.exponent;
  const int p = std::min(w, std::max(17, d + 2) + s0);
  bool exponent_form = true;
  int k = 0;
  if (p >= 1) {
    const Decimal r = round_sig(exact, p, tie);
    const int s = r.exponent;
    bool nines = true;
    for (int i = 1; i <= d; ++i) nines = nines && digit_at(r, i) == '9';
    if (s < -1 || s >= d + 1) {
      exponent_form = true;
    } else if (nines && digit_at(r, d + 1) >= '5') {
      exponent_form = s >= d;
      k = s + 1;
    } else {
      exponent_form = s == -1;
      k = s;
    }
  }
  if (!exponent_form) {
    met_fixed = true;
    return ref_f(w - 4, d - k, x, tie, exact) + "    ";
  }
  // Exponent form: d significant digits rounded afresh from the exact value.
  const Decimal r = round_sig(exact, d, tie);
  std::string text = "." + digit_run(r, 1, d) + exponent_part(r.exponent);
  const int needed = d + 5 + (negative ? 1 : 0);
  if (needed > w) return stars(w);
  const int free_columns = w - (d + 5);  // a minus sign takes the first of these
  if ((!negative && free_columns >= 1) || (negative && free_columns >= 2)) text = "0" + text;
  if (negative) text = "-" + text;
  return right_justified(text, w);
}

// Set when a 1PG14.7 value meets the one case the layout rules leave open: a carry that
// raises u and moves the value to a form whose rounding no longer carries.
std::atomic<bool> g_scale1_open_case{false};

// Gw.d under scale factor 1.
std::string ref_g_scale1(int w, int d, double x, Tie tie, const Decimal& exact) {
  if (std::isnan(x) || std::isinf(x)) {
    const std::string word = std::isnan(x) ? "NaN" : "Inf";
    return left_justified(std::signbit(x) ? "-" + word : word, w);
  }
  if (x == 0)
    return right_justified("0." + std::string(static_cast<std::size_t>(d - 1), '0'), w - 4) +
           "    ";
  const bool negative = std::signbit(x);
  int u = exact.exponent;  // 10^(u-1) <= |x| < 10^u
  for (;;) {
    const bool fixed = u >= 0 && u <= d;
    const Decimal r = round_sig(exact, fixed ? d : d + 1, tie);
    if (r.exponent > u) {  // carry into a new leading digit: choose again
      u = r.exponent;
      continue;
    }
    if (r.exponent != u) g_scale1_open_case = true;
    if (fixed) {
      met_fixed = true;
      std::string text =
          (u == 0 ? std::string("0") : digit_run(r, 1, u)) + "." + digit_run(r, u + 1, d);
      if (negative) text = "-" + text;
      if (static_cast<int>(text.size()) > w - 4) return stars(w);
      return right_justified(text, w - 4) + "    ";
    }
    std::string text = digit_run(r, 1, 1) + "." + digit_run(r, 2, d + 1) + exponent_part(u - 1);
    if (negative) text = "-" + text;
    return right_justified(text, w);
  }
}

// The 24-column free-format field of an 8-byte real.
std::string ref_real24(double x, const Decimal& exact) {
  if (std::isnan(x)) return " NaN" + blanks(20);
  if (std::isinf(x)) return x < 0 ? " -Infinity" + blanks(14) : " Infinity" + blanks(15);
  if (x == 0) return "  0.000000000000000E+000";
  const bool negative = std::signbit(x);
  const Decimal m = round_sig(exact, 15, Tie::to_even);
  const int k = m.exponent;  // digits before the point; 0 <= k <= 15 means 0.1 <= m < 10^15
  if (k >= 0 && k <= 15) {
    met_fixed = true;
    std::string text =
        (k == 0 ? std::string("0") : digit_run(m, 1, k)) + "." + digit_run(m, k + 1, 15);
    if (negative) text = "-" + text;
    return right_justified(text, 19) + blanks(5);
  }
  const Decimal r = round_sig(exact, 16, Tie::to_even);
  const int e = r.exponent - 1;  // x = d1.d2...d16 x 10^e
  const int magnitude = e < 0 ? -e : e;
  std::string text = digit_run(r, 1, 1) + "." + digit_run(r, 2, 16) + "E" + (e < 0 ? "-" : "+");
  text.push_back(static_cast<char>('0' + magnitude / 100));
  text.push_back(static_cast<char>('0' + magnitude / 10 % 10));
  text.push_back(static_cast<char>('0' + magnitude % 10));
  if (negative) text = "-" + text;
  return right_justified(text, 24);
}

Decimal exact_of(double x) { return std::isfinite(x) ? oracle::exact_decimal(x) : Decimal{}; }

// ---------------------------------------------------------------------------------------
// The four formats under test: the library's field and the reference field.
// ---------------------------------------------------------------------------------------

enum Format : int { f10_5, pg14_7, g15_6, real24, format_count };

constexpr const char* format_name[format_count] = {"f10.5", "1pg14.7", "g15.6", "real24"};
constexpr int format_width[format_count] = {10, 14, 15, 24};

std::string fast_field(Format f, double x) {
  char buf[32];
  switch (f) {
    case f10_5: recio::layout_f(buf, 10, 5, x, recio::TieRule::to_even); break;
    case pg14_7: recio::layout_g_scale1(buf, 14, 7, x, recio::TieRule::away_from_zero); break;
    case g15_6: recio::layout_g(buf, 15, 6, x, recio::TieRule::to_even); break;
    case real24: recio::layout_real24(buf, x); break;
    default: std::abort();
  }
  return std::string(buf, static_cast<std::size_t>(format_width[f]));
}

std::string reference_field(Format f, double x, const Decimal& exact) {
  met_tie = false;
  met_fixed = false;
  switch (f) {
    case f10_5: return ref_f(10, 5, x, Tie::to_even, exact);
    case pg14_7: return ref_g_scale1(14, 7, x, Tie::away_from_zero, exact);
    case g15_6: return ref_g(15, 6, x, Tie::to_even, exact);
    case real24: return ref_real24(x, exact);
    default: std::abort();
  }
}

// ---------------------------------------------------------------------------------------
// Self-check of the reference layouts against the documented field tables.
// ---------------------------------------------------------------------------------------

struct TableRow {
  double x;
  const char* field;
};

float f32_bits(std::uint32_t b) { return std::bit_cast<float>(b); }

const double nan64 = std::numeric_limits<double>::quiet_NaN();
const double inf64 = std::numeric_limits<double>::infinity();

const std::vector<TableRow> g15_6_rows = {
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
    {nan64, "            NaN"},
    {inf64, " Infinity      "},
    {-inf64, " -Infinity     "},
    // Halfway at 6 significant digits, rounded to the even neighbour.
    {0.0009765625, "   0.976562E-03"},
};

const std::vector<TableRow> f10_5_rows = {
    {0.0f, "   0.00000"},
    {-0.0f, "   0.00000"},
    {0.1f, "   0.10000"},
    {1.5f, "   1.50000"},
    {-0.5f, "  -0.50000"},
    {-2.25f, "  -2.25000"},
    {0.00000762939453125f, "   0.00001"},
    {-0.000004f, "   0.00000"},
    {1234.5f, "1234.50000"},
    {9999.99f, "9999.99023"},
    {-999.5f, "-999.50000"},
    {10000.0f, "**********"},
    {-1000.0f, "**********"},
    {static_cast<double>(std::numeric_limits<float>::quiet_NaN()), "       NaN"},
    {static_cast<double>(std::numeric_limits<float>::infinity()), "  Infinity"},
    {-static_cast<double>(std::numeric_limits<float>::infinity()), " -Infinity"},
    // Halfway at 5 decimals, rounded to the even neighbour.
    {0.015625f, "   0.01562"},
};

const std::vector<TableRow> pg14_7_rows = {
    {0.0f, "  0.000000    "},
    {-0.0f, "  0.000000    "},
    {1.0f, "  1.000000    "},
    {-2.5f, " -2.500000    "},
    {0.5f, " 0.5000000    "},
    {-0.5f, "-0.5000000    "},
    {0.1f, " 0.1000000    "},
    {0.25f, " 0.2500000    "},
    {7.0f, "  7.000000    "},
    {100.0f, "  100.0000    "},
    {123.456f, "  123.4560    "},
    {1234.5f, "  1234.500    "},
    {9999999.0f, "  9999999.    "},
    {10000000.0f, " 1.0000000E+07"},
    {12345678.0f, " 1.2345678E+07"},
    {1.0E+10f, " 1.0000000E+10"},
    {0.05f, " 5.0000001E-02"},
    {static_cast<double>(f32_bits(0x3dcccccc)), " 9.9999994E-02"},  // largest below 0.1
    {-0.0015f, "-1.5000000E-03"},
    {1.0E-05f, " 9.9999997E-06"},
    {static_cast<double>(std::numeric_limits<float>::max()), " 3.4028235E+38"},
    {static_cast<double>(std::numeric_limits<float>::denorm_min()), " 1.4012985E-45"},
    {static_cast<double>(std::numeric_limits<float>::infinity()), "Inf           "},
    {-static_cast<double>(std::numeric_limits<float>::infinity()), "-Inf          "},
};

const std::vector<TableRow> real24_rows = {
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
    {nan64, " NaN                    "},
    // The two means of the documented three-line listings.
    {7.0 / 3.0, "   2.33333333333333     "},
    {2.0, "   2.00000000000000     "},
};

const std::vector<TableRow>& rows_of(Format f) {
  switch (f) {
    case f10_5: return f10_5_rows;
    case pg14_7: return pg14_7_rows;
    case g15_6: return g15_6_rows;
    default: return real24_rows;
  }
}

// Returns the number of table rows the reference gets wrong; prints each.
int check_reference_tables() {
  int wrong = 0;
  for (int f = 0; f < format_count; ++f) {
    for (const TableRow& row : rows_of(static_cast<Format>(f))) {
      const std::string got = reference_field(static_cast<Format>(f), row.x, exact_of(row.x));
      if (got != row.field) {
        std::printf("reference self-check %s: x=%.17g field [%s], table [%s]\n", format_name[f],
                    row.x, got.c_str(), row.field);
        ++wrong;
      }
    }
  }
  // Narrow fixed fields: the minus sign claims a single free column before the "0".
  const struct {
    int w, d;
    double x;
    const char* field;
  } narrow[] = {{7, 5, -0.5, "-.50000"}, {7, 5, 0.5, "0.50000"},    {8, 5, -0.5, "-0.50000"},
                {6, 5, -0.5, "******"},  {2, 0, nan64, "**"},       {3, 0, -inf64, "***"},
                {4, 0, -inf64, "-Inf"},  {8, 0, -inf64, "    -Inf"}};
  for (const auto& n : narrow) {
    const std::string got = ref_f(n.w, n.d, n.x, Tie::to_even, exact_of(n.x));
    if (got != n.field) {
      std::printf("reference self-check F%d.%d: x=%.17g field [%s], expected [%s]\n", n.w, n.d, n.x,
                  got.c_str(), n.field);
      ++wrong;
    }
  }
  return wrong;
}

// ---------------------------------------------------------------------------------------
// Sweeps.
// ---------------------------------------------------------------------------------------

struct Options {
  bool run[format_count] = {true, true, true, true};
  unsigned threads = 0;
  std::uint64_t first = 0;
  std::uint64_t last = 0xffffffffu;
  std::uint64_t count = 100000000;
  std::uint64_t seed = 20240611;
  std::uint64_t max_print = 50;
};

struct Tally {
  std::uint64_t checked[format_count] = {};
  std::uint64_t mismatched[format_count] = {};
  std::uint64_t ties[format_count] = {};   // fields with an exact halfway rounding
  std::uint64_t fixed[format_count] = {};  // G and free-format fields in fixed form
  void add(const Tally& o) {
    for (int f = 0; f < format_count; ++f) {
      checked[f] += o.checked[f];
      mismatched[f] += o.mismatched[f];
      ties[f] += o.ties[f];
      fixed[f] += o.fixed[f];
    }
  }
};

std::mutex print_mutex;
std::atomic<std::uint64_t> printed[format_count];
std::uint64_t max_print = 50;

// Prints a mismatch unless this format has printed max_print of them already.
void report_mismatch(Format f, const char* where, const std::string& fast, const std::string& ref) {
  const std::uint64_t n = printed[f].fetch_add(1);
  if (n >= max_print) return;
  const std::lock_guard<std::mutex> lock(print_mutex);
  std::printf("MISMATCH %s %s fast [%s] reference [%s]\n", format_name[f], where, fast.c_str(),
              ref.c_str());
  if (n + 1 == max_print)
    std::printf("(further %s mismatches are counted, not printed)\n", format_name[f]);
  std::fflush(stdout);
}

// Compares the library's field of x with the reference field; true when they agree.
bool check_value(Format f, double x, const Decimal& exact, const char* where, Tally& t) {
  const std::string fast = fast_field(f, x);
  const std::string ref = reference_field(f, x, exact);
  ++t.checked[f];
  if (fast == ref) return true;
  ++t.mismatched[f];
  report_mismatch(f, where, fast, ref);
  return false;
}

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Runs work(chunk index, tally) for chunk indices 0 .. chunks-1 spread over `threads`
// workers, printing progress to stderr; returns the summed tally.
template <class Work>
Tally run_chunks(const char* pass, std::uint64_t chunks, unsigned threads, Work work) {
  std::atomic<std::uint64_t> next{0};
  std::atomic<std::uint64_t> done{0};
  std::vector<Tally> tallies(threads);
  const auto start = std::chrono::steady_clock::now();
  const std::uint64_t step = std::max<std::uint64_t>(chunks / 20, 1);
  std::vector<std::thread> workers;
  for (unsigned w = 0; w < threads; ++w) {
    workers.emplace_back([&, w] {
      for (;;) {
        const std::uint64_t c = next.fetch_add(1);
        if (c >= chunks) break;
        work(c, tallies[w]);
        const std::uint64_t d = done.fetch_add(1) + 1;
        if ((d % step == 0 || d == chunks) && seconds_since(start) >= 5.0) {
          const std::lock_guard<std::mutex> lock(print_mutex);
          std::fprintf(stderr, "%s: %5.1f%% of chunks done, %.1f s\n", pass,
                       100.0 * static_cast<double>(d) / static_cast<double>(chunks),
                       seconds_since(start));
        }
      }
    });
  }
  for (auto& t : workers) t.join();
  Tally total;
  for (const Tally& t : tallies) total.add(t);
  return total;
}

// Every bit pattern from first to last (inclusive) as a 4-byte real, through the
// binary32 formats that are selected.
Tally sweep_binary32(const Options& o) {
  constexpr std::uint64_t chunk = 1u << 16;
  const std::uint64_t total = o.last - o.first + 1;
  const std::uint64_t chunks = (total + chunk - 1) / chunk;
  return run_chunks("binary32", chunks, o.threads, [&](std::uint64_t c, Tally& t) {
    const std::uint64_t lo = o.first + c * chunk;
    const std::uint64_t hi = std::min(lo + chunk - 1, o.last);
    for (std::uint64_t b = lo; b <= hi; ++b) {
      const float v = std::bit_cast<float>(static_cast<std::uint32_t>(b));
      const double x = static_cast<double>(v);  // exact widening
      const Decimal exact = exact_of(x);
      for (Format f : {f10_5, pg14_7}) {
        if (!o.run[f]) continue;
        const bool same = fast_field(f, x) == reference_field(f, x, exact);
        t.ties[f] += met_tie ? 1 : 0;
        t.fixed[f] += met_fixed ? 1 : 0;
        if (same) {
          ++t.checked[f];
          continue;
        }
        char where[64];
        std::snprintf(where, sizeof where, "bits=0x%08" PRIx64 " (%.9g)", b, x);
        check_value(f, x, exact, where, t);
      }
    }
  });
}

// splitmix64: a counter-based generator, so sample i is the same for any thread count.
std::uint64_t splitmix(std::uint64_t& state) {
  std::uint64_t z = (state += 0x9e3779b97f4a7c15u);
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9u;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebu;
  return z ^ (z >> 31);
}

double step_ulps(double x, int n) {
  const double toward = n < 0 ? -inf64 : inf64;
  for (int i = 0; i < std::abs(n); ++i) x = std::nextafter(x, toward);
  return x;
}

// Sample i of the binary64 stream. A quarter each:
//  - any 64-bit pattern (NaNs, infinities, subnormals and all exponents);
//  - a random significand with a binary exponent from -40 to 60, the range where G15.6
//    and the 24-column field choose between fixed and exponent form;
//  - within 3 units in the last place of a decimal halfway point 0.D5 x 10^t, where D has
//    6, 15 or 16 digits (the roundings of G15.6 and of the 24-column field), an eighth of
//    them all nines (the steps to the next power of ten);
//  - an integer of 1 to 53 bits scaled by 2^-j, j < 48: short exact expansions, so exact
//    halfway cases at every digit count.
double sample_double(std::uint64_t seed, std::uint64_t i) {
  std::uint64_t state = seed;
  state ^= splitmix(state) + i * 0xd1342543de82ef95u;
  const std::uint64_t r[6] = {splitmix(state), splitmix(state), splitmix(state),
                              splitmix(state), splitmix(state), splitmix(state)};
  const double sign = (r[5] >> 63) != 0 ? -1.0 : 1.0;
  switch (r[0] % 4) {
    case 0: return std::bit_cast<double>(r[1]);
    case 1: {
      const std::uint64_t biased = 1023 - 40 + r[2] % 101;
      return std::bit_cast<double>((r[5] & (std::uint64_t{1} << 63)) | (biased << 52) |
                                   (r[1] & ((std::uint64_t{1} << 52) - 1)));
    }
    case 2: {
      static constexpr int lengths[3] = {6, 15, 16};
      const int n = lengths[r[1] % 3];
      std::string digits;
      if (r[2] % 8 == 0) {
        digits.assign(static_cast<std::size_t>(n), '9');
      } else {
        digits.push_back(static_cast<char>('1' + r[2] % 9));
        for (int k = 1; k < n; ++k) digits.push_back(static_cast<char>('0' + splitmix(state) % 10));
      }
      const int t =
          r[4] % 4 == 0 ? static_cast<int>(r[3] % 641) - 330 : static_cast<int>(r[3] % 27) - 8;
      const std::string text = "0." + digits + "5e" + std::to_string(t);
      const double mid = std::strtod(text.c_str(), nullptr);
      return sign * step_ulps(mid, static_cast<int>(r[5] % 7) - 3);
    }
    default: {
      const int bits = 1 + static_cast<int>(r[1] % 53);
      const std::uint64_t n = (r[2] >> (64 - bits)) | (std::uint64_t{1} << (bits - 1));
      return sign * std::ldexp(static_cast<double>(n), -static_cast<int>(r[3] % 48));
    }
  }
}

// count samples of the binary64 stream through the binary64 formats that are selected.
Tally sweep_binary64(const Options& o) {
  constexpr std::uint64_t chunk = 1u << 14;
  const std::uint64_t chunks = (o.count + chunk - 1) / chunk;
  return run_chunks("binary64", chunks, o.threads, [&](std::uint64_t c, Tally& t) {
    const std::uint64_t lo = c * chunk;
    const std::uint64_t hi = std::min(lo + chunk, o.count);
    for (std::uint64_t i = lo; i < hi; ++i) {
      const double x = sample_double(o.seed, i);
      const Decimal exact = exact_of(x);
      for (Format f : {g15_6, real24}) {
        if (!o.run[f]) continue;
        const bool same = fast_field(f, x) == reference_field(f, x, exact);
        t.ties[f] += met_tie ? 1 : 0;
        t.fixed[f] += met_fixed ? 1 : 0;
        if (same) {
          ++t.checked[f];
          continue;
        }
        char where[96];
        std::snprintf(where, sizeof where, "sample=%" PRIu64 " bits=0x%016" PRIx64 " (%.17g)", i,
                      std::bit_cast<std::uint64_t>(x), x);
        check_value(f, x, exact, where, t);
      }
    }
  });
}

// The table rows through the library's fields (the reference has matched them already).
Tally check_fast_tables(const Options& o) {
  Tally t;
  for (int f = 0; f < format_count; ++f) {
    if (!o.run[f]) continue;
    for (const TableRow& row : rows_of(static_cast<Format>(f))) {
      char where[64];
      std::snprintf(where, sizeof where, "table value %.17g", row.x);
      check_value(static_cast<Format>(f), row.x, exact_of(row.x), where, t);
    }
  }
  return t;
}

[[noreturn]] void usage(const char* problem) {
  std::fprintf(
      stderr,
      "exhaustive_check: %s\n"
      "usage: exhaustive_check [--sweeps=LIST] [--threads=N] [--first=BITS] [--last=BITS]\n"
      "                        [--count=N] [--seed=N] [--max-print=N]\n"
      "  --sweeps=LIST   comma-separated formats: f10.5, 1pg14.7 (all binary32 bit\n"
      "                  patterns), g15.6, real24 (binary64 samples); default all four\n"
      "  --threads=N     worker threads (default: all cores)\n"
      "  --first, --last binary32 bit patterns to sweep, inclusive, decimal or 0x hex\n"
      "                  (default 0x00000000 to 0xffffffff)\n"
      "  --count=N       binary64 samples (default 100000000)\n"
      "  --seed=N        seed of the binary64 samples (default 20240611)\n"
      "  --max-print=N   mismatches printed per format (default 50; all are counted)\n",
      problem);
  std::exit(2);
}

std::uint64_t number_option(const std::string& value, const char* name) {
  char* end = nullptr;
  errno = 0;
  const unsigned long long v = std::strtoull(value.c_str(), &end, 0);
  if (value.empty() || *end != '\0' || errno != 0 || value[0] == '-') {
    usage((std::string("bad number for ") + name + ": " + value).c_str());
  }
  return v;
}

Options parse_options(int argc, char** argv) {
  Options o;
  for (int a = 1; a < argc; ++a) {
    const std::string arg = argv[a];
    const std::size_t eq = arg.find('=');
    const std::string key = arg.substr(0, eq);
    const std::string value = eq == std::string::npos ? "" : arg.substr(eq + 1);
    if (key == "--sweeps") {
      std::fill(std::begin(o.run), std::end(o.run), false);
      std::size_t pos = 0;
      while (pos <= value.size()) {
        const std::size_t comma = std::min(value.find(',', pos), value.size());
        const std::string name = value.substr(pos, comma - pos);
        bool known = false;
        for (int f = 0; f < format_count; ++f) {
          if (name == format_name[f]) o.run[f] = known = true;
        }
        if (!known) usage(("unknown sweep: " + name).c_str());
        pos = comma + 1;
      }
    } else if (key == "--threads") {
      o.threads = static_cast<unsigned>(number_option(value, "--threads"));
      if (o.threads == 0) usage("--threads must be at least 1");
    } else if (key == "--first") {
      o.first = number_option(value, "--first");
    } else if (key == "--last") {
      o.last = number_option(value, "--last");
    } else if (key == "--count") {
      o.count = number_option(value, "--count");
    } else if (key == "--seed") {
      o.seed = number_option(value, "--seed");
    } else if (key == "--max-print") {
      o.max_print = number_option(value, "--max-print");
    } else {
      usage(("unknown option: " + arg).c_str());
    }
  }
  if (o.last > 0xffffffffu || o.first > o.last) usage("need 0 <= --first <= --last <= 0xffffffff");
  if (o.threads == 0) o.threads = std::max(1u, std::thread::hardware_concurrency());
  return o;
}

}  // namespace

int main(int argc, char** argv) {
  const Options o = parse_options(argc, argv);
  max_print = o.max_print;
  const bool binary32 = o.run[f10_5] || o.run[pg14_7];
  const bool binary64 = o.run[g15_6] || o.run[real24];
  std::printf("exhaustive_check: %u threads\n", o.threads);
  if (binary32) {
    std::printf("binary32: bit patterns 0x%08" PRIx64 " to 0x%08" PRIx64 " (%" PRIu64 ")\n",
                o.first, o.last, o.last - o.first + 1);
  }
  if (binary64) std::printf("binary64: %" PRIu64 " samples, seed %" PRIu64 "\n", o.count, o.seed);

  const int wrong_rows = check_reference_tables();
  if (wrong_rows != 0) {
    std::printf("reference self-check FAILED: %d table rows differ\n", wrong_rows);
    return 3;
  }
  std::printf("reference self-check: every table row matches\n");
  std::fflush(stdout);

  Tally total = check_fast_tables(o);
  std::fflush(stdout);
  const Tally tables = total;
  double wall32 = 0;
  double wall64 = 0;
  if (binary32) {
    const auto start = std::chrono::steady_clock::now();
    total.add(sweep_binary32(o));
    wall32 = seconds_since(start);
  }
  if (binary64) {
    const auto start = std::chrono::steady_clock::now();
    total.add(sweep_binary64(o));
    wall64 = seconds_since(start);
  }

  std::printf("\n%-8s %14s %12s %12s %12s %10s\n", "format", "values", "mismatches", "exact ties",
              "fixed form", "wall (s)");
  std::uint64_t mismatches = 0;
  for (int f = 0; f < format_count; ++f) {
    if (!o.run[f]) continue;
    const bool is32 = f == f10_5 || f == pg14_7;
    std::printf("%-8s %14" PRIu64 " %12" PRIu64 " %12" PRIu64 " %12s %10.1f\n", format_name[f],
                total.checked[f] - tables.checked[f], total.mismatched[f] - tables.mismatched[f],
                total.ties[f], f == f10_5 ? "-" : std::to_string(total.fixed[f]).c_str(),
                is32 ? wall32 : wall64);
    mismatches += total.mismatched[f];
  }
  std::uint64_t table_fields = 0;
  std::uint64_t table_mismatches = 0;
  for (int f = 0; f < format_count; ++f) {
    table_fields += tables.checked[f];
    table_mismatches += tables.mismatched[f];
  }
  std::printf("table rows through the library: %" PRIu64 " fields, %" PRIu64 " mismatches\n",
              table_fields, table_mismatches);
  std::printf(
      "(f10.5 and 1pg14.7 share one pass over the bit patterns, g15.6 and real24 one\n"
      " pass over the samples; the wall time is that of the pass)\n");
  if (g_scale1_open_case) {
    std::printf("1pg14.7: a carry moved a value to a form whose rounding did not carry\n");
    return 3;
  }
  std::printf("%s\n", mismatches == 0 ? "PASS: no mismatch" : "FAIL: mismatches found");
  return mismatches == 0 ? 0 : 1;
}
