// Malformed inputs for every input file of every tool: empty, cut short, garbage, huge, numbers at
// the limits.
#include "fault/fault_support.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace fault;

// ---------------------------------------------------------------------------
// Shared pieces

// Bytes from a fixed generator, never one of `excluded`.
std::string garbage(std::size_t n, const std::string& excluded = {}, std::uint64_t seed = 1) {
  std::string g;
  g.reserve(n);
  std::uint64_t x = seed;
  while (g.size() < n) {
    x = x * 6364136223846793005u + 1442695040888963407u;
    const char c = static_cast<char>(x >> 56);
    if (excluded.find(c) == std::string::npos) g += c;
  }
  return g;
}

// Every byte value but LF, in order: one record.
std::string all_bytes_but_lf() {
  std::string s;
  for (int c = 0; c < 256; ++c)
    if (c != '\n') s += static_cast<char>(c);
  return s;
}

// A record of 100 MiB: short words separated by blanks, no line end. It lives in a
// file written once and is copied into each run's directory without passing through
// the test's memory: a child's peak resident size counts the pages it shared with the
// test when it was forked, and must measure the tool alone.
constexpr std::size_t hundred_mib = std::size_t{100} << 20;

const fs::path& hundred_megabyte_record() {
  static const TempDir keep;
  static const fs::path file = [] {
    const fs::path f = keep / "record";
    std::ofstream out(f, std::ios::binary);
    std::string chunk;
    while (chunk.size() < (1u << 20)) chunk += "abcdefghi ";
    chunk.resize(1u << 20);
    for (std::size_t n = 0; n < hundred_mib; n += chunk.size())
      out.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
    return f;
  }();
  return file;
}

// `prefix` and then the 100 MiB record, as the file `name` of `dir`.
void write_big(const TempDir& dir, const std::string& name, const std::string& prefix = {}) {
  std::ofstream out(dir / name, std::ios::binary);
  out << prefix;
  std::ifstream in(hundred_megabyte_record(), std::ios::binary);
  out << in.rdbuf();
}

std::string first_bytes_of_big(std::size_t n) {
  std::ifstream in(hundred_megabyte_record(), std::ios::binary);
  std::string s(n, '\0');
  in.read(s.data(), static_cast<std::streamsize>(n));
  return s;
}

// Whether `file` holds the 100 MiB record followed by `suffix`, compared piece by piece.
bool holds_big(const fs::path& file, const std::string& suffix) {
  if (fs::file_size(file) != hundred_mib + suffix.size()) return false;
  std::ifstream a(file, std::ios::binary);
  std::ifstream b(hundred_megabyte_record(), std::ios::binary);
  std::string x(1u << 20, '\0');
  std::string y(1u << 20, '\0');
  for (std::size_t n = 0; n < hundred_mib; n += x.size()) {
    a.read(x.data(), static_cast<std::streamsize>(x.size()));
    b.read(y.data(), static_cast<std::streamsize>(y.size()));
    if (x != y) return false;
  }
  std::string tail(suffix.size(), '\0');
  a.read(tail.data(), static_cast<std::streamsize>(tail.size()));
  return tail == suffix;
}

// Words and blanks, 1 MiB in all.
std::string megabyte_of_words() {
  std::string s;
  while (s.size() < (1u << 20)) s += "word ";
  return s;
}

// Peak resident size allowed for a run over a file of `bytes`: `copies` copies of it
// (the records the layer holds whole) and 64 MiB for the program itself.
long rss_bound_kb(std::size_t bytes, int copies) {
  return static_cast<long>((static_cast<std::size_t>(copies) * bytes + (64u << 20)) / 1024);
}

// A run whose peak resident size is measured. The address sanitizer keeps freed memory
// aside to catch late uses; that quarantine would count against the tool.
Measured run_measured(const std::string& tool, const TempDir& dir, const std::string& input = {}) {
  ChildSetup s;
  s.asan_options = "quarantine_size_mb=0";
  return run_piped(tool, dir, input, s);
}

const std::string internal_file = "Internal List-Directed Read";

void check(const Result& r, int status, const std::string& message, const std::string& out,
           bool console_set = false) {
  if (message.empty()) {
    EXPECT_EQ(r.status, status);
    // A run that ends with status 1 after one of the header-stripping tool's own two
    // messages says on standard error which record and value it could not read.
    if (console_set && status == 1) {
      EXPECT_TRUE(r.err.rfind("quellbarn: in.dat ", 0) == 0 && lines_of(r.err).size() == 1)
          << r.err;
    } else {
      EXPECT_EQ(r.err, "");
    }
  } else if (console_set) {
    expect_diagnostic(r, status, message);
  } else {
    expect_severe(r, status, message);
  }
  EXPECT_EQ(r.out, out);
}

