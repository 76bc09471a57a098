// Whole runs of pellarin: the copied layer array, the two patched records and every failure.
#include "support/test_bytes.h"
#include "support/tool_dirs.h"
#include "support/tool_run.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using test_support::abs_path;
using test_support::become_unprivileged;
using test_support::join_lines;
using test_support::visible;
using tool_run::TempDir;

// Feeds the pellarin executable a generated array file and three replacement values, then compares
// the array it writes byte for byte with an expectation built from the same records.
// standard_input makes the input, output_records applies to it the blank filling and the two
// patched records, and join_lines adds the line ends. The inputs must be in the directory before
// run_pellarin starts the tool. The failure tests also look at what is left in hcond3.ref, which
// shows how far the run got: not created, untouched, empty, or filled up to the record before the
// failure.
constexpr std::size_t array_records = 3120; // 104 row blocks of 30 records
// Second record of the row's block: 41 * 30 + 2 = 1232. Record numbers count from 1, so vectors
// are indexed with this value minus 1.
constexpr std::size_t row42_second = 1232;
// One block further on: 42 * 30 + 2 = 1262.
constexpr std::size_t row43_second = 1262;

// ---------------------------------------------------------------------------
// Input array files

std::string fmt(const char* format, double v) {
  // The format must consume exactly one double. snprintf would cut a longer result at 63
  // characters; the formats used here stay far below that for values up to 80.7.
  char buf[64];
  std::snprintf(buf, sizeof buf, format, v);
  return buf;
}

// Conductivity of cell (row, column) in m/d: a smooth field between 1 and 80.7.
double cell_value(std::size_t row, std::size_t col) {
  // Cell (1, 1) gives 37 + 11 = 48, so 1 + 4.8 = 5.8. The remainder is at most 797, which sets the
  // upper bound of 80.7.
  return 1.0 + static_cast<double>((row * 37 + col * 11) % 798) / 10.0;
}

// The records of an array file as a model might write them, in three styles that
// change from row to row: "(1X,7E15.6)"-like columns, values separated by two blanks,
// and values separated by tabs. Record 29 of each block carries trailing blanks up to
// 132 bytes, record 28 is exactly 132 bytes with a value in its last column. Records
// past 3120 continue the pattern.
std::vector<std::string> array_file(std::size_t count) {
  std::vector<std::string> recs;
  for (std::size_t i = 1; i <= count; ++i) {
    // Splits the running record number into a row and a place within the row's block. Record 1232
    // gives row 1231 / 30 + 1 = 42 and place 1231 % 30 + 1 = 2.
    std::size_t row = (i - 1) / 30 + 1;
    std::size_t m = (i - 1) % 30 + 1;
    // The last record of a block is short: 29 * 7 + 6 = 209 values make up one row.
    std::size_t n = m == 30 ? 6 : 7;
    std::vector<std::string> values;
    for (std::size_t k = 0; k < n; ++k) {
      // Columns continue across the records of a block, so record 2 holds columns 8 to 14.
      double v = cell_value(row, 7 * (m - 1) + k + 1);
      switch (row % 3) {
      case 0: values.push_back(fmt("%15.6E", v)); break;
      case 1: values.push_back(fmt("%.4f", v)); break;
      default: values.push_back(fmt("%g", v)); break;
      }
    }
    // The first style needs no separator, because the width of 15 already leaves blanks in front
    // of each number.
    const char* sep = row % 3 == 0 ? "" : row % 3 == 1 ? "  " : "\t";
    std::string rec = row % 3 == 0 ? " " : row % 3 == 1 ? "  " : "\t";
    for (std::size_t k = 0; k + 1 < n; ++k) rec += values[k] + sep;
    // The subtraction is unsigned, so the text so far plus the last value must not exceed 132. The
    // widest style has 1 + 6 * 15 = 91 bytes before the last value and 15 in it, leaving 26 blanks
    // to insert.
    if (m == 28) rec += std::string(132 - rec.size() - values[n - 1].size(), ' ');
    rec += values[n - 1];
    if (m == 29) rec.resize(132, ' ');
    recs.push_back(rec);
  }
  return recs;
}

