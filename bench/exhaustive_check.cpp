// Exhaustive and random differential check of the real-number fields and the number reader.
//
// Every binary32 bit pattern goes through F10.5 (halfway values to even) and 1PG14.7
// (halfway values away from zero); a reproducible stream of binary64 values goes through
// G15.6 (to even) and the 24-column free-format field (to even). For each value the
// library's field (recio_core's layout_f, layout_g_scale1, layout_g, layout_real24) is
// compared with the reference field of tests/oracle/reference_layouts.h, built from the
// exact decimal expansion of the value (tests/oracle/exact_decimal.h, big-integer
// arithmetic) and the layout rules of each edit descriptor, written out independently
// of the library. The reference layouts are checked against the documented field tables
// (tests/oracle/field_tables.h) before any sweep starts. The scanner sweep
// (exhaustive_scan.cpp) writes every binary32 bit pattern as decimal tokens and reads them
// back through every stage of the number reader.
//
// The further descriptors of the format notation go through layout_real: ES14.7 and
// E15.7 with every binary32 pattern (halfway values away from zero, in the same pass),
// and D24.16, EN12.3 and E12.4E3 with a stream of binary64 samples of their own, each
// under both tie rules. Their reference layouts are held to every documented example
// (tests/oracle/notation_tables.h) first, and those rows go through the library too.
//
// usage: exhaustive_check [--sweeps=LIST] [--threads=N] [--first=BITS] [--last=BITS]
//                         [--count=N] [--notation-count=N] [--seed=N] [--max-print=N]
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
#include <initializer_list>
#include <limits>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "core/field_layout.h"
#include "core/float_fields.h"
#include "exhaustive_scan.h"
#include "oracle/exact_decimal.h"
#include "oracle/field_tables.h"
#include "oracle/notation_tables.h"
#include "oracle/reference_layouts.h"
#include "oracle/reference_notation.h"