// ---------------------------------------------------------------------------
// Ombrel: both listings

// The listings are those of the small complete run (front_listing, right_listing);
// the means a report can hold:
const std::string mean_2_33 = "   2.33333333333333     ";
const std::string mean_2 = "   2.00000000000000     ";
const std::string mean_1 = "   1.00000000000000     ";

std::string report(const std::string& front, const std::string& right) {
  return front + "\r\n" + right + "\r\n";
}

// The echo of a front listing and of the first `lines` data lines of a right one.
std::string echo(const std::string& front, const std::string& right = {}, std::size_t lines = 0) {
  std::string out = echo_of_lines(front);
  const std::vector<std::string> r = lines_of(right);
  for (std::size_t i = 1; i <= lines && i < r.size(); ++i) out += echo_of(r[i]);
  return out;
}

struct OmbrelCase {
  std::string what;
  std::string front;
  std::string right;
  int status;
  std::string failing; ///< the file the message names: a listing, "internal", or none
  std::string text;    ///< the message text before ", unit"
  std::string out;
  std::optional<std::string> report; ///< the report's bytes; none when there is none
};

void run_ombrel_case(const OmbrelCase& c) {
  SCOPED_TRACE(c.what);
  TempDir dir;
  dir.write("flowfrontface.dat", c.front);
  dir.write("flowrightface.dat", c.right);
  const Measured r = run_piped("ombrel", dir);
  std::string message;
  if (c.failing == "internal")
    message = severe(c.status, c.text, -5, internal_file);
  else if (!c.failing.empty())
    message = severe(c.status, c.text, 111, abs_path(dir, c.failing));
  check(r, c.status, message, c.out);
  Files want{{"flowfrontface.dat", c.front}, {"flowrightface.dat", c.right}};
  if (c.report) want["Ombrel_Report.out"] = *c.report;
  expect_files(snapshot(dir), want);
}

TEST(OmbrelMalformed, FrontListing) {
  const std::string eof = "end-of-file during read";
  const std::string syntax = "list-directed I/O syntax error";
  const std::string cut_value = listing(ombrel_front_header, {"1.0", "2.0", "4.0E+00"});
  const std::string garbage_value =
      listing(ombrel_front_header, {"1.0", "\x01\xFE\x80garbage", "4.0"});
  const std::string nul_value =
      listing(ombrel_front_header, {"1.0", std::string("1.0\0\0", 5), "4.0"});
  const std::string high_value = listing(ombrel_front_header, {"1.0", "1.5\xC2\xB0", "4.0"});
  const std::string with_nuls =
      std::string(ombrel_front_header).replace(30, 4, std::string(4, '\0'));
  const std::string long_line =
      listing(ombrel_front_header, {"1.0 " + megabyte_of_words(), "2.0", "4.0"});
  const std::string token_2049 =
      std::string(2049, 'H') + "\n" + front_listing.substr(front_listing.find('\n') + 1);
  const std::string token_2050 =
      std::string(2050, 'H') + "\n" + front_listing.substr(front_listing.find('\n') + 1);
  const std::string data_2050 = listing(ombrel_front_header, {"1.0"}) + std::string(2050, 'x') +
                                "\n" + listing_line(3, "4.0") + "\n";

  const OmbrelCase cases[] = {
      {"empty", "", right_listing, 24, "flowfrontface.dat", eof, "", std::nullopt},
      // A header without its line end is a record: no output time, means not-a-number.
      {"cut inside the header", front_listing.substr(0, 12), right_listing, 0, "", "",
       echo_of(front_listing.substr(0, 12)), report(nan_field, nan_field)},
      {"cut inside a line before its value field",
       front_listing.substr(0, front_listing.find('\n') + 31), right_listing, 24, "internal", eof,
       echo(front_listing.substr(0, front_listing.find('\n') + 31)), std::nullopt},
      {"cut right after the exponent sign of the last value",
       cut_value.substr(0, cut_value.size() - 3), right_listing, 59, "internal", syntax,
       echo(cut_value.substr(0, cut_value.size() - 3)), std::nullopt},
      {"last line without its line end", front_listing.substr(0, front_listing.size() - 1),
       right_listing, 0, "", "", echo(front_listing, right_listing, 3), report(mean_2_33, mean_2)},
      // Bytes outside the value field pass to the echo unchanged, whatever they are.
      {"every byte value in the header",
       all_bytes_but_lf() + "\n" + front_listing.substr(front_listing.find('\n') + 1),
       right_listing, 0, "", "",
       echo(all_bytes_but_lf() + "\n" + front_listing.substr(front_listing.find('\n') + 1),
            right_listing, 3),
       report(mean_2_33, mean_2)},
      {"NUL bytes in the header", with_nuls + front_listing.substr(front_listing.find('\n')),
       right_listing, 0, "", "",
       echo(with_nuls + front_listing.substr(front_listing.find('\n')), right_listing, 3),
       report(mean_2_33, mean_2)},
      {"binary garbage in a value field", garbage_value, right_listing, 59, "internal", syntax,
       echo(garbage_value.substr(0, garbage_value.find("garbage") + 8)), std::nullopt},
      {"NUL bytes after a value", nul_value, right_listing, 59, "internal", syntax,
       echo(nul_value.substr(0, nul_value.find('\0') + 3)), std::nullopt},
      {"bytes above 0x7F after a value", high_value, right_listing, 59, "internal", syntax,
       echo(high_value.substr(0, high_value.find("\xB0") + 2)), std::nullopt},
      {"a line of 1 MiB", long_line, right_listing, 0, "", "", echo(long_line, right_listing, 3),
       report(mean_2_33, mean_2)},
      {"a header of one 2049-character value", token_2049, right_listing, 0, "", "",
       echo(token_2049, right_listing, 3), report(mean_2_33, mean_2)},
      // A counting read that fails with 59 is a failure of the run, not the end of the
      // count: nothing is echoed and no report is written.
      {"a header of one 2050-character value", token_2050, right_listing, 59, "flowfrontface.dat",
       syntax, "", std::nullopt},
      {"a 2050-character value on the second data line", data_2050, right_listing, 59,
       "flowfrontface.dat", syntax, "", std::nullopt},
  };
  for (const OmbrelCase& c : cases) run_ombrel_case(c);
}