// G15.6 fields of values used in the patched records.
const std::string g_1 = "    1.00000    ";
// Fields are 15 characters wide. Values written without an exponent end in four blanks, the space
// an exponent would take, and those blanks are part of the expected bytes.
const std::string g_0_5 = "   0.500000    ";
const std::string g_10 = "    10.0000    ";
const std::string g_123_456 = "    123.456    ";
const std::string g_minus_2_5 = "   -2.50000    ";
const std::string g_3 = "    3.00000    ";
const std::string g_7 = "    7.00000    ";
const std::string g_12_5 = "    12.5000    ";
// 0.05 lies below 0.1, so it takes the exponent form, while 0.1 itself does not.
const std::string g_0_05 = "   0.500000E-01";
// Seven digits before the point do not fit six significant ones, so the value is rounded to
// 0.123457 and gets an exponent; 123456 still fits without one.
const std::string g_1234567 = "   0.123457E+07";
const std::string g_0_1 = "   0.100000    ";
const std::string g_123456 = "    123456.    ";
// 999999.4 rounds to 999999 and stays in the form without exponent. At the other end of row43_in,
// 0.9999996 rounds up to 1.00000, which is why that record ends in g_1.
const std::string g_999999_4 = "    999999.    ";

// The second records of rows 42 and 43 in the standard input, and what they become
// with the standard replacement values 3, 12.5 and 7.
const std::string row42_in = "12.5 12.5 12.5 12.5 12.5 12.5 12.5";
// The fifth and sixth fields take the first two replacement values. The second is 12.5, the same
// as the input, so the sixth field looks unchanged here; ReplacementValuesAreLaidOutAsG15_6 uses 9
// in both places to tell them apart.
const std::string row42_out = g_12_5 + g_12_5 + g_12_5 + g_12_5 + g_3 + g_12_5 + g_12_5;
// Mixes comma, blanks around a comma, tab and double blanks as separators. The fifth value, 7.7,
// is the one replaced by the third replacement value.
const std::string row43_in = "0.05,1234567.0 , 0.1\t123456.0  7.7  999999.4  0.9999996";
const std::string row43_out = g_0_05 + g_1234567 + g_0_1 + g_123456 + g_7 + g_999999_4 + g_1;
const std::string standard_tvalues = "3\r\n12.5\r\n7\r\n";

std::vector<std::string> standard_input(std::size_t count = array_records) {
  std::vector<std::string> recs = array_file(count);
  // The count must be at least 1262, or these two assignments would write past the end of the
  // vector.
  recs[row42_second - 1] = row42_in;
  recs[row43_second - 1] = row43_in;
  return recs;
}

// A copied record: the input record, blank-filled to 132 bytes when shorter.
std::string copied(std::string rec) {
  // Longer records must pass unchanged. A plain resize would cut them to 132, which
  // RecordsLongerThan132AreCopiedWhole rules out.
  if (rec.size() < 132) rec.resize(132, ' ');
  return rec;
}

// The output records for `in` when records 1232 and 1262 are patched as given.
std::vector<std::string> output_records(const std::vector<std::string>& in,
                                        const std::string& patched42 = row42_out,
                                        const std::string& patched43 = row43_out) {
  std::vector<std::string> out;
  // Stops at 3120 even when the input goes on, and at the end of a shorter input. The patched
  // records are not blank-filled: seven fields of 15 make 105 bytes, not 132.
  for (std::size_t i = 1; i <= array_records && i <= in.size(); ++i) {
    if (i == row42_second)
      out.push_back(patched42);
    else if (i == row43_second)
      out.push_back(patched43);
    else
      out.push_back(copied(in[i - 1]));
  }
  return out;
}