namespace {

namespace oracle = recio::oracle;
using oracle::Decimal;
using oracle::Tie;

using oracle::exact_of;
using oracle::FieldNotes;
using oracle::FieldRow;

// ---------------------------------------------------------------------------------------
// The formats under test: the library's field and the reference field.
// ---------------------------------------------------------------------------------------

enum Format : int {
  f10_5,
  pg14_7,
  g15_6,
  real24,
  es14_7, // the notation's further descriptors from here on
  e15_7,
  d24_16,
  en12_3,
  e12_4e3,
  format_count
};

constexpr const char* format_name[format_count] = {"f10.5", "1pg14.7", "g15.6",  "real24", "es14.7",
                                                   "e15.7", "d24.16",  "en12.3", "e12.4e3"};
constexpr int format_width[format_count] = {10, 14, 15, 24, 14, 15, 24, 12, 12};

std::string notation_fast_field(Format f, double x);
std::string notation_reference_field(Format f, double x, const Decimal& exact, FieldNotes& notes);

std::string fast_field(Format f, double x) {
  char buf[32];
  switch (f) {
  case f10_5: recio::layout_f(buf, 10, 5, x, recio::TieRule::to_even); break;
  case pg14_7: recio::layout_g_scale1(buf, 14, 7, x, recio::TieRule::away_from_zero); break;
  case g15_6: recio::layout_g(buf, 15, 6, x, recio::TieRule::to_even); break;
  case real24: recio::layout_real24(buf, x); break;
  default: return notation_fast_field(f, x);
  }
  return std::string(buf, static_cast<std::size_t>(format_width[f]));
}

// The reference field of x; `notes` tells what building it met.
std::string reference_field(Format f, double x, const Decimal& exact, FieldNotes& notes) {
  notes = {};
  std::string field;
  switch (f) {
  case f10_5: field = oracle::field_f(10, 5, x, exact, Tie::to_even, &notes); break;
  case pg14_7: field = oracle::field_g_scale1(14, 7, x, exact, Tie::away_from_zero, &notes); break;
  case g15_6: field = oracle::field_g(15, 6, x, exact, Tie::to_even, &notes); break;
  case real24: field = oracle::field_real24(x, exact, &notes); break;
  default: field = notation_reference_field(f, x, exact, notes); break;
  }
  return field;
}

// ---------------------------------------------------------------------------------------
// The notation's further descriptors through layout_real and the reference of every
// descriptor: the binary32 ones with halfway values away from zero, the binary64 ones
// under both tie rules, their two fields side by side (to even, then away from zero).
// ---------------------------------------------------------------------------------------

constexpr Format first_notation = es14_7;

bool notation_binary32(Format f) { return f == es14_7 || f == e15_7; }

constexpr const char* notation_format[format_count - first_notation] = {
    "(ES14.7)", "(E15.7)", "(D24.16)", "(EN12.3)", "(E12.4E3)"};

// The descriptors, read once.
const std::vector<oracle::FieldSpec> notation_specs = [] {
  std::vector<oracle::FieldSpec> specs;
  for (const char* text : notation_format) specs.push_back(oracle::parse_field_spec(text));
  return specs;
}();

recio::RealField real_field_of(const oracle::FieldSpec& s) {
  const auto form = s.kind == "F"    ? recio::RealForm::f
                    : s.kind == "E"  ? recio::RealForm::e
                    : s.kind == "D"  ? recio::RealForm::d
                    : s.kind == "ES" ? recio::RealForm::es
                    : s.kind == "EN" ? recio::RealForm::en
                                     : recio::RealForm::g;
  return {form, s.w,       s.d,
          s.e,  s.modes.k, s.modes.plus ? recio::SignControl::plus : recio::SignControl::no_plus};
}

std::string library_real(const oracle::FieldSpec& field_spec, double x, recio::TieRule tie) {
  const recio::RealField field = real_field_of(field_spec);
  std::string out(static_cast<std::size_t>(field.w), '?');
  const recio::FieldError error = recio::layout_real(out.data(), field, x, tie);
  if (error == recio::FieldError::scale_factor_out_of_range) return "!scale_factor_out_of_range";
  if (error == recio::FieldError::zero_digits_for_real) return "!zero_digits_for_real";
  return out;
}

std::string notation_fast_field(Format f, double x) {
  const oracle::FieldSpec& field_spec =
      notation_specs[static_cast<std::size_t>(f - first_notation)];
  if (notation_binary32(f)) return library_real(field_spec, x, recio::TieRule::away_from_zero);
  return library_real(field_spec, x, recio::TieRule::to_even) + " | " +
         library_real(field_spec, x, recio::TieRule::away_from_zero);
}

std::string notation_reference_field(Format f, double x, const Decimal& exact, FieldNotes& notes) {
  const oracle::FieldSpec& field_spec =
      notation_specs[static_cast<std::size_t>(f - first_notation)];
  if (notation_binary32(f))
    return oracle::reference_real(field_spec, x, exact, Tie::away_from_zero, &notes);
  return oracle::reference_real(field_spec, x, exact, Tie::to_even, &notes) + " | " +
         oracle::reference_real(field_spec, x, exact, Tie::away_from_zero, &notes);
}

// Every documented example of the notation through the reference layouts (`library` false) or
// through the library (true); prints each row that differs and returns how many did,
// with the number of fields looked at added to `fields`.
int check_notation_rows(bool library, std::uint64_t& fields) {
  namespace notation = oracle::notation;
  int wrong = 0;
  const auto report = [&](const char* format, const std::string& item, const char* ties,
                          const std::string& got, const std::string& expected) {
    ++fields;
    if (got == expected) return;
    ++wrong;
    std::printf("%s %s %s (ties %s): field [%s], documented [%s]\n",
                library ? "MISMATCH documented example" : "reference self-check documented example",
                format, item.c_str(), ties, got.c_str(), expected.c_str());
  };
  for (const auto& rows : notation::real_tables) {
    for (const notation::RealRow& row : rows) {
      const oracle::FieldSpec field_spec = oracle::parse_field_spec(row.format);
      const Decimal exact = exact_of(row.value);
      char item[32];
      std::snprintf(item, sizeof item, "%.17g", row.value);
      for (Tie tie : {Tie::to_even, Tie::away_from_zero}) {
        if ((row.ties == notation::Ties::even && tie != Tie::to_even) ||
            (row.ties == notation::Ties::away && tie != Tie::away_from_zero))
          continue;
        const std::string got =
            library ? library_real(field_spec, row.value,
                                   tie == Tie::to_even ? recio::TieRule::to_even
                                                       : recio::TieRule::away_from_zero)
                    : oracle::reference_real(field_spec, row.value, exact, tie);
        report(row.format, item, tie == Tie::to_even ? "even" : "away", got,
               notation::expand_field(row.field));
      }
    }
  }
  for (const auto& rows : notation::integer_tables) {
    for (const notation::IntegerRow& row : rows) {
      const oracle::FieldSpec field_spec = oracle::parse_field_spec(row.format);
      std::string got = oracle::reference_integer(field_spec, row.value);
      if (library) {
        got.assign(static_cast<std::size_t>(field_spec.w), '?');
        recio::layout_integer(
            got.data(), field_spec.w, field_spec.kind == "I" ? field_spec.d : -1,
            field_spec.modes.plus ? recio::SignControl::plus : recio::SignControl::no_plus,
            row.value);
      }
      report(row.format, std::to_string(row.value), "-", got, row.field);
    }
  }
  return wrong;
}

// ---------------------------------------------------------------------------------------
// Self-check of the reference layouts against the documented field tables.
// ---------------------------------------------------------------------------------------

const double nan64 = std::numeric_limits<double>::quiet_NaN();
const double inf64 = std::numeric_limits<double>::infinity();

// A documented table and the rows this check adds to it.
std::vector<FieldRow> rows(std::span<const FieldRow> table, std::initializer_list<FieldRow> more) {
  std::vector<FieldRow> all(table.begin(), table.end());
  all.insert(all.end(), more.begin(), more.end());
  return all;
}

const std::vector<FieldRow> g15_6_rows =
    rows(oracle::g15_6_table, {
                                  // Halfway at 6 significant digits, rounded to the even neighbour.
                                  {0.0009765625, "   0.976562E-03"},
                              });

const std::vector<FieldRow> f10_5_rows =
    rows(oracle::f10_5_table, {
                                  // Halfway at 5 decimals, rounded to the even neighbour.
                                  {0.015625f, "   0.01562"},
                              });

const std::vector<FieldRow> pg14_7_rows = rows(oracle::g14_7_scale1_table, {});

const std::vector<FieldRow> real24_rows =
    rows(oracle::real24_table, {
                                   // The two means of the documented three-line listings.
                                   {7.0 / 3.0, "   2.33333333333333     "},
                                   {2.0, "   2.00000000000000     "},
                               });

const std::vector<FieldRow> no_rows;

const std::vector<FieldRow>& rows_of(Format f) {
  switch (f) {
  case f10_5: return f10_5_rows;
  case pg14_7: return pg14_7_rows;
  case g15_6: return g15_6_rows;
  case real24: return real24_rows;
  default: return no_rows; // the notation's rows are checked by check_notation_rows
  }
}

// Returns the number of table rows the reference gets wrong; prints each.
int check_reference_tables() {
  int wrong = 0;
  for (int f = 0; f < format_count; ++f) {
    for (const FieldRow& row : rows_of(static_cast<Format>(f))) {
      FieldNotes notes;
      const std::string got =
          reference_field(static_cast<Format>(f), row.value, exact_of(row.value), notes);
      if (got != row.field) {
        std::printf("reference self-check %s: x=%.17g field [%s], table [%s]\n", format_name[f],
                    row.value, got.c_str(), row.field);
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
    const std::string got = oracle::field_f(n.w, n.d, n.x, exact_of(n.x), Tie::to_even);
    if (got != n.field) {
      std::printf("reference self-check F%d.%d: x=%.17g field [%s], expected [%s]\n", n.w, n.d, n.x,
                  got.c_str(), n.field);
      ++wrong;
    }
  }
  std::uint64_t example_fields = 0;
  return wrong + check_notation_rows(false, example_fields);
}

// ---------------------------------------------------------------------------------------
// Sweeps.
// ---------------------------------------------------------------------------------------

struct Options {
  bool run[format_count] = {true, true, true, true, true, true, true, true, true};
  bool scan = true; // the scanner sweep over the binary32 bit patterns
  unsigned threads = 0;
  std::uint64_t first = 0;
  std::uint64_t last = 0xffffffffu;
  std::uint64_t count = 100000000;
  std::uint64_t notation_count = 5000000; // samples of the notation's binary64 stream
  std::uint64_t seed = 20240611;
  std::uint64_t max_print = 50;
};

struct Tally {
  std::uint64_t checked[format_count] = {};
  std::uint64_t mismatched[format_count] = {};
  std::uint64_t ties[format_count] = {};  // fields with an exact halfway rounding
  std::uint64_t fixed[format_count] = {}; // G and free-format fields in fixed form
  std::uint64_t record_fields = 0;        // 1PG14.7 fields checked in whole records
  void add(const Tally& o) {
    record_fields += o.record_fields;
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

// Compares the library's field of x with the reference field and counts it in t; a
// mismatch is reported at the place where() names (made only then), as against the
// reference. Returns what the reference met; `reference`, when given, receives the
// reference field.
template <class Where> FieldNotes check_value(Format f, double x, const Decimal& exact, Tally& t,
                                              Where where, std::string* reference = nullptr) {
  FieldNotes notes;
  const std::string fast = fast_field(f, x);
  const std::string ref = reference_field(f, x, exact, notes);
  ++t.checked[f];
  if (fast != ref) {
    ++t.mismatched[f];
    report_mismatch(f, where().c_str(), fast, ref);
  }
  if (reference != nullptr) *reference = ref;
  return notes;
}

// check_value for one value of a sweep, its exact ties and fixed forms counted too.
template <class Where> void sweep_value(Format f, double x, const Decimal& exact, Tally& t,
                                        Where where, std::string* reference = nullptr) {
  const FieldNotes notes = check_value(f, x, exact, t, where, reference);
  t.ties[f] += notes.tie ? 1 : 0;
  t.fixed[f] += notes.fixed ? 1 : 0;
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

// The 1PG14.7 fields of the records the array tool writes: consecutive 4-byte reals
// go into records of seven ("(7(1X,1PG14.7))" through layout_g14_7_records, CR LF after
// each), the last record of a chunk shorter, and every field of a record is compared
// with the reference field of its value, the blank before it and the line end too.
class RecordCheck {
public:
  static constexpr int per_record = 7;

  void add(std::uint32_t bits, const std::string& reference, Tally& t) {
    bits_[n_] = bits;
    reference_[n_] = reference;
    if (++n_ == per_record) finish(t);
  }
  void finish(Tally& t) {
    if (n_ == 0) return;
    float value[per_record];
    for (int j = 0; j < n_; ++j) value[j] = std::bit_cast<float>(bits_[j]);
    char record[per_record * recio::g14_7_slot + 2 + 16];
    const char* end = recio::layout_g14_7_records(
        record, std::span<const float>(value, static_cast<std::size_t>(n_)), per_record, "\r\n",
        recio::TieRule::away_from_zero);
    const auto length = static_cast<std::size_t>(n_) * recio::g14_7_slot;
    const bool line_end_right =
        end == record + length + 2 && record[length] == '\r' && record[length + 1] == '\n';
    for (int j = 0; j < n_; ++j) {
      const char* slot = record + static_cast<std::size_t>(j) * recio::g14_7_slot;
      const std::string field(slot + 1, 14);
      ++t.record_fields;
      if (slot[0] != ' ' || field != reference_[j] || !line_end_right) {
        ++t.mismatched[pg14_7];
        char where[96];
        std::snprintf(where, sizeof where, "record field %d of %d, bits=0x%08" PRIx32 "%s", j + 1,
                      n_, bits_[j], line_end_right ? "" : " (line end wrong)");
        report_mismatch(pg14_7, where, std::string(slot, 15), " " + reference_[j]);
      }
    }
    n_ = 0;
  }

private:
  std::uint32_t bits_[per_record] = {};
  std::string reference_[per_record];
  int n_ = 0;
};

// Every bit pattern from first to last (inclusive) as a 4-byte real, through the
// binary32 formats that are selected.
Tally sweep_binary32(const Options& o) {
  constexpr std::uint64_t chunk = 1u << 16;
  const std::uint64_t total = o.last - o.first + 1;
  const std::uint64_t chunks = (total + chunk - 1) / chunk;
  return run_chunks("binary32", chunks, o.threads, [&](std::uint64_t c, Tally& t) {
    const std::uint64_t lo = o.first + c * chunk;
    const std::uint64_t hi = std::min(lo + chunk - 1, o.last);
    RecordCheck records;
    std::string reference;
    for (std::uint64_t b = lo; b <= hi; ++b) {
      const float v = std::bit_cast<float>(static_cast<std::uint32_t>(b));
      const double x = static_cast<double>(v); // exact widening
      const Decimal exact = exact_of(x);
      for (Format f : {f10_5, pg14_7, es14_7, e15_7}) {
        if (!o.run[f]) continue;
        sweep_value(
            f, x, exact, t,
            [&] {
              char where[64];
              std::snprintf(where, sizeof where, "bits=0x%08" PRIx64 " (%.9g)", b, x);
              return std::string(where);
            },
            f == pg14_7 ? &reference : nullptr);
        if (f == pg14_7) records.add(static_cast<std::uint32_t>(b), reference, t);
      }
    }
    records.finish(t);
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

// Within 3 units in the last place of the decimal halfway point 0.D5 x 10^t, D of n
// digits (all nines for an eighth of them: the steps to the next power of ten), t from
// -330 to 310 for a quarter of them, else from -8 to 18; r holds a sample's random words.
double near_halfway(int n, std::uint64_t& state, const std::uint64_t (&r)[6]) {
  const double sign = (r[5] >> 63) != 0 ? -1.0 : 1.0;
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
    return near_halfway(lengths[r[1] % 3], state, r);
  }
  default: {
    const int bits = 1 + static_cast<int>(r[1] % 53);
    const std::uint64_t n = (r[2] >> (64 - bits)) | (std::uint64_t{1} << (bits - 1));
    return sign * std::ldexp(static_cast<double>(n), -static_cast<int>(r[3] % 48));
  }
  }
}

// Sample i of the notation's binary64 stream: half of them sample i of the stream above,
// the other half within 3 units in the last place of a decimal halfway point whose D has
// 4, 5, 6 or 16 digits (the roundings of E12.4E3, EN12.3 and D24.16).
double sample_notation_double(std::uint64_t seed, std::uint64_t i) {
  std::uint64_t state = seed ^ 0x4e4f544154494f4eu;
  state ^= splitmix(state) + i * 0xd1342543de82ef95u;
  const std::uint64_t r[6] = {splitmix(state), splitmix(state), splitmix(state),
                              splitmix(state), splitmix(state), splitmix(state)};
  if (r[0] % 2 == 0) return sample_double(seed, i);
  static constexpr int lengths[4] = {4, 5, 6, 16};
  return near_halfway(lengths[r[1] % 4], state, r);
}

// count samples of a binary64 stream through the formats of `formats` that are selected.
Tally sweep_stream(const char* pass, std::uint64_t count,
                   double (*sample)(std::uint64_t, std::uint64_t),
                   std::initializer_list<Format> formats, const Options& o) {
  constexpr std::uint64_t chunk = 1u << 14;
  const std::uint64_t chunks = (count + chunk - 1) / chunk;
  return run_chunks(pass, chunks, o.threads, [&](std::uint64_t c, Tally& t) {
    const std::uint64_t lo = c * chunk;
    const std::uint64_t hi = std::min(lo + chunk, count);
    for (std::uint64_t i = lo; i < hi; ++i) {
      const double x = sample(o.seed, i);
      const Decimal exact = exact_of(x);
      for (Format f : formats) {
        if (!o.run[f]) continue;
        sweep_value(f, x, exact, t, [&] {
          char where[96];
          std::snprintf(where, sizeof where, "sample=%" PRIu64 " bits=0x%016" PRIx64 " (%.17g)", i,
                        std::bit_cast<std::uint64_t>(x), x);
          return std::string(where);
        });
      }
    }
  });
}

// The table rows through the library's fields (the reference has matched them already).
Tally check_fast_tables(const Options& o) {
  Tally t;
  for (int f = 0; f < format_count; ++f) {
    if (!o.run[f]) continue;
    for (const FieldRow& row : rows_of(static_cast<Format>(f))) {
      check_value(static_cast<Format>(f), row.value, exact_of(row.value), t, [&] {
        char where[64];
        std::snprintf(where, sizeof where, "table value %.17g", row.value);
        return std::string(where);
      });
    }
  }
  return t;
}

[[noreturn]] void usage(const char* problem) {
  std::fprintf(
      stderr,
      "exhaustive_check: %s\n"
      "usage: exhaustive_check [--sweeps=LIST] [--threads=N] [--first=BITS] [--last=BITS]\n"
      "                        [--count=N] [--notation-count=N] [--seed=N] [--max-print=N]\n"
      "  --sweeps=LIST   comma-separated: f10.5, 1pg14.7, es14.7, e15.7, scan (all binary32\n"
      "                  bit patterns), g15.6, real24 (binary64 samples), d24.16, en12.3,\n"
      "                  e12.4e3 (the notation's binary64 samples); default all ten\n"
      "  --threads=N     worker threads (default: all cores)\n"
      "  --first, --last binary32 bit patterns to sweep, inclusive, decimal or 0x hex\n"
      "                  (default 0x00000000 to 0xffffffff)\n"
      "  --count=N       binary64 samples (default 100000000)\n"
      "  --notation-count=N  samples of the notation's binary64 stream (default 5000000)\n"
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
      o.scan = false;
      std::size_t pos = 0;
      while (pos <= value.size()) {
        const std::size_t comma = std::min(value.find(',', pos), value.size());
        const std::string name = value.substr(pos, comma - pos);
        bool known = name == "scan";
        if (known) o.scan = true;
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
    } else if (key == "--notation-count") {
      o.notation_count = number_option(value, "--notation-count");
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

} // namespace

int main(int argc, char** argv) {
  const Options o = parse_options(argc, argv);
  max_print = o.max_print;
  const bool binary32 = o.run[f10_5] || o.run[pg14_7] || o.run[es14_7] || o.run[e15_7];
  const bool patterns = binary32 || o.scan;
  const bool binary64 = o.run[g15_6] || o.run[real24];
  const bool notation64 = o.run[d24_16] || o.run[en12_3] || o.run[e12_4e3];
  std::printf("exhaustive_check: %u threads\n", o.threads);
  if (patterns) {
    std::printf("binary32: bit patterns 0x%08" PRIx64 " to 0x%08" PRIx64 " (%" PRIu64 ")\n",
                o.first, o.last, o.last - o.first + 1);
  }
  if (binary64) std::printf("binary64: %" PRIu64 " samples, seed %" PRIu64 "\n", o.count, o.seed);
  if (notation64) {
    std::printf("notation binary64: %" PRIu64 " samples, seed %" PRIu64 "\n", o.notation_count,
                o.seed);
  }

  const int wrong_rows = check_reference_tables();
  if (wrong_rows != 0) {
    std::printf("reference self-check FAILED: %d table rows differ\n", wrong_rows);
    return 3;
  }
  std::printf("reference self-check: every table row matches\n");
  std::fflush(stdout);

  Tally total = check_fast_tables(o);
  std::uint64_t example_fields = 0;
  const int example_mismatches = check_notation_rows(true, example_fields);
  std::fflush(stdout);
  const Tally tables = total;
  double wall[3] = {0, 0, 0}; // the binary32 pass, the binary64 pass, the notation's binary64 pass
  const auto timed = [&](int pass, auto sweep) {
    const auto start = std::chrono::steady_clock::now();
    total.add(sweep());
    wall[pass] = seconds_since(start);
  };
  if (binary32) timed(0, [&] { return sweep_binary32(o); });
  if (binary64) {
    timed(1, [&] { return sweep_stream("binary64", o.count, sample_double, {g15_6, real24}, o); });
  }
  if (notation64) {
    timed(2, [&] {
      return sweep_stream("notation binary64", o.notation_count, sample_notation_double,
                          {d24_16, en12_3, e12_4e3}, o);
    });
  }

  std::printf("\n%-8s %14s %12s %12s %12s %10s\n", "format", "values", "mismatches", "exact ties",
              "fixed form", "wall (s)");
  std::uint64_t mismatches = static_cast<std::uint64_t>(example_mismatches);
  for (int f = 0; f < format_count; ++f) {
    if (!o.run[f]) continue;
    const bool is32 = f == f10_5 || f == pg14_7 || notation_binary32(static_cast<Format>(f));
    const bool has_fixed_form = f == pg14_7 || f == g15_6 || f == real24;
    std::printf("%-8s %14" PRIu64 " %12" PRIu64 " %12" PRIu64 " %12s %10.1f\n", format_name[f],
                total.checked[f] - tables.checked[f], total.mismatched[f] - tables.mismatched[f],
                total.ties[f], has_fixed_form ? std::to_string(total.fixed[f]).c_str() : "-",
                wall[is32                 ? 0
                     : f < first_notation ? 1
                                          : 2]);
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
  std::printf("documented notation examples through the library: %" PRIu64
              " fields, %d mismatches\n",
              example_fields, example_mismatches);
  if (o.run[pg14_7])
    std::printf("1pg14.7 in records of seven: %" PRIu64 " fields (mismatches counted above)\n",
                total.record_fields);
  std::printf(
      "(the binary32 formats share one pass over the bit patterns, g15.6 and real24 one\n"
      " pass over the samples, d24.16, en12.3 and e12.4e3 one over theirs, each of them\n"
      " under both tie rules; the wall time is that of the pass)\n");
  if (o.scan) {
    const auto start = std::chrono::steady_clock::now();
    const exhaustive::ScanCounts c =
        exhaustive::sweep_scan(o.first, o.last, o.threads, o.max_print);
    const double scan_wall = seconds_since(start);
    std::printf("\nscan: %" PRIu64 " bit patterns, %" PRIu64 " tokens, %" PRIu64
                " readings, %" PRIu64 " mismatches, %" PRIu64 " exact ties, %.1f s\n",
                c.patterns, c.tokens, c.reads, c.mismatches, c.ties, scan_wall);
    std::printf("scan: the rows' values decided by the run %" PRIu64 ", the window %" PRIu64
                ", the plain reader %" PRIu64 ", the grammar %" PRIu64 "; %" PRIu64
                " tokens also read by the grammar alone\n",
                c.by_stage[0], c.by_stage[1], c.by_stage[2], c.by_stage[3], c.grammar_alone);
    mismatches += c.mismatches;
  }
  std::printf("%s\n", mismatches == 0 ? "PASS: no mismatch" : "FAIL: mismatches found");
  return mismatches == 0 ? 0 : 1;
}