TEST(OmbrelMalformed, FrontValuesAtAndBeyondTheLimitsOfEightByteReals) {
  auto front = [](const std::vector<std::string>& values) {
    return listing(ombrel_front_header, values);
  };
  const OmbrelCase cases[] = {
      {"near the largest finite value", front({"1.79769313486231E308"}), right_listing, 0, "", "",
       echo(front({"1.79769313486231E308"}), right_listing, 1),
       report("  1.797693134862310E+308", mean_2)},
      {"the smallest subnormal", front({"4.9406564584125E-324"}), right_listing, 0, "", "",
       echo(front({"4.9406564584125E-324"}), right_listing, 1),
       report("  4.940656458412465E-324", mean_2)},
      {"below half the smallest subnormal", front({"2.4703282292062E-324"}), right_listing, 0, "",
       "", echo(front({"2.4703282292062E-324"}), right_listing, 1),
       report("  0.000000000000000E+000", mean_2)},
      // The sum of two values near the largest overflows to infinity; no message.
      {"a sum beyond the largest", front({"1.79769313486231E308", "1.79769313486231E308"}),
       right_listing, 0, "", "",
       echo(front({"1.79769313486231E308", "1.79769313486231E308"}), right_listing, 2),
       report(" Infinity" + std::string(15, ' '), mean_2)},
      {"a value beyond the largest", front({"1.0", "1.79769313486232E308", "4.0"}), right_listing,
       64, "internal", "input conversion error", echo(front({"1.0", "1.79769313486232E308"})),
       std::nullopt},
  };
  for (const OmbrelCase& c : cases) run_ombrel_case(c);
}

TEST(OmbrelMalformed, RightListing) {
  const std::string eof = "end-of-file during read";
  const std::string two_lines = listing(ombrel_right_header, {"2.0", "2.0"});
  const std::string cut_line =
      right_listing.substr(0, right_listing.rfind('\n', right_listing.size() - 2) + 41);
  const std::string header_2049 =
      std::string(2049, 'H') + "\n" + right_listing.substr(right_listing.find('\n') + 1);
  const std::string header_2050 =
      std::string(2050, 'H') + "\n" + right_listing.substr(right_listing.find('\n') + 1);
  const std::string garbage_header =
      all_bytes_but_lf() + "\n" + right_listing.substr(right_listing.find('\n') + 1);
  const std::string long_header =
      megabyte_of_words() + "\n" + right_listing.substr(right_listing.find('\n') + 1);
  const std::string all_front = echo_of_lines(front_listing);
  const OmbrelCase cases[] = {
      {"empty", front_listing, "", 24, "flowrightface.dat", eof, all_front, std::nullopt},
      {"the header alone", front_listing, right_listing.substr(0, right_listing.find('\n') + 1), 24,
       "flowrightface.dat", eof, all_front, std::nullopt},
      {"one line short", front_listing, two_lines, 24, "flowrightface.dat", eof,
       echo(front_listing, two_lines, 2), std::nullopt},
      {"last line cut before its value field", front_listing, cut_line, 24, "internal", eof,
       echo(front_listing, cut_line, 3), std::nullopt},
      {"every byte value in the header", front_listing, garbage_header, 0, "", "",
       echo(front_listing, garbage_header, 3), report(mean_2_33, mean_2)},
      {"a header of 1 MiB", front_listing, long_header, 0, "", "",
       echo(front_listing, long_header, 3), report(mean_2_33, mean_2)},
      {"a header of one 2049-character value", front_listing, header_2049, 0, "", "",
       echo(front_listing, header_2049, 3), report(mean_2_33, mean_2)},
      {"a header of one 2050-character value", front_listing, header_2050, 59, "flowrightface.dat",
       "list-directed I/O syntax error", all_front, std::nullopt},
  };
  for (const OmbrelCase& c : cases) run_ombrel_case(c);
}