// Gives the file content left by a run that stopped after n complete records, each with its CR LF.
// The value of n must not exceed the number of records.
std::string first_records(const std::vector<std::string>& recs, std::size_t n) {
  return join_lines(
      std::vector<std::string>(recs.begin(), recs.begin() + static_cast<std::ptrdiff_t>(n)),
      "\r\n");
}

// ---------------------------------------------------------------------------
// Runs and their results

tool_run::Result run_pellarin(const TempDir& dir, void (*before_exec)() = nullptr) {
  // Most callers leave the hook null. The two permission tests pass become_unprivileged, because a
  // process running as root is not held back by file modes and would not fail as expected.
  return tool_run::run(tool_run::tool_path("pellarin"), dir.path(), {}, {}, before_exec);
}

// Returns an empty string when there is no second line, so a missing trace header shows up as a
// failed comparison.
std::string second_line(const std::string& text) {
  std::size_t nl = text.find('\n');
  if (nl == std::string::npos) return {};
  return tool_run::first_line(text.substr(nl + 1));
}

void expect_success(const tool_run::Result& r) {
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, "");
}

// Does not look at hcond3.ref, because its expected state depends on where the run stopped; the
// callers check that afterwards.
void expect_failure(const tool_run::Result& r, int status, const std::string& message_line) {
  EXPECT_EQ(r.status, status);
  EXPECT_EQ(tool_run::first_line(r.err), message_line);
  EXPECT_EQ(second_line(r.err), tool_run::trace_header);
  EXPECT_EQ(r.out, "");
}

// Compares record by record first, so that a mismatch names the record.
void expect_output(const std::string& got, const std::string& want) {
  std::size_t line = 1, pos = 0;
  while (pos < got.size() && pos < want.size()) {
    // Both slices include their line feed, so a wrong line end counts as a difference. Where no
    // line feed is left, the slice runs to the end of the text.
    std::size_t ge = got.find('\n', pos), we = want.find('\n', pos);
    std::string_view g = std::string_view(got).substr(
        pos, ge == std::string::npos ? std::string::npos : ge + 1 - pos);
    std::string_view w = std::string_view(want).substr(
        pos, we == std::string::npos ? std::string::npos : we + 1 - pos);
    if (g != w) {
      ADD_FAILURE() << "output record " << line << " differs\n got  \"" << visible(g)
                    << "\"\n want \"" << visible(w) << "\"";
      return;
    }
    // The two slices were equal, so one position serves both texts. After a mismatch that would no
    // longer hold, which is why the function returns at the first one.
    pos += g.size();
    ++line;
  }
  // Reached when one text is a prefix of the other. The sizes then tell missing or surplus records
  // at the end.
  EXPECT_EQ(got.size(), want.size());
}

// ---------------------------------------------------------------------------
// Successful runs

struct SuccessCase {
  const char* name;
  const char* eol;
  bool final_eol;
  // With 600000 bytes the previous file is longer than the 418026 expected, so any tail left over
  // would be detected.
  std::optional<std::string> previous_output;
};

TEST(Pellarin, WellFormedInputGivesTheArrayWithTwoRecordsPatched) {
  const SuccessCase cases[] = {
      {"CR LF line ends", "\r\n", true, std::nullopt},
      {"LF line ends", "\n", true, std::nullopt},
      {"CR LF, last line without line end", "\r\n", false, std::nullopt},
      {"an existing longer hcond3.ref is replaced", "\n", true, std::string(600000, '#')},
  };
  const std::vector<std::string> in = standard_input();
  const std::string want = join_lines(output_records(in), "\r\n");
  // 3118 copied records of 132 + 2 bytes make 417812, and two patched ones of 105 + 2 bytes make
  // 214, together 418026. As an ASSERT it ends the test before any run if the expectation itself
  // is built wrongly.
  ASSERT_EQ(want.size(), 418026u);
  for (const SuccessCase& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    dir.write("TValues.dat", standard_tvalues);
    dir.write("hcond2.ref", join_lines(in, c.eol, c.final_eol));
    if (c.previous_output) dir.write("hcond3.ref", *c.previous_output);
    tool_run::Result r = run_pellarin(dir);
    expect_success(r);
    std::string got = dir.read("hcond3.ref");
    EXPECT_EQ(got.size(), 418026u);
    expect_output(got, want);
  }
}

