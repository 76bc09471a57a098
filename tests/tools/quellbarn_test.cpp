// Quellbarn end to end: dialogue transcripts, output files, failure rows and exit statuses.
#include "support/tool_run.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

using tool_run::Result;
using tool_run::TempDir;

const std::string quellbarn = tool_run::tool_path("quellbarn");

const std::string input_prompt = "Enter name of input formatted real array file: ";
const std::string output_prompt = "Enter name for output formatted real array file: ";

// The three-record example and the two records it gives, each ended by CR LF.
const std::string example_in = "3 2\n1.0 -2.5 0.05\n100, 7 0.25\n";
const std::string example_out =
    "   1.000000      -2.500000      5.0000001E-02\r\n"
    "   100.0000       7.000000      0.2500000    \r\n";

// What standard output shows, redirected, for a run that reads in.dat and writes out.dat.
const std::string success_transcript =
    input_prompt + "- file in.dat read ok.\n\n" + output_prompt + "- file out.dat read ok.\n";

Result run_tool(const TempDir& dir, const std::string& input, void (*before_exec)() = nullptr) {
  return tool_run::run(quellbarn, dir.path(), input, {}, before_exec);
}

// Standard error of a diagnostic: the message line, then the location line in the tool.
void expect_diagnostic(const Result& r, int status, const std::string& message) {
  EXPECT_EQ(r.status, status);
  const std::regex whole(
      std::regex_replace(message, std::regex(R"([.()\[\]\\*+?^$|{}])"), R"(\$&)") +
      "\n Error occurs at QUELLBARN line [0-9]+ in main\\.cpp\n" + tool_run::context_line_pattern);
  EXPECT_TRUE(std::regex_match(r.err, whole)) << r.err;
}

// ---------------------------------------------------------------------------
// At a terminal

// Runs the tool on a pseudo-terminal in `dir`. Each step waits for its text on the
// screen, then types its keys. Returns everything the terminal received and the status.
Result run_at_terminal(const TempDir& dir, const tool_run::TerminalSteps& steps) {
  return tool_run::run_at_terminal(
      [&dir] {
        if (::chdir(dir.path().c_str()) != 0) ::_exit(127);
        ::execl(quellbarn.c_str(), quellbarn.c_str(), static_cast<char*>(nullptr));
      },
      steps);
}

// The lines a terminal shows for `bytes`: CR returns to the line start, LF ends a line.
std::vector<std::string> screen_lines(const std::string& bytes) {
  std::vector<std::string> lines(1);
  std::size_t col = 0;
  for (char c : bytes) {
    if (c == '\r') {
      col = 0;
    } else if (c == '\n') {
      lines.emplace_back();
      col = 0;
    } else {
      std::string& line = lines.back();
      if (line.size() <= col) line.resize(col + 1, ' ');
      line[col++] = c;
    }
  }
  if (lines.back().empty()) lines.pop_back();
  return lines;
}

TEST(QuellbarnTranscript, RedirectedOutputAndTheOutputFile) {
  TempDir dir;
  dir.write("in.dat", example_in);
  Result r = run_tool(dir, "in.dat\nout.dat\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, success_transcript);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(dir.read("out.dat"), example_out);
  EXPECT_EQ(dir.read("in.dat"), example_in);
}

TEST(QuellbarnTranscript, AtATerminal) {
  TempDir dir;
  dir.write("in.dat", example_in);
  // Enter sends CR; the terminal echoes the name and a line end.
  Result r = run_at_terminal(dir, {{input_prompt, "in.dat\r"}, {output_prompt, "out.dat\r"}});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "\r" + input_prompt + "in.dat\r\n\r- file in.dat read ok.\r\n\r\n" +
                       output_prompt + "out.dat\r\n\r- file out.dat read ok.\r\n");
  EXPECT_EQ(screen_lines(r.out),
            (std::vector<std::string>{input_prompt + "in.dat", "- file in.dat read ok.", "",
                                      output_prompt + "out.dat", "- file out.dat read ok."}));
  EXPECT_EQ(dir.read("out.dat"), example_out);
}