// One record of 100 MB in either listing: read whole, in memory bounded by the record.
TEST(OmbrelMalformed, HundredMegabyteRecord) {
  {
    SCOPED_TRACE("front listing of one record: a header and no output time");
    TempDir dir;
    write_big(dir, "flowfrontface.dat");
    dir.write("flowrightface.dat", right_listing);
    const Measured r = run_measured("ombrel", dir);
    check(r, 0, "", echo_of(first_bytes_of_big(400)));
    EXPECT_EQ(dir.read("Ombrel_Report.out"), report(nan_field, nan_field));
    EXPECT_LE(r.max_rss_kb, rss_bound_kb(hundred_mib, 2));
  }
  {
    SCOPED_TRACE("right listing of one record: a header and no line");
    TempDir dir;
    dir.write("flowfrontface.dat", front_listing);
    write_big(dir, "flowrightface.dat");
    const Measured r = run_measured("ombrel", dir);
    check(r, 24, severe(24, "end-of-file during read", 111, abs_path(dir, "flowrightface.dat")),
          echo_of_lines(front_listing));
    EXPECT_FALSE(dir.exists("Ombrel_Report.out"));
    EXPECT_LE(r.max_rss_kb, rss_bound_kb(hundred_mib, 2));
  }
}

// ---------------------------------------------------------------------------
// Pellarin: the replacement values and the array file of the small complete run
// (pellarin_records, hcond2)

// The output of the standard array with the fields of V1, V2 (row 42) and V3 (row 43).
std::string patched_output(const std::string& v1, const std::string& v2, const std::string& v3) {
  std::string out = pellarin_output(pellarin_records, array_records);
  const std::string g_12_5 = "    12.5000    ";
  const std::string row42 = g_12_5 + g_12_5 + g_12_5 + g_12_5 + "    3.00000    " + g_12_5 + g_12_5;
  const std::string row43 = g_12_5 + g_12_5 + g_12_5 + g_12_5 + "    7.00000    " + g_12_5 + g_12_5;
  out.replace(out.find(row42), row42.size(), g_12_5 + g_12_5 + g_12_5 + g_12_5 + v1 + v2 + g_12_5);
  out.replace(out.find(row43), row43.size(),
              g_12_5 + g_12_5 + g_12_5 + g_12_5 + v3 + g_12_5 + g_12_5);
  return out;
}

struct PellarinCase {
  std::string what;
  std::string tvalues;
  std::string hcond2;
  int status;
  int unit;         ///< the unit the message names
  std::string text; ///< the message text before ", unit"
  std::string output;
};

void run_pellarin_case(const PellarinCase& c) {
  SCOPED_TRACE(c.what);
  TempDir dir;
  dir.write("TValues.dat", c.tvalues);
  dir.write("hcond2.ref", c.hcond2);
  const Measured r = run_piped("pellarin", dir);
  const std::string file = c.unit == 1 ? "TValues.dat" : "hcond2.ref";
  check(r, c.status, c.status == 0 ? "" : severe(c.status, c.text, c.unit, abs_path(dir, file)),
        "");
  expect_files(snapshot(dir),
               {{"TValues.dat", c.tvalues}, {"hcond2.ref", c.hcond2}, {"hcond3.ref", c.output}});
}