TEST(Pellarin, ReplacementValuesAreLaidOutAsG15_6) {
  TempDir dir;
  // Records without a value are passed over; text after a value is ignored.
  dir.write("TValues.dat", "5\r\n\r\n0.00015   new clay lens\r\n   \r\n1000000\r\n");
  std::vector<std::string> in = standard_input();
  // The two nines are the fields to be replaced, by 5 and 0.00015. Every other value differs from
  // its neighbours, so a shifted field would show.
  in[row42_second - 1] = "  1.0  0.5  10.0  123.456  9  9  -2.5";
  dir.write("hcond2.ref", join_lines(in, "\r\n"));
  expect_success(run_pellarin(dir));
  const std::string patched42 =
      g_1 + g_0_5 + g_10 + g_123_456 + "    5.00000    " + "   0.150000E-03" + g_minus_2_5;
  const std::string patched43 =
      g_0_05 + g_1234567 + g_0_1 + g_123456 + "   0.100000E+07" + g_999999_4 + g_1;
  expect_output(dir.read("hcond3.ref"),
                join_lines(output_records(in, patched42, patched43), "\r\n"));
}

TEST(Pellarin, RecordsLongerThan132AreCopiedWhole) {
  std::vector<std::string> in = standard_input();
  // Repeats a group of 12 characters, cuts it to n and forces the last byte to 9. For n = 133 the
  // cut falls on a blank, and a dropped trailing blank could then be taken for blank filling. The
  // length must be at least 1 for back() to be valid.
  auto long_line = [](std::size_t n) {
    std::string s;
    while (s.size() < n) s += "  12.3456789";
    s.resize(n);
    s.back() = '9';
    return s;
  };
  in[9] = "";
  in[10] = long_line(131);
  in[11] = long_line(132);
  in[12] = long_line(133);
  in[13] = long_line(200);
  in[14] = long_line(300000);
  // Tabs and bytes from 0x80 up are record data; of CR CR LF only one CR ends the line.
  in[15] = "\t7.5\t\xC2\xB5m/d \xFF";
  // Joining adds CR LF, so the file holds CR CR LF here. The first CR stays in the record and the
  // blank filling follows it.
  in[16] = "  5.5  6.6\r";
  TempDir dir;
  dir.write("TValues.dat", standard_tvalues);
  dir.write("hcond2.ref", join_lines(in, "\r\n"));
  expect_success(run_pellarin(dir));
  std::string got = dir.read("hcond3.ref");
  // The records of 133, 200 and 300000 bytes exceed 132 by 1, 68 and 299868. The shorter ones,
  // including the empty record, are filled to 132 and add nothing.
  EXPECT_EQ(got.size(), 418026u + 1 + 68 + (300000 - 132));
  EXPECT_NE(got.find("\r\n" + long_line(200) + "\r\n"), std::string::npos);
  expect_output(got, join_lines(output_records(in), "\r\n"));
}

TEST(Pellarin, RecordsAfterTheArrayAreNotCopied) {
  // Five records follow the array. The last one is replaced by text that is not numeric, and it
  // must cause neither output nor an error.
  std::vector<std::string> in = standard_input(array_records + 5);
  in.back() = "not part of the array";
  TempDir dir;
  dir.write("TValues.dat", standard_tvalues);
  dir.write("hcond2.ref", join_lines(in, "\r\n"));
  expect_success(run_pellarin(dir));
  expect_output(dir.read("hcond3.ref"), join_lines(output_records(in), "\r\n"));
}