TEST(QuellbarnTranscript, MissingInputFileAsksAgain) {
  TempDir dir;
  dir.write("in.dat", example_in);
  Result r = run_tool(dir, "in.txt\nin.dat\nout.dat\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, input_prompt + success_transcript);
  // The names come from a script: the refused one is said on standard error.
  EXPECT_EQ(r.err,
            "quellbarn: \"in.txt\": No such file or directory; asking again for the input file\n");

  Result t = run_at_terminal(
      dir, {{input_prompt, "in.txt\r"}, {input_prompt, "in.dat\r"}, {output_prompt, "out.dat\r"}});
  EXPECT_EQ(t.status, 0);
  EXPECT_EQ(screen_lines(t.out),
            (std::vector<std::string>{input_prompt + "in.txt", input_prompt + "in.dat",
                                      "- file in.dat read ok.", "", output_prompt + "out.dat",
                                      "- file out.dat read ok."}));
}

// Enter alone: the layer asks for the name itself; the tool's own name stays blank.
TEST(QuellbarnTranscript, BlankInputNameIsAskedForByTheLayer) {
  TempDir dir;
  dir.write("in.dat", example_in);
  Result r = run_tool(dir, "\nin.dat\nout.dat\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, input_prompt + "Please enter file name\n UNIT 10:- file  read ok.\n\n" +
                       output_prompt + "- file out.dat read ok.\n");
  EXPECT_EQ(dir.read("out.dat"), example_out);
}

// The job takes no arguments; --help and --version answer without touching a file.
TEST(QuellbarnTranscript, CommandLine) {
  TempDir dir;
  Result help = tool_run::run(quellbarn, dir.path(), "", {"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(tool_run::first_line(help.out), "Usage: quellbarn [OPTION]...");
  Result version = tool_run::run(quellbarn, dir.path(), "", {"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out.rfind("quellbarn ", 0), 0u) << version.out;
  Result unknown = tool_run::run(quellbarn, dir.path(), "in.dat\nout.dat\n", {"in.dat"});
  EXPECT_EQ(unknown.status, 2);
  EXPECT_EQ(unknown.out, "");
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

// ---------------------------------------------------------------------------
// Failure rows

TEST(QuellbarnFailures, DiagnosticsEndTheRunWithTheirSeverity) {
  struct Case {
    const char* what;
    std::string input_file; ///< content of in.dat
    std::string typed;      ///< standard input
    int status;
    std::string message;
    std::string out; ///< standard output
  };
  const std::string after_input = input_prompt + "- file in.dat read ok.\n\n" + output_prompt;
  const Case cases[] = {
      {"malformed input name", example_in, "in//dat\n", 8,
       "The value of the FILE specifier in an OPEN statement is invalid (unit=10).", input_prompt},
      {"input name is a directory", example_in, "sub\n", 8,
       "An I/O statement cannot be executed for a directory (unit=10).", input_prompt},
      {"input open refused by the system", example_in, "loop\n", 12,
       "An I/O error was detected (system call=open, errno=40, unit=10).", input_prompt},
      {"empty input file", "", "in.dat\n", 12,
       "An endfile record was detected in a READ statement (unit=10).", input_prompt},
      {"blank input file", "\n   \n", "in.dat\n", 12,
       "An endfile record was detected in a READ statement (unit=10).", input_prompt},
      {"standard input ends at the first prompt", example_in, "", 12,
       "An endfile record was detected in a READ statement (unit=5).", input_prompt},
      {"standard input ends while the layer asks", example_in, "\n", 12,
       "An endfile record was detected in a READ statement (unit=5).",
       input_prompt + "Please enter file name\n UNIT 10:"},
      {"standard input ends at the second prompt", example_in, "in.dat\n", 12,
       "An endfile record was detected in a READ statement (unit=5).", after_input},
      {"malformed output name", example_in, "in.dat\nout//x\n", 8,
       "The value of the FILE specifier in an OPEN statement is invalid (unit=20).", after_input},
      {"output name is a directory", example_in, "in.dat\nsub\n", 8,
       "An I/O statement cannot be executed for a directory (unit=20).", after_input},
      {"output directory missing", example_in, "in.dat\nnodir/out.dat\n", 12,
       "An I/O error was detected (system call=open, errno=2, unit=20).", after_input},
      {"output device full", example_in, "in.dat\n/dev/full\n", 12,
       "An I/O error was detected (system call=write, errno=28, unit=20).", after_input},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    dir.write("in.dat", c.input_file);
    std::filesystem::create_directory(dir / "sub");
    std::filesystem::create_symlink("loop", dir / "loop");
    Result r = run_tool(dir, c.typed);
    expect_diagnostic(r, c.status, c.message);
    EXPECT_EQ(r.out, c.out);
    EXPECT_FALSE(dir.exists("out.dat"));
  }
}

// The tool's own two messages go to standard output and end the run with status 1;
// the output file is never opened.
TEST(QuellbarnFailures, ReadErrorAndUnexpectedEndAreReportedOnTheConsole) {
  struct Case {
    const char* what;
    std::string input_file;
    std::string message;
  };
  const std::string read_error = "Error reading array from file in.dat\n";
  const std::string unexpected_end = "Unexpected end encountered to file in.dat\n";
  const Case cases[] = {
      {"header value not an integer", "3.0 2\n1 2 3\n4 5 6\n", read_error},
      {"header count out of range", "3 2147483648\n", read_error},
      {"quoted header value", "'3' 2\n", read_error},
      {"row value not a real number", "3 2\n1 2 x\n4 5 6\n", read_error},
      {"row value beyond the largest real", "3 2\n1 2 3\n4 1E39 6\n", read_error},
      {"long word for infinity", "2 1\nINFINITY 1\n", read_error},
      {"bad repeat count in a row", "3 1\n0*1 2 3\n", read_error},
      {"one of two rows", "3 2\n1 2 3\n", unexpected_end},
      {"last row incomplete", "3 2\n1 2 3\n4 5\n", unexpected_end},
      {"rows without values still need their records", "0 2\nx\n", unexpected_end},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    dir.write("in.dat", c.input_file);
    Result r = run_tool(dir, "in.dat\nout.dat\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, input_prompt + c.message);
    // Standard error says which record (and value) could not be read.
    EXPECT_TRUE(std::regex_match(
        r.err, std::regex("quellbarn: in\\.dat (record [0-9]+: .+|ends after record [0-9]+)\n")))
        << r.err;
    EXPECT_FALSE(dir.exists("out.dat"));
  }
}

// No terminal (message 912 falls back to standard error) and a memory ceiling: an
// address-space limit, or the sanitizer allocator's own where it owns the address space.
void no_terminal_and_little_memory() {
  ::setsid();
  ::setenv("ASAN_OPTIONS", "allocator_may_return_null=1:max_allocation_size_mb=1024", 1);
#if !defined(__SANITIZE_ADDRESS__)
  rlimit limit{1u << 30, 1u << 30};
  ::setrlimit(RLIMIT_AS, &limit);
#endif
}

// The sanitizer allocator notes each refused allocation on standard error.
std::string without_sanitizer_notes(const std::string& err) {
  return std::regex_replace(err,
                            std::regex("==[0-9]+==WARNING: AddressSanitizer failed to "
                                       "allocate [0-9a-fx]+ bytes\n"),
                            "");
}

TEST(QuellbarnFailures, ArrayThatCannotBeCreatedIsMessage912) {
  struct Case {
    const char* header;
    const char* required;
  };
  const Case cases[] = {
      {"20000 20000", "01562501"},
      // 4.9e9 elements: the count overflows 32 bits, the size shown does not.
      {"70000 70000", "19140626"},
      {"2147483647 2147483647", "18014398492704769"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.header);
    TempDir dir;
    dir.write("in.dat", std::string(c.header) + "\n1 2 3\n");
    Result r = run_tool(dir, "in.dat\nout.dat\n", no_terminal_and_little_memory);
    EXPECT_EQ(r.status, 16);
    EXPECT_EQ(without_sanitizer_notes(r.err),
              "qvr0912i-u line 15 The dynamic area cannot be reserved because of insufficient "
              "area. The used size is 00000000KB. The required size is " +
                  std::string(c.required) + "KB.\n");
    EXPECT_EQ(r.out, input_prompt);
    EXPECT_FALSE(dir.exists("out.dat"));
  }
}

// ---------------------------------------------------------------------------
// What the input may look like, and what the output becomes

struct CopyCase {
  const char* what;
  std::string input_file;
  std::string output_file;
};

void expect_copies(const CopyCase& c) {
  SCOPED_TRACE(c.what);
  TempDir dir;
  dir.write("in.dat", c.input_file);
  Result r = run_tool(dir, "in.dat\nout.dat\n");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, success_transcript);
  EXPECT_TRUE(dir.exists("out.dat"));
  EXPECT_EQ(dir.read("out.dat"), c.output_file);
}

TEST(QuellbarnCopy, HeaderAndRowLayouts) {
  const std::string three =
      "   1.000000       2.000000       3.000000    \r\n"
      "   4.000000       5.000000       6.000000    \r\n";
  const CopyCase cases[] = {
      {"header on two records after blank ones", "\n   \n3\n2\n1 2 3\n4 5 6\n", three},
      {"rest of the header record ignored", "3 2 1 LAYER\n1 2 3\n4 5 6\n", three},
      {"surplus values ignored, a row split over records", "3 2\n1 2 3 99 98\n4\n\n5\n 6\n", three},
      {"tabs and commas separate values", "3,2\n1\t2,3\n4 ,5, 6\n", three},
      {"CR LF line ends", "3 2\r\n1 2 3\r\n4 5 6\r\n", three},
      {"repeat counts", "3 2\n1 2 3\n4 2*5\n",
       "   1.000000       2.000000       3.000000    \r\n"
       "   4.000000       5.000000       5.000000    \r\n"},
      {"ten values in a row", "10 1\n1 2 3 4 5 6 7 8 9 10\n",
       "   1.000000       2.000000       3.000000       4.000000       5.000000    "
       "   6.000000       7.000000    \r\n"
       "   8.000000       9.000000       10.00000    \r\n"},
      {"infinities at the left of their fields", "3 1\nINF -inf 1E10\n",
       " Inf" + std::string(12, ' ') + "-Inf" + std::string(12, ' ') + "1.0000000E+10\r\n"},
      {"no rows", "3 0\n", ""},
  };
  for (const CopyCase& c : cases) expect_copies(c);
}

TEST(QuellbarnCopy, ExistingOutputFileIsReplacedOnlyWhenWritten) {
  TempDir dir;
  dir.write("in.dat", example_in);
  dir.write("out.dat", std::string(1000, 'x'));
  ASSERT_EQ(run_tool(dir, "in.dat\nout.dat\n").status, 0);
  EXPECT_EQ(dir.read("out.dat"), example_out);

  // No rows: no record reaches the file, which keeps its former content.
  dir.write("in.dat", "3 0\n");
  dir.write("out.dat", std::string(1000, 'x'));
  ASSERT_EQ(run_tool(dir, "in.dat\nout.dat\n").status, 0);
  EXPECT_EQ(dir.read("out.dat"), std::string(1000, 'x'));
}

TEST(QuellbarnCopy, TypedNamesKeepLeadingBlanksAndLoseTrailingOnes) {
  TempDir dir;
  dir.write("in.dat", example_in);
  Result r = run_tool(dir, "in.dat   \nout.dat  \n");
  EXPECT_EQ(r.out, success_transcript);
  EXPECT_EQ(dir.read("out.dat"), example_out);

  // " in.dat" is another file; missing, it makes the tool ask again.
  r = run_tool(dir, " in.dat\nin.dat\n out.dat\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, input_prompt + input_prompt + "- file in.dat read ok.\n\n" + output_prompt +
                       "- file  out.dat read ok.\n");
  EXPECT_EQ(dir.read(" out.dat"), example_out);
}

} // namespace