TEST(PellarinMalformed, ReplacementValues) {
  const std::string eof = "end-of-file during read";
  const std::string syntax = "list-directed I/O syntax error";
  const std::string complete = pellarin_output(pellarin_records, array_records);
  const PellarinCase cases[] = {
      {"empty", "", hcond2, 24, 1, eof, ""},
      {"two values", "3\n12.5\n", hcond2, 24, 1, eof, ""},
      // An exponent letter without digits means exponent 0; a sign without digits is
      // malformed.
      {"cut after the exponent letter", "3\n12.5\n7E", hcond2, 0, 1, "", complete},
      {"cut after the exponent sign", "3\n12.5\n7E+", hcond2, 59, 1, syntax, ""},
      {"binary garbage", garbage(64, "\n\r\t ,/'\"()*TtFfIiNn0123456789+-.", 7) + "\n12.5\n7\n",
       hcond2, 59, 1, syntax, ""},
      {"a NUL byte after a value", std::string("3\0\n12.5\n7\n", 10), hcond2, 59, 1, syntax, ""},
      {"a byte above 0x7F after a value", "3\n12.5\xB0\n7\n", hcond2, 59, 1, syntax, ""},
      {"a value followed by 1 MiB of words", "3 " + megabyte_of_words() + "\n12.5\n7\n", hcond2, 0,
       1, "", complete},
      // Numbers have no length limit: only text values stop at 2049 characters.
      {"values of 2049 and 2050 characters",
       "3." + std::string(2047, '0') + "\n12.5" + std::string(2046, '0') + "\n7\n", hcond2, 0, 1,
       "", complete},
      {"the largest, the smallest normal and the smallest subnormal value",
       "1.7976931348623157E+308\n2.2250738585072014E-308\n4.9406564584124654E-324\n", hcond2, 0, 1,
       "", patched_output("   0.179769+309", "   0.222507-307", "   0.494066-323")},
      {"below half the smallest subnormal", "-1E-400\n12.5\n7\n", hcond2, 0, 1, "",
       patched_output("    0.00000    ", "    12.5000    ", "    7.00000    ")},
      {"beyond the largest value", "3\n1.7976931348623159E+308\n7\n", hcond2, 64, 1,
       "input conversion error", ""},
  };
  for (const PellarinCase& c : cases) run_pellarin_case(c);
}

TEST(PellarinMalformed, ArrayFile) {
  const std::string eof = "end-of-file during read";
  const std::string syntax = "list-directed I/O syntax error";

  // Rows 1 and 2 of garbage records of every length from 0 to 59 bytes (no LF, no CR
  // at the end): copied unchanged, blank-padded.
  std::vector<std::string> noisy = pellarin_records;
  for (std::size_t i = 0; i < 60; ++i) noisy[i] = garbage(i, "\n", i + 1) + (i > 0 ? "x" : "");
  // Record 2000 cut in the middle: a last line without LF is still a record.
  const std::string cut_2000 =
      join_lines({pellarin_records.begin(), pellarin_records.begin() + 1999}, "\n") +
      pellarin_records[1999].substr(0, 50);
  std::vector<std::string> cut_recs(pellarin_records.begin(), pellarin_records.begin() + 1999);
  cut_recs.push_back(pellarin_records[1999].substr(0, 50));
  auto with_row42 = [](const std::string& rec) {
    std::vector<std::string> r = pellarin_records;
    r[row42_second - 1] = rec;
    return join_lines(r, "\n");
  };
  std::vector<std::string> long_first = pellarin_records;
  long_first[0] = megabyte_of_words();
  const std::string first_1231 = pellarin_output(pellarin_records, row42_second - 1);

  const PellarinCase cases[] = {
      {"empty", pellarin_tvalues, "", 24, 2, eof, ""},
      {"ends before the first patched record", pellarin_tvalues,
       join_lines({pellarin_records.begin(), pellarin_records.begin() + 1231}, "\n"), 24, 2, eof,
       first_1231},
      {"ends inside the first patched record", pellarin_tvalues,
       join_lines({pellarin_records.begin(), pellarin_records.begin() + 1231}, "\n") +
           "12.5 12.5 12",
       24, 2, eof, first_1231},
      {"ends inside record 2000", pellarin_tvalues, cut_2000, 24, 2, eof,
       pellarin_output(cut_recs, 2000)},
      {"ends with the last record's line end missing", pellarin_tvalues,
       hcond2.substr(0, hcond2.size() - 1), 0, 2, "",
       pellarin_output(pellarin_records, array_records)},
      {"garbage in copied records", pellarin_tvalues, join_lines(noisy, "\n"), 0, 2, "",
       pellarin_output(noisy, array_records)},
      {"binary garbage in a patched record", pellarin_tvalues, with_row42("\x01\xFE garbage"), 59,
       2, syntax, first_1231},
      {"a NUL byte in a patched record", pellarin_tvalues,
       with_row42(std::string("12.5\0 12.5 12.5 12.5 12.5 12.5 12.5", 35)), 59, 2, syntax,
       first_1231},
      {"a byte above 0x7F in a patched record", pellarin_tvalues,
       with_row42("12.5 12.5\xFF 12.5 12.5 12.5 12.5 12.5"), 59, 2, syntax, first_1231},
      {"a copied record of 1 MiB is copied whole", pellarin_tvalues, join_lines(long_first, "\n"),
       0, 2, "", pellarin_output(long_first, array_records)},
      {"a 2050-character number in a patched record", pellarin_tvalues,
       with_row42("12.5" + std::string(2046, '0') + " 12.5 12.5 12.5 12.5 12.5 12.5"), 0, 2, "",
       pellarin_output(pellarin_records, array_records)},
      {"beyond the largest value in a patched record", pellarin_tvalues,
       with_row42("12.5 12.5 1.7976931348623159E+308 12.5 12.5 12.5 12.5"), 64, 2,
       "input conversion error", first_1231},
  };
  for (const PellarinCase& c : cases) run_pellarin_case(c);

  {
    SCOPED_TRACE("the limits of eight-byte reals in a patched record");
    TempDir dir;
    dir.write("TValues.dat", pellarin_tvalues);
    dir.write("hcond2.ref",
              with_row42("1.7976931348623157E+308 4.9406564584124654E-324 -2.2250738585072014E-308 "
                         "-0 1E-400 12.5 12.5"));
    const Measured r = run_piped("pellarin", dir);
    check(r, 0, "", "");
    // Values 5 and 6 are replaced by 3 and 12.5; -0 is written without its sign.
    const std::string row42 =
        "   0.179769+309   0.494066-323  -0.222507-307    0.00000    "
        "    3.00000        12.5000        12.5000    \r\n";
    const std::string out = dir.read("hcond3.ref");
    const std::string complete = pellarin_output(pellarin_records, array_records);
    const std::size_t at =
        complete.find("    12.5000        12.5000        12.5000        12.5000        3.00000");
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(out, complete.substr(0, at) + row42 + complete.substr(at + row42.size()));
  }
}