TEST(Pellarin, TenValuesInAPatchedRecordUseTheFirstSeven) {
  std::vector<std::string> in = standard_input();
  in[row42_second - 1] = row42_in + " 99.0 98.0 97.0";
  TempDir dir;
  dir.write("TValues.dat", standard_tvalues);
  dir.write("hcond2.ref", join_lines(in, "\r\n"));
  expect_success(run_pellarin(dir));
  std::string got = dir.read("hcond3.ref");
  EXPECT_EQ(got.size(), 418026u);
  expect_output(got, join_lines(output_records(in), "\r\n"));
}

// Six values in the second record of row 42: the seventh comes from the next record,
// which is consumed, so every later read is one record further on and the last copy
// of row 104 meets the end of the file.
TEST(Pellarin, SixValuesInAPatchedRecordShiftTheRestOfTheFile) {
  std::vector<std::string> in = standard_input();
  in[row42_second - 1] = "1.0 0.5 10.0 123.456 9 9";
  // The read takes -2.5 as the seventh value and drops the rest of this record, so 88.0 must not
  // turn up in the output.
  in[row42_second] = "-2.5 88.0 88.0 88.0 88.0 88.0 88.0";
  in[row43_second] = row43_in; // the patch of row 43 lands on the block's third record
  TempDir dir;
  dir.write("TValues.dat", standard_tvalues);
  dir.write("hcond2.ref", join_lines(in, "\r\n"));
  tool_run::Result r = run_pellarin(dir);
  expect_failure(
      r, 24,
      "recio: severe (24): end-of-file during read, unit 2, file " + abs_path(dir, "hcond2.ref"));

  std::vector<std::string> want;
  // Walks the input by its own record numbers. Record 1233 gave its first value to the patch and
  // yields no record of its own, and record 1262 is now copied like any other, which leaves 3119
  // records.
  for (std::size_t i = 1; i <= array_records; ++i) {
    if (i == row42_second)
      want.push_back(g_1 + g_0_5 + g_10 + g_123_456 + g_3 + g_12_5 + g_minus_2_5);
    else if (i == row42_second + 1)
      continue;
    else if (i == row43_second + 1)
      want.push_back(row43_out);
    else
      want.push_back(copied(in[i - 1]));
  }
  ASSERT_EQ(want.size(), array_records - 1);
  expect_output(dir.read("hcond3.ref"), join_lines(want, "\r\n"));
}

// ---------------------------------------------------------------------------
// Failures

struct FailureCase {
  std::string name;
  std::optional<std::string> tvalues; ///< nullopt: no such file
  std::optional<std::string> hcond2;
  std::optional<std::string> hcond3_before;
  // Doubles as the number in the message text, so the row states it once.
  int status;
  int unit;
  std::string file;
  std::string text;
  // An empty string means that the file was created but nothing was written to it, which differs
  // from nullopt.
  std::optional<std::string> hcond3_after; ///< nullopt: the file must not exist
};

