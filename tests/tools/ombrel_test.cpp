// Whole runs of ombrel: echo, report bytes, failure messages and exit statuses.
#include "support/ombrel_listing.h"
#include "support/test_bytes.h"
#include "support/tool_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <regex>
#include <string>
#include <vector>

namespace {

using test_support::join_lines;
using test_support::lines_of;
using test_support::ombrel::echo_of;
using test_support::ombrel::front_header;
using test_support::ombrel::listing_line;
using test_support::ombrel::nan_field;
using test_support::ombrel::right_header;

// Runs the ombrel executable in a fresh directory for each case and compares its exit status,
// console output and report file with expected values. The small builders turn a list of values
// into listing lines, then into file contents and into the echo those lines should cause, so input
// and expectation come from one source. run_ombrel writes the listings before it starts the tool,
// and expect_normal_run or expect_failure then judges the result. Together the cases pin an order
// of work: the front listing is read to its end, then the right one, and the report is touched
// last.
std::vector<std::string> data_lines(const std::vector<std::string>& values) {
  std::vector<std::string> lines;
  // The number given to listing_line counts from 1 while the index counts from 0, so values[0]
  // goes with 1 and values[2] with 3. An empty list gives no lines.
  for (std::size_t i = 0; i < values.size(); ++i)
    lines.push_back(listing_line(static_cast<int>(i + 1), values[i]));
  return lines;
}

// Drops one byte, which is the whole line end for LF text but would leave the CR of a CR LF pair.
// The text must not be empty, because pop_back on an empty string is undefined.
std::string without_last_end(std::string bytes) {
  bytes.pop_back();
  return bytes;
}

// Takes the lines by value, so the shared front_lines and right_lines stay without a header and
// can be reused by other cases.
std::vector<std::string> with_header(const std::string& header, std::vector<std::string> lines) {
  lines.insert(lines.begin(), header);
  return lines;
}

// The console echo of each line.
std::string echo_of(const std::vector<std::string>& lines) {
  std::string out;
  // Each element is a string, so this call picks the imported single-line overload and does not
  // recurse into this one.
  for (const auto& l : lines) out += echo_of(l);
  return out;
}

// Each field used here is 24 characters wide; with CR LF that makes 26 bytes a line and 52 for the
// report, the size checked in AveragesBothListings.
std::string report_of(const std::string& front_field, const std::string& right_field) {
  return front_field + "\r\n" + right_field + "\r\n";
}

// Ends the message when a number cannot be taken from a line that was itself read without trouble.
// It holds no directory, so unlike the two listing paths it can be a constant.
const std::string internal_read = "unit -5, file Internal List-Directed Read";

// The listing pair of the worked example: front values 1, 2 and 4, right values 2, 2, 2.
const std::vector<std::string> front_lines = data_lines({"1.0", "2.0", "4.0"});
const std::vector<std::string> right_lines = data_lines({"2.0", "2.0", "2.0"});
// The front mean is (1 + 2 + 4) / 3 = 2.33333333333333 and the right mean is (2 + 2 + 2) / 3 = 2.
// The two means differ, so swapped report lines would be noticed.
const std::string example_report =
    report_of("   2.33333333333333     ", "   2.00000000000000     ");
// The front header is part of the echo and the right header is not. Constants in one source file
// are initialised in the order of their definitions, so this one has to stay below the line
// vectors it reads.
const std::string example_echo =
    echo_of(with_header(front_header, front_lines)) + echo_of(right_lines);

// Keeps the canonical directory next to the process result, because the failure messages name the
// listings by full path and a temporary path may contain symbolic links.
struct OmbrelRun {
  tool_run::Result result;
  std::string dir; // the run directory as the tool sees it
};

// Runs ombrel in `dir` on the listings given (a missing one is not created).
OmbrelRun run_ombrel(const tool_run::TempDir& dir, const std::optional<std::string>& front,
                     const std::optional<std::string>& right) {
  // An empty string still creates an empty file. That keeps "missing" and "empty" apart as inputs,
  // although FailedRuns expects message 24 for both.
  if (front) dir.write("flowfrontface.dat", *front);
  if (right) dir.write("flowrightface.dat", *right);
  return {tool_run::run(tool_run::tool_path("ombrel"), dir.path()),
          std::filesystem::canonical(dir.path()).string()};
}

// A severe failure: the message line, the trace header, frame lines in the trace's
// column layout, and the message number as exit status.
void expect_failure(const tool_run::Result& r, int message, const std::string& message_line) {
  EXPECT_EQ(r.status, message);
  std::vector<std::string> lines = lines_of(r.err);
  // A failed ASSERT leaves this helper but not the calling test. It guards the indexing of the
  // first three lines below, and the caller still goes on to its own checks.
  ASSERT_GE(lines.size(), 3u) << r.err;
  EXPECT_EQ(lines[0], message_line);
  EXPECT_EQ(lines[1], tool_run::trace_header);
  // The fourth column is right-justified in ten characters: the first nine may be blanks, the
  // tenth must be a letter or digit. The last column is free text, since source names vary in
  // length.
  static const std::regex frame(R"(.{17}  [0-9A-F]{8}  .{17}  [ 0-9A-Za-z]{9}[0-9A-Za-z]  .*)");
  EXPECT_TRUE(std::regex_match(lines[2], frame)) << lines[2];
}

// Runs ombrel in `dir` on both listings and checks a normal end: status 0, nothing on
// standard error, `echo` on standard output and `report` in the report file.
OmbrelRun expect_normal_run(const tool_run::TempDir& dir, const std::string& front,
                            const std::string& right, const std::string& echo,
                            const std::string& report) {
  // The caller owns the directory and must keep it alive past this call, as the report is read
  // from it after the tool has ended.
  OmbrelRun run = run_ombrel(dir, front, right);
  EXPECT_EQ(run.result.status, 0);
  EXPECT_EQ(run.result.err, "");
  EXPECT_EQ(run.result.out, echo);
  EXPECT_EQ(dir.read("Ombrel_Report.out"), report);
  return run;
}

// A listing pair for a normal run and the echo it gives.
struct ListingCase {
  const char* what;
  std::string front;
  std::string right;
  std::string echo;
};

// ---------------------------------------------------------------------------
// Complete runs

TEST(Ombrel, AveragesBothListings) {
  // The 380 added characters take the header past 400, and the last case expects an echo cut to
  // its first 400 characters. The data lines after it must still be read from their own
  // beginnings, or the means would change.
  const std::string long_header = front_header + std::string(380, '=');
  const ListingCase cases[] = {
      {"LF line ends", join_lines(with_header(front_header, front_lines)),
       join_lines(with_header(right_header, right_lines)), example_echo},
      {"CR LF line ends", join_lines(with_header(front_header, front_lines), "\r\n"),
       join_lines(with_header(right_header, right_lines), "\r\n"), example_echo},
      {"no line end after the last line",
       without_last_end(join_lines(with_header(front_header, front_lines))),
       without_last_end(join_lines(with_header(right_header, right_lines))), example_echo},
      {"a header longer than the line buffer", join_lines(with_header(long_header, front_lines)),
       join_lines(with_header(right_header, right_lines)),
       echo_of(with_header(long_header.substr(0, 400), front_lines)) + echo_of(right_lines)},
  };
  for (const ListingCase& c : cases) {
    SCOPED_TRACE(c.what);
    tool_run::TempDir dir;
    OmbrelRun run = expect_normal_run(dir, c.front, c.right, c.echo, example_report);
    // Seven lines are echoed, one front header and three data lines from each listing, at six line
    // feeds apiece. The literal does not depend on echo_of, so it also checks that helper.
    EXPECT_EQ(std::count(run.result.out.begin(), run.result.out.end(), '\n'), 42);
    EXPECT_EQ(dir.read("Ombrel_Report.out").size(), 52u);
  }
}

// Every variation here must leave both echo and report as in the plain example. Trailing blank
// front lines are neither echoed nor counted, and blank lines before the right header are skipped.
// The number of front lines decides how many right lines are read: if the two extra ones counted,
// the right mean would be (6 + 100 - 7500) / 5 = -1478.8 instead of 2.
TEST(Ombrel, LinesThatAreNotCountedOrNotRead) {
  const std::string front = join_lines(with_header(front_header, front_lines));
  const std::string right = join_lines(with_header(right_header, right_lines));
  struct Case {
    const char* what;
    std::string front;
    std::string right;
  };
  const Case cases[] = {
      {"two trailing empty lines in the front listing", front + "\n\n", right},
      {"blank lines at the end of the front listing", front + "   \n\t\n", right},
      {"an empty line before the right header", front, "\n" + right},
      {"blank lines before the right header", front, "  \n\n" + right},
      {"more right lines than output times", front,
       right + join_lines(data_lines({"100.0", "-7.5E+03"}))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    tool_run::TempDir dir;
    expect_normal_run(dir, c.front, c.right, example_echo, example_report);
  }
}

// Values from characters 56 to 75 of the first front line and the third right line;
// the other lines hold 2.0 and 4.0 (front) and 2.0 (right).
TEST(Ombrel, ValueFields) {
  struct Case {
    const char* what;
    std::string front_value;
    std::size_t front_column;
    std::string right_value;
    std::string front_field;
    std::string right_field;
  };
  // The true case expects -1, as (-1 + 2 + 4) / 3 = 1.66666666666667, and the false case 0.
  // "1.5E-03" placed at 70 would end at 76, so its last digit is lost and "1.5E-0" reads as 1.5,
  // giving 7.5 / 3 = 2.5. "123.25" placed at 53 shows just ".25", giving 6.25 / 3. A comma or
  // slash supplies no value, so the last front value, 4.0, stays in place and the right mean
  // becomes (2 + 2 + 4) / 3.
  const Case cases[] = {
      {"plain numbers", "1.0", 56, "2.0", "   2.33333333333333     ", "   2.00000000000000     "},
      {"right-justified listing value", "-1.234567E+01", 63, "2.0", "  -2.11522333333333     ",
       "   2.00000000000000     "},
      {"T is true", "TRUE", 56, "2.0", "   1.66666666666667     ", "   2.00000000000000     "},
      {"F is false", ".FALSE.", 60, "2.0", "   2.00000000000000     ", "   2.00000000000000     "},
      {"cut at column 75", "1.5E-03", 70, "2.0", "   2.50000000000000     ",
       "   2.00000000000000     "},
      {"seen only from column 56", "123.25", 53, "2.0", "   2.08333333333333     ",
       "   2.00000000000000     "},
      {"a comma keeps the front value", "1.0", 56, ",", "   2.33333333333333     ",
       "   2.66666666666667     "},
      {"a slash keeps the front value", "1.0", 56, "  / 9.0", "   2.33333333333333     ",
       "   2.66666666666667     "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<std::string> front = {listing_line(1, c.front_value, c.front_column),
                                            listing_line(2, "2.0"), listing_line(3, "4.0")};
    const std::vector<std::string> right = {listing_line(1, "2.0"), listing_line(2, "2.0"),
                                            listing_line(3, c.right_value)};
    tool_run::TempDir dir;
    expect_normal_run(dir, join_lines(with_header(front_header, front)),
                      join_lines(with_header(right_header, right)),
                      echo_of(with_header(front_header, front)) + echo_of(right),
                      report_of(c.front_field, c.right_field));
  }
}

// Without output times there is no mean: both fields are not-a-number, and the run
// ends normally.
TEST(Ombrel, ListingsWithoutOutputTimes) {
  const std::string right = join_lines(with_header(right_header, right_lines));
  // The first front line is echoed even when it is blank, since it stands in the header's place.
  // No right line is echoed, even where the right listing is complete, because there are no front
  // lines to match.
  const ListingCase cases[] = {
      {"headers only", front_header + "\n", right_header + "\n", echo_of(front_header)},
      {"front header only", front_header + "\r\n", right, echo_of(front_header)},
      {"front of blank lines only", "\n   \n\n", right, echo_of("")},
      {"front of one blank line", "     \t", right, echo_of("     \t")},
  };
  for (const ListingCase& c : cases) {
    SCOPED_TRACE(c.what);
    tool_run::TempDir dir;
    expect_normal_run(dir, c.front, c.right, c.echo, report_of(nan_field, nan_field));
  }
}

TEST(Ombrel, ExistingReportIsReplaced) {
  tool_run::TempDir dir;
  // The old report is far longer than the 52 new bytes, so a file overwritten in place without
  // being shortened would show leftover characters.
  dir.write("Ombrel_Report.out", std::string(1000, 'r'));
  OmbrelRun run = run_ombrel(dir, join_lines(with_header(front_header, front_lines)),
                             join_lines(with_header(right_header, right_lines)));
  EXPECT_EQ(run.result.status, 0);
  EXPECT_EQ(dir.read("Ombrel_Report.out"), example_report);
}

// ---------------------------------------------------------------------------
// Failed runs

TEST(Ombrel, FailedRuns) {
  const std::string good_front = join_lines(with_header(front_header, front_lines));
  const std::string good_right = join_lines(with_header(right_header, right_lines));
  const std::string front_echo = echo_of(with_header(front_header, front_lines));
  auto front_with_first = [&](const std::string& value, std::size_t column = 56) {
    return join_lines({front_header, listing_line(1, value, column), listing_line(2, "2.0"),
                       listing_line(3, "4.0")});
  };
  // The echo ends with the offending line itself: a line is printed before its number is taken, so
  // a bad value does not suppress its own echo.
  auto front_echo_to_first = [&](const std::string& value, std::size_t column = 56) {
    return echo_of(front_header) + echo_of(listing_line(1, value, column));
  };
  // Tells which text closes the message. The two file paths depend on the run directory, which is
  // not known when the table is built, so the table stores this choice and the loop builds the
  // text.
  enum class Names { front_file, right_file, internal };
  struct Case {
    const char* what;
    std::optional<std::string> front;
    std::optional<std::string> right;
    int message;
    const char* text;
    Names names;
    std::string echo;
  };
  // Message 24 covers a listing that runs out and also a value field with nothing in it, such as a
  // value starting at 76. An empty line followed by more data counts as a data line and fails,
  // while trailing ones do not. "1.5E-03" placed at 71 is cut to "1.5E-", a syntax error (59),
  // whereas at 70 in ValueFields it still had a digit and was read. "1.5E+400" is well formed but
  // beyond the range of a double, so it gives 64.
  const Case cases[] = {
      {"front listing missing", std::nullopt, good_right, 24, "end-of-file during read",
       Names::front_file, ""},
      {"front listing empty", "", good_right, 24, "end-of-file during read", Names::front_file, ""},
      {"right listing missing", good_front, std::nullopt, 24, "end-of-file during read",
       Names::right_file, front_echo},
      {"right listing of blank lines", good_front, "\n  \n", 24, "end-of-file during read",
       Names::right_file, front_echo},
      {"right listing short of a line", good_front,
       join_lines(with_header(right_header, data_lines({"2.0", "2.0"}))), 24,
       "end-of-file during read", Names::right_file,
       front_echo + echo_of(data_lines({"2.0", "2.0"}))},
      {"empty line after the header",
       join_lines({front_header, "", front_lines[0], front_lines[1], front_lines[2]}), good_right,
       24, "end-of-file during read", Names::internal, echo_of(front_header) + echo_of("")},
      {"line shorter than 56 characters", front_with_first(""), good_right, 24,
       "end-of-file during read", Names::internal, front_echo_to_first("")},
      {"value after column 75", front_with_first("1.0", 76), good_right, 24,
       "end-of-file during read", Names::internal, front_echo_to_first("1.0", 76)},
      {"text that is not a number", front_with_first("abc"), good_right, 59,
       "list-directed I/O syntax error", Names::internal, front_echo_to_first("abc")},
      {"cut after an exponent sign", front_with_first("1.5E-03", 71), good_right, 59,
       "list-directed I/O syntax error", Names::internal, front_echo_to_first("1.5E-03", 71)},
      {"a word that is no number", front_with_first("NOPE"), good_right, 64,
       "input conversion error", Names::internal, front_echo_to_first("NOPE")},
      {"out of range", front_with_first("1.5E+400"), good_right, 64, "input conversion error",
       Names::internal, front_echo_to_first("1.5E+400")},
      {"bad value in the right listing", good_front,
       join_lines(with_header(right_header, data_lines({"2.0", "2..0", "2.0"}))), 59,
       "list-directed I/O syntax error", Names::internal,
       front_echo + echo_of(data_lines({"2.0", "2..0"}))},
  };
  for (const Case& c : cases) {
    // Each failure runs with and without a report already present. An old report must survive
    // unchanged and a new one must not appear, which holds as long as the report is opened after
    // the last value has been read.
    for (bool earlier_report : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (earlier_report ? ", with an earlier report" : ""));
      tool_run::TempDir dir;
      const std::string old_report(1000, 'r');
      if (earlier_report) dir.write("Ombrel_Report.out", old_report);
      OmbrelRun run = run_ombrel(dir, c.front, c.right);
      std::string names = internal_read;
      if (c.names == Names::front_file) names = "unit 111, file " + run.dir + "/flowfrontface.dat";
      if (c.names == Names::right_file) names = "unit 111, file " + run.dir + "/flowrightface.dat";
      expect_failure(run.result, c.message,
                     "recio: severe (" + std::to_string(c.message) + "): " + c.text + ", " + names);
      EXPECT_EQ(run.result.out, c.echo);
      if (earlier_report) {
        EXPECT_EQ(dir.read("Ombrel_Report.out"), old_report);
      } else {
        EXPECT_FALSE(dir.exists("Ombrel_Report.out"));
      }
      // A listing that was missing has been created by its open, and stays empty.
      for (const char* name : {"flowfrontface.dat", "flowrightface.dat"}) {
        const bool missing = std::string(name) == "flowfrontface.dat" ? !c.front : !c.right;
        // The front listing is opened in every run, the right one just when the front one was
        // there to be read. Without this condition the check would demand a right listing that the
        // tool never got to.
        const bool opened = std::string(name) == "flowfrontface.dat" || c.front;
        if (missing && opened) {
          EXPECT_TRUE(dir.exists(name)) << name;
          EXPECT_EQ(dir.read(name), "") << name;
        }
      }
    }
  }
}

} // namespace