// A file of one 100 MB record: the record is read whole and copied whole.
TEST(PellarinMalformed, HundredMegabyteRecord) {
  {
    SCOPED_TRACE("replacement values");
    TempDir dir;
    write_big(dir, "TValues.dat", "3 ");
    dir.write("hcond2.ref", hcond2);
    const Measured r = run_measured("pellarin", dir);
    check(r, 24, severe(24, "end-of-file during read", 1, abs_path(dir, "TValues.dat")), "");
    EXPECT_EQ(dir.read("hcond3.ref"), "");
    EXPECT_LE(r.max_rss_kb, rss_bound_kb(hundred_mib, 2));
  }
  {
    SCOPED_TRACE("array file");
    TempDir dir;
    dir.write("TValues.dat", pellarin_tvalues);
    write_big(dir, "hcond2.ref");
    const Measured r = run_measured("pellarin", dir);
    check(r, 24, severe(24, "end-of-file during read", 2, abs_path(dir, "hcond2.ref")), "");
    EXPECT_TRUE(holds_big(dir / "hcond3.ref", "\r\n"));
    // The record passes through the input buffer, the line, the output record and the
    // unit's held-back output.
    EXPECT_LE(r.max_rss_kb, rss_bound_kb(hundred_mib, 5));
  }
}

// ---------------------------------------------------------------------------
// Kestrovan: the head file

std::string with_cells(std::string record, float a, float b, float c) {
  record.replace(34364, 4, le_float(a));
  record.replace(34368, 4, le_float(b));
  record.replace(35200, 4, le_float(c));
  return record;
}

std::string subscript_message(std::int32_t layer) {
  return "recio: severe (408): zamt: (" + std::string(layer < 1 ? "3" : "2") +
         "): Subscript #3 of the array HD1 has value " + std::to_string(layer) +
         (layer < 1 ? " which is less than the lower bound of 1"
                    : " which is greater than the upper bound of 1");
}