TEST(Pellarin, FailureRows) {
  const std::vector<std::string> in = standard_input();
  const std::string good = join_lines(in, "\r\n");
  const std::vector<std::string> out = output_records(in);
  const std::string old = "previous content\r\n";
  // Takes a record number counted from 1 and works on a copy, so the shared input stays intact for
  // the other rows.
  auto with = [&](std::size_t record, std::string text) {
    std::vector<std::string> v = in;
    v[record - 1] = std::move(text);
    return join_lines(v, "\r\n");
  };
  const std::string eof = "end-of-file during read";
  const std::string syntax = "list-directed I/O syntax error";
  const std::string conversion = "input conversion error";

  // The rows show the order of work. A missing input leaves hcond3.ref uncreated or untouched, so
  // both inputs are opened first. A bad TValues.dat leaves a new file empty but an old one with
  // its content, so old content goes at the first write and not at the open. "1.0 2.0 3.0" on one
  // line fails because each read takes one value and drops the rest of its record. A failure
  // inside a patched record leaves just the records before it: 1231 for row 42 and 1261 for row
  // 43.
  const std::vector<FailureCase> cases = {
      {"TValues.dat missing", std::nullopt, good, std::nullopt, 29, 1, "TValues.dat",
       "file not found", std::nullopt},
      {"TValues.dat missing, existing hcond3.ref untouched", std::nullopt, good, old, 29, 1,
       "TValues.dat", "file not found", old},
      {"hcond2.ref missing", standard_tvalues, std::nullopt, std::nullopt, 29, 2, "hcond2.ref",
       "file not found", std::nullopt},
      {"hcond2.ref missing, existing hcond3.ref untouched", standard_tvalues, std::nullopt, old, 29,
       2, "hcond2.ref", "file not found", old},
      {"two values in TValues.dat", "1.5\r\n2.5\r\n", good, std::nullopt, 24, 1, "TValues.dat", eof,
       ""},
      {"two values, existing hcond3.ref unchanged", "1.5\r\n2.5\r\n", good, old, 24, 1,
       "TValues.dat", eof, old},
      {"three values on one line: the second read needs a further record", "1.0 2.0 3.0\r\n", good,
       std::nullopt, 24, 1, "TValues.dat", eof, ""},
      {"empty TValues.dat", "", good, std::nullopt, 24, 1, "TValues.dat", eof, ""},
      {"TValues.dat of blank lines only", "   \r\n\r\n\t\r\n", good, std::nullopt, 24, 1,
       "TValues.dat", eof, ""},
      {"word for a value", "1.5\r\nabc\r\n3\r\n", good, std::nullopt, 59, 1, "TValues.dat", syntax,
       ""},
      {"sign after sign", "1.5\r\n--2\r\n3\r\n", good, old, 59, 1, "TValues.dat", syntax, old},
      {"characters after a number", "1.5\r\n2.5\r\n1E5-3\r\n", good, std::nullopt, 64, 1,
       "TValues.dat", conversion, ""},
      {"number out of range", "1.5E+400\r\n2\r\n3\r\n", good, old, 64, 1, "TValues.dat", conversion,
       old},
      {"empty hcond2.ref", standard_tvalues, "", std::nullopt, 24, 2, "hcond2.ref", eof, ""},
      {"hcond2.ref of 3119 records", standard_tvalues,
       join_lines(std::vector<std::string>(in.begin(), in.end() - 1), "\r\n"), old, 24, 2,
       "hcond2.ref", eof, first_records(out, array_records - 1)},
      {"hcond2.ref ends inside the patched record of row 42", standard_tvalues,
       join_lines(std::vector<std::string>(in.begin(), in.begin() + row42_second - 1), "\r\n") +
           "1.0 2.0 3.0\r\n",
       std::nullopt, 24, 2, "hcond2.ref", eof, first_records(out, row42_second - 1)},
      {"malformed value in the patched record of row 42", standard_tvalues,
       with(row42_second, "1.0 2.0 x3 4 5 6 7"), std::nullopt, 59, 2, "hcond2.ref", syntax,
       first_records(out, row42_second - 1)},
      {"out-of-range value in the patched record of row 42", standard_tvalues,
       with(row42_second, "1 2 3 4 5 6 1.5E+400"), old, 64, 2, "hcond2.ref", conversion,
       first_records(out, row42_second - 1)},
      {"characters after a number in the patched record of row 43", standard_tvalues,
       with(row43_second, "1.0 2.0 3 4 1E5-3 6 7"), std::nullopt, 64, 2, "hcond2.ref", conversion,
       first_records(out, row43_second - 1)},
  };
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    if (c.tvalues) dir.write("TValues.dat", *c.tvalues);
    if (c.hcond2) dir.write("hcond2.ref", *c.hcond2);
    if (c.hcond3_before) dir.write("hcond3.ref", *c.hcond3_before);
    tool_run::Result r = run_pellarin(dir);
    expect_failure(r, c.status,
                   "recio: severe (" + std::to_string(c.status) + "): " + c.text + ", unit " +
                       std::to_string(c.unit) + ", file " + abs_path(dir, c.file));
    if (c.hcond3_after) {
      // A failed ASSERT here ends the whole test, so the rows after it are not run.
      ASSERT_TRUE(dir.exists("hcond3.ref"));
      expect_output(dir.read("hcond3.ref"), *c.hcond3_after);
    } else {
      EXPECT_FALSE(dir.exists("hcond3.ref"));
    }
  }
}

TEST(Pellarin, OutputThatIsADirectoryIsAnOpenFailure) {
  TempDir dir;
  dir.write("TValues.dat", standard_tvalues);
  dir.write("hcond2.ref", join_lines(standard_input(), "\r\n"));
  fs::create_directory(dir / "hcond3.ref");
  tool_run::Result r = run_pellarin(dir);
  expect_failure(r, 30,
                 "recio: severe (30): open failure, unit 3, file " + abs_path(dir, "hcond3.ref"));
  // The failed open must leave the directory in place and put nothing into it.
  EXPECT_TRUE(fs::is_directory(dir / "hcond3.ref"));
  EXPECT_TRUE(fs::is_empty(dir / "hcond3.ref"));
}

// Inputs readable by everyone, in a directory with the given permissions.
void write_shared_inputs(const TempDir& dir, fs::perms dir_perms) {
  dir.write("TValues.dat", standard_tvalues);
  dir.write("hcond2.ref", join_lines(standard_input(), "\r\n"));
  const fs::perms readable = fs::perms::owner_read | fs::perms::owner_write |
                             fs::perms::group_read | fs::perms::others_read;
  fs::permissions(dir / "TValues.dat", readable);
  fs::permissions(dir / "hcond2.ref", readable);
  // A child running as another user needs search permission on the directory to reach the inputs
  // at all, and the given permissions also decide whether it may create a file there.
  fs::permissions(dir.path(), dir_perms);
}

TEST(Pellarin, ReadOnlyOutputFailsAtTheFirstRecordWritten) {
  TempDir dir;
  const std::string before = "held content\r\n";
  dir.write("hcond3.ref", before);
  // Set after the content has been written, since the mode would stop an ordinary user from
  // writing it later. The directory is opened to everyone below, so this mode is the one obstacle
  // for the tool: the open succeeds and the first write fails.
  fs::permissions(dir / "hcond3.ref",
                  fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  write_shared_inputs(dir, fs::perms::all);
  tool_run::Result r = run_pellarin(dir, become_unprivileged);
  expect_failure(
      r, 47,
      "recio: severe (47): write to READONLY file, unit 3, file " + abs_path(dir, "hcond3.ref"));
  EXPECT_EQ(dir.read("hcond3.ref"), before);
}

TEST(Pellarin, OutputThatCannotBeCreatedIsAPermissionFailure) {
  TempDir dir;
  // Others may list and enter the directory but not create files in it. The inputs therefore open
  // normally, and the failure comes from unit 3.
  write_shared_inputs(dir, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                               fs::perms::others_read | fs::perms::others_exec);
  tool_run::Result r = run_pellarin(dir, become_unprivileged);
  expect_failure(r, 9,
                 "recio: severe (9): permission to access file denied, unit 3, file " +
                     abs_path(dir, "hcond3.ref"));
  EXPECT_FALSE(dir.exists("hcond3.ref"));
}

TEST(Pellarin, RefusedWriteIsAWriteError) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full to refuse the written data";
  TempDir dir;
  dir.write("TValues.dat", standard_tvalues);
  dir.write("hcond2.ref", join_lines(standard_input(), "\r\n"));
  // /dev/full accepts the open and refuses written data for lack of space. Reaching it through a
  // link keeps the output name unchanged, so the message is still expected to name hcond3.ref.
  fs::create_symlink("/dev/full", dir / "hcond3.ref");
  tool_run::Result r = run_pellarin(dir);
  expect_failure(
      r, 38, "recio: severe (38): error during write, unit 3, file " + abs_path(dir, "hcond3.ref"));
}

} // namespace