TEST(KestrovanMalformed, HeadFile) {
  const std::string first = head_record(1, 342, 1370.0f, 685.0f, 2740.0f);
  const std::string chosen = head_record(2, 343, 0.0f, 0.0f, 0.0f);
  const std::string later = head_record(1, 344, 5.0f, 6.0f, 7.0f);
  const std::string eof = "end-of-file during read";
  struct Case {
    std::string what;
    std::string heads;
    int status;
    std::string message; ///< "24" for end of file on unit 2, a whole line otherwise
    std::string output;
  };
  const std::string garbage_file = garbage(2 * head_record_bytes, {}, 11);
  std::int32_t garbage_layer = 0;
  std::memcpy(&garbage_layer, garbage_file.data() + 40, 4);
  const float big = std::numeric_limits<float>::max();
  const float inf = std::numeric_limits<float>::infinity();
  const Case cases[] = {
      // Without the chosen step there is no result: the run fails.
      {"empty", "", 24, "24", ""},
      {"ends at a record boundary after the chosen step", first + chosen, 0, "", four_step_output},
      {"ends inside the header after the chosen step", first + chosen + later.substr(0, 20), 24,
       "24", four_step_output},
      {"ends inside the chosen step's heads", first + chosen.substr(0, 50000), 24, "24", ""},
      {"ends inside the first header", first.substr(0, 10), 24, "24", ""},
      {"binary garbage", garbage_file, 408, subscript_message(garbage_layer), ""},
      {"NUL bytes", std::string(2 * head_record_bytes, '\0'), 408, subscript_message(0), ""},
      {"bytes 0xFF", std::string(2 * head_record_bytes, '\xFF'), 408, subscript_message(-1), ""},
      // Heads at the limits of four-byte reals: the arithmetic is single precision and
      // overflows to infinity; the (F10.5) fields show what does not fit as asterisks.
      {"the largest values", with_cells(head_record(2, 343, 0, 0, 0), big, -big, big) + later, 0,
       "", "**********\r\n   0.00000\r\n"},
      {"sums that overflow",
       with_cells(first, big, 1.0f, 1.0f) + with_cells(chosen, big, 0.0f, 0.0f), 0, "",
       "  Infinity\r\n -Infinity\r\n"},
      {"an infinite head", with_cells(head_record(2, 343, 0, 0, 0), inf, 685.0f, 685.0f), 0, "",
       "  Infinity\r\n -Infinity\r\n"},
      {"a not-a-number head",
       with_cells(head_record(2, 343, 0, 0, 0), std::numeric_limits<float>::quiet_NaN(), 0.0f,
                  0.0f),
       0, "", "       NaN\r\n       NaN\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    dir.write("bigtrn.hds", c.heads);
    const Measured r = run_piped("kestrovan", dir);
    const std::string message =
        c.message == "24" ? severe(24, eof, 2, abs_path(dir, "bigtrn.hds")) : c.message;
    if (c.status == 408) {
      EXPECT_EQ(r.status, 408 % 256);
      EXPECT_EQ(lines_of(r.err).at(0), message);
      EXPECT_EQ(lines_of(r.err).at(1), "");
      EXPECT_EQ(lines_of(r.err).at(2), tool_run::trace_header);
      EXPECT_EQ(r.out, "");
    } else {
      check(r, c.status, message, "");
    }
    expect_files(snapshot(dir), {{"bigtrn.hds", c.heads}, {"Kestrovan.out", c.output}});
  }
}

// 1150 records, about 100 MB, the 685th the chosen step: read through a buffer of its
// own size whatever the length of the file.
TEST(KestrovanMalformed, HundredMegabyteFile) {
  const std::string ordinary = head_record(1, 12, 2.0f, 1.0f, 4.0f);
  const std::string chosen = head_record(2, 343, 2.0f, 1.0f, 4.0f);
  TempDir dir;
  {
    std::ofstream out(dir / "bigtrn.hds", std::ios::binary);
    for (int i = 1; i <= 1150; ++i) out << (i == 685 ? chosen : ordinary);
  }
  const Measured r = run_measured("kestrovan", dir);
  check(r, 0, "", "");
  // Sums of 1370, 685 and 2740 at the 685th record: means 2, 1 and 4.
  EXPECT_EQ(dir.read("Kestrovan.out"), "   1.00000\r\n   2.00000\r\n");
  EXPECT_LE(r.max_rss_kb, rss_bound_kb(0, 0));
}

// ---------------------------------------------------------------------------
// Quellbarn: the input array file and the names typed at the console

const std::string names = "in.dat\nout.dat\n";
const std::string read_error_transcript = input_prompt + "Error reading array from file in.dat\n";
const std::string unexpected_end_transcript =
    input_prompt + "Unexpected end encountered to file in.dat\n";

TEST(QuellbarnMalformed, InputArrayFile) {
  struct Case {
    std::string what;
    std::string in;
    int status;
    std::string message; ///< a diagnostic line, or empty
    std::string out;
    std::optional<std::string> output; ///< out.dat, when it is written
  };
  const std::string end_of_file = "An endfile record was detected in a READ statement (unit=10).";
  const Case cases[] = {
      {"empty", "", 12, end_of_file, input_prompt, std::nullopt},
      {"ends inside the header", "3", 12, end_of_file, input_prompt, std::nullopt},
      {"ends inside the last row", "3 2\n1.0 -2.5 0.05\n100, 7", 1, "", unexpected_end_transcript,
       std::nullopt},
      {"last value cut short", "3 2\n1.0 -2.5 0.05\n100, 7 0.2", 0, "", quellbarn_transcript,
       "   1.000000      -2.500000      5.0000001E-02\r\n   100.0000       7.000000      0.2000000 "
       "   \r\n"},
      {"last value cut after its exponent sign", "3 2\n1.0 -2.5 0.05\n100, 7 0.25E+", 1, "",
       read_error_transcript, std::nullopt},
      {"binary garbage", garbage(4096, "\n\r\t ,/'\"()*0123456789+-", 3), 1, "",
       read_error_transcript, std::nullopt},
      {"a NUL byte in the header", std::string("3\0 2\n1 2 3\n4 5 6\n", 17), 1, "",
       read_error_transcript, std::nullopt},
      {"a byte above 0x7F in a row", "3 2\n1.0 -2.5\xB0 0.05\n100, 7 0.25\n", 1, "",
       read_error_transcript, std::nullopt},
      {"a row of 1 MiB", "3 2\n1.0 -2.5 0.05 " + std::string(1u << 20, ' ') + "\n100, 7 0.25\n", 0,
       "", quellbarn_transcript, quellbarn_out},
      {"a 2050-character value", "3 2\n1.0" + std::string(2047, '0') + " -2.5 0.05\n100, 7 0.25\n",
       0, "", quellbarn_transcript, quellbarn_out},
      {"the limits of four-byte reals", "3 1\n3.4028235E+38 -3.4028235E+38 1.4E-45\n", 0, "",
       quellbarn_transcript, "  3.4028235E+38 -3.4028235E+38  1.4012985E-45\r\n"},
      {"below half the smallest subnormal", "1 1\n-1E-46\n", 0, "", quellbarn_transcript,
       "   0.000000    \r\n"},
      {"beyond the largest four-byte real", "1 1\n3.4028236E+38\n", 1, "", read_error_transcript,
       std::nullopt},
      {"the largest count and no rows", "2147483647 0\n", 0, "", quellbarn_transcript, ""},
      {"a count beyond the largest integer", "2147483648 1\n1.0\n", 1, "", read_error_transcript,
       std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    dir.write("in.dat", c.in);
    const Measured r = run_piped("quellbarn", dir, names);
    check(r, c.status, c.message, c.out, /*console_set=*/true);
    Files want{{"in.dat", c.in}};
    if (c.output) want["out.dat"] = *c.output;
    expect_files(snapshot(dir), want);
  }
}

TEST(QuellbarnMalformed, TypedNames) {
  {
    SCOPED_TRACE("names with bytes above 0x7F");
    TempDir dir;
    dir.write(
        "donn\xC3\xA9"
        "es.dat",
        quellbarn_in);
    const Measured r = run_piped("quellbarn", dir,
                                 "donn\xC3\xA9"
                                 "es.dat\n\xFF\xFEout.dat\n");
    check(r, 0, "",
          input_prompt +
              "- file donn\xC3\xA9"
              "es.dat read ok.\n\n" +
              output_prompt + "- file \xFF\xFEout.dat read ok.\n",
          true);
    EXPECT_EQ(dir.read("\xFF\xFEout.dat"), quellbarn_out);
  }
  {
    SCOPED_TRACE("a NUL byte in the name");
    TempDir dir;
    dir.write("in.dat", quellbarn_in);
    const Measured r = run_piped("quellbarn", dir, std::string("in\0.dat\n", 8));
    check(r, 8, "The value of the FILE specifier in an OPEN statement is invalid (unit=10).",
          input_prompt, true);
  }
  {
    SCOPED_TRACE("a name of 1 MiB: its first 120 characters name no file");
    TempDir dir;
    dir.write("in.dat", quellbarn_in);
    const Measured r = run_piped("quellbarn", dir, "in.dat" + std::string(1u << 20, 'x') + "\n");
    expect_diagnostic_after(r, refused_name("in.dat" + std::string(114, 'x'), "the input file"), 12,
                            "An endfile record was detected in a READ statement (unit=5).");
    EXPECT_EQ(r.out, input_prompt + input_prompt);
  }
}

// One record of 100 MB: the header takes its first two values, the rest of the record
// is passed over, and the file ends before the first row.
TEST(QuellbarnMalformed, HundredMegabyteRecord) {
  TempDir dir;
  write_big(dir, "in.dat", "3 2 ");
  const Measured r = run_measured("quellbarn", dir, names);
  check(r, 1, "", unexpected_end_transcript, true);
  EXPECT_FALSE(dir.exists("out.dat"));
  EXPECT_LE(r.max_rss_kb, rss_bound_kb(hundred_mib, 2));
}

} // namespace
