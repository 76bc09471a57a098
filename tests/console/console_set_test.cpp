// Console convention set: free-format input, opening, console records, G14.7 rows, diagnostics.
#include <recio/console.h>
#include <recio/recio.h>

#include "oracle/field_tables.h"
#include "os/os_file.h"
#include "support/tool_run.h"

#include <gtest/gtest.h>

#include <bit>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <regex>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <pty.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace io = recio::console_set;
using io::IoOutcome;
using recio::FixedFormat;
using recio::FreeItem;
using recio::OpenStatus;
using recio::OutItem;
using tool_run::TempDir;

constexpr io::Handles handle_all{.end = true, .error = true};

std::string hex_bits(float f) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%08x", std::bit_cast<std::uint32_t>(f));
  return buf;
}

// ---------------------------------------------------------------------------
// Running a routine under run_program in a child process

// What a child left behind: its status (exit status, or 128 + signal), standard output
// (everything, at a terminal) and standard error (empty at a terminal: it goes to `out`).
using ChildRun = tool_run::Result;

// Standard input from `input`, standard output and error to files; the child has no
// terminal of its own, so a message meant for the terminal falls back to standard error.
ChildRun run_redirected(int (*routine)(), const std::string& input, void (*setup)() = nullptr) {
  TempDir io_dir;
  io_dir.write("in", input);
  std::fflush(nullptr);
  pid_t pid = ::fork();
  if (pid == 0) {
    ::setsid();
    int in = ::open((io_dir / "in").c_str(), O_RDONLY);
    int out = ::open((io_dir / "out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    int err = ::open((io_dir / "err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    ::dup2(in, 0);
    ::dup2(out, 1);
    ::dup2(err, 2);
    if (setup) setup();
    ::_exit(io::run_program(routine));
  }
  ChildRun r;
  r.status = tool_run::wait_status(pid);
  r.out = io_dir.read("out");
  r.err = io_dir.read("err");
  return r;
}

// All three standard streams on a pseudo-terminal, which is also the controlling
// terminal. Each step waits for its text to appear on the screen, then types its keys.
ChildRun run_at_terminal(int (*routine)(), const tool_run::TerminalSteps& steps = {}) {
  std::fflush(nullptr);
  return tool_run::run_at_terminal([routine] { ::_exit(io::run_program(routine)); }, steps);
}

// The location line of a diagnostic raised by a statement of this file.
const std::string location_pattern =
    " Error occurs at [A-Za-z_0-9]+ line [0-9]+ in console_set_test\\.cpp\n";

void expect_diagnostic(const ChildRun& r, int status, const std::string& message) {
  EXPECT_EQ(r.status, status);
  ASSERT_GE(r.err.size(), message.size() + 1) << r.err;
  EXPECT_EQ(r.err.substr(0, message.size() + 1), message + "\n");
  EXPECT_TRUE(std::regex_match(r.err.substr(message.size() + 1),
                               std::regex(location_pattern + tool_run::context_line_pattern)))
      << r.err;
}

const FixedFormat& format_of(const char* text);

// Parameters of the routines below, set before the child is started.
std::string g_path;
std::string g_name;
OpenStatus g_status = OpenStatus::old;

// ---------------------------------------------------------------------------
// Free-format input

// A file holding `content`, opened on unit 30 with status old, closed at the end.
class FreeReadTest : public testing::Test {
protected:
  void open_with(const std::string& content) {
    dir_.write("data", content);
    ASSERT_EQ(io::open_unit(30, (dir_ / "data").string(), OpenStatus::old, handle_all),
              IoOutcome::ok);
  }
  void TearDown() override { io::close_unit(30); }

  TempDir dir_;
};

struct FreeCase {
  const char* input;
  const char* kinds; ///< one letter per item: 'i' integer, 'r' 4-byte real
  IoOutcome outcome;
  std::vector<std::int32_t> ints; ///< expected integer items in order (sentinel: kept)
  std::vector<float> reals;       ///< expected real items in order (sentinel: kept)
};

constexpr std::int32_t int_sentinel = -7777;
constexpr float real_sentinel = -7777.0f;
const float inf = std::numeric_limits<float>::infinity();

TEST_F(FreeReadTest, IntegerAndRealValues) {
  const FreeCase cases[] = {
      // Integers: optional sign and digits only.
      {"+104", "i", IoOutcome::ok, {104}, {}},
      {"-2147483648 2147483647", "ii", IoOutcome::ok, {INT32_MIN, INT32_MAX}, {}},
      {"-", "i", IoOutcome::ok, {0}, {}},
      {"104.0", "i", IoOutcome::error, {int_sentinel}, {}},
      {"1E3", "i", IoOutcome::error, {int_sentinel}, {}},
      {"2147483648", "i", IoOutcome::error, {int_sentinel}, {}},
      {"-2147483649", "i", IoOutcome::error, {int_sentinel}, {}},
      // Reals: mantissa, exponent letter or bare signed exponent.
      {"1.5-3", "r", IoOutcome::ok, {}, {0.0015f}},
      {"2D1", "r", IoOutcome::ok, {}, {20.0f}},
      {"1q2", "r", IoOutcome::ok, {}, {100.0f}},
      {"-.5", "r", IoOutcome::ok, {}, {-0.5f}},
      {".5 5.", "rr", IoOutcome::ok, {}, {0.5f, 5.0f}},
      {"1E", "r", IoOutcome::ok, {}, {1.0f}},
      {"42", "r", IoOutcome::ok, {}, {42.0f}},
      {"3.4028235E38", "r", IoOutcome::ok, {}, {std::numeric_limits<float>::max()}},
      {"1E39", "r", IoOutcome::error, {}, {real_sentinel}},
      {"-1E39", "r", IoOutcome::error, {}, {real_sentinel}},
      // Only 10 significant digits count, the rest dropped without rounding: the full
      // value lies above the midpoint of 1 and the next float, the first 10 digits below.
      {"1.0000000599", "r", IoOutcome::ok, {}, {1.0f}},
      // Leading zeros are not significant: 1.000000060 lies above that midpoint.
      {"0001.00000006", "r", IoOutcome::ok, {}, {1.00000012f}},
      {"1.234567890123", "r", IoOutcome::ok, {}, {1.234567890f}},
      // Words in their short form only; no logical constants.
      {"inf -INF +Inf", "rrr", IoOutcome::ok, {}, {inf, -inf, inf}},
      {"INFINITY", "r", IoOutcome::error, {}, {real_sentinel}},
      {"T", "r", IoOutcome::error, {}, {real_sentinel}},
      {".FALSE.", "r", IoOutcome::error, {}, {real_sentinel}},
      // Quotes, bad repeat counts, and ")" is part of the token.
      {"'3'", "r", IoOutcome::error, {}, {real_sentinel}},
      {"\"3\"", "i", IoOutcome::error, {int_sentinel}, {}},
      {"*5", "r", IoOutcome::error, {}, {real_sentinel}},
      {"0*5", "r", IoOutcome::error, {}, {real_sentinel}},
      {"1.5*2", "r", IoOutcome::error, {}, {real_sentinel}},
      {"1.0)", "r", IoOutcome::error, {}, {real_sentinel}},
      // Separators, null values, slash and repeat counts.
      {"1.5,,2.5", "rrr", IoOutcome::ok, {}, {1.5f, real_sentinel, 2.5f}},
      {",2.5", "rr", IoOutcome::ok, {}, {real_sentinel, 2.5f}},
      {"1.5 , 2.5", "rr", IoOutcome::ok, {}, {1.5f, 2.5f}},
      {"1.5,\n,2.5", "rrr", IoOutcome::ok, {}, {1.5f, real_sentinel, 2.5f}},
      {"3*2.0", "rrr", IoOutcome::ok, {}, {2.0f, 2.0f, 2.0f}},
      {"2* 4.0", "rrr", IoOutcome::ok, {}, {real_sentinel, real_sentinel, 4.0f}},
      {"2*,4.0", "rrr", IoOutcome::ok, {}, {real_sentinel, real_sentinel, 4.0f}},
      {"2*7 9", "iii", IoOutcome::ok, {7, 7, 9}, {}},
      {"1.0 / 5.0", "rrr", IoOutcome::ok, {}, {1.0f, real_sentinel, real_sentinel}},
      {"1\t2", "ii", IoOutcome::ok, {1, 2}, {}},
      // Empty and blank records are passed over; the file may end during the search.
      {"\n  \n\t\n3\n\n4", "ii", IoOutcome::ok, {3, 4}, {}},
      {"", "i", IoOutcome::end, {int_sentinel}, {}},
      {"5\n  \n", "ii", IoOutcome::end, {5, int_sentinel}, {}},
      // A bad value stops the statement; earlier items keep their new values.
      {"1.0 abc 3.0", "rrr", IoOutcome::error, {}, {1.0f, real_sentinel, real_sentinel}},
      // One CR before the LF belongs to the line end; any other CR is a character.
      {"1 2\r\n", "ii", IoOutcome::ok, {1, 2}, {}},
      {"1 2\r\r\n", "ii", IoOutcome::error, {1, int_sentinel}, {}},
      {"1\r 2", "ii", IoOutcome::error, {int_sentinel, int_sentinel}, {}},
  };
  for (const FreeCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "input \"" << c.input << "\" items " << c.kinds);
    open_with(c.input);
    std::vector<std::int32_t> ints(std::strlen(c.kinds), int_sentinel);
    std::vector<float> reals(std::strlen(c.kinds), real_sentinel);
    std::vector<FreeItem> items;
    for (std::size_t k = 0; c.kinds[k] != '\0'; ++k)
      items.push_back(c.kinds[k] == 'i' ? FreeItem::int32(ints[k]) : FreeItem::real4(reals[k]));
    EXPECT_EQ(io::read_free(30, items, handle_all), c.outcome);
    std::size_t ni = 0;
    std::size_t nr = 0;
    for (std::size_t k = 0; c.kinds[k] != '\0'; ++k) {
      if (c.kinds[k] == 'i') {
        ASSERT_LT(ni, c.ints.size());
        EXPECT_EQ(ints[k], c.ints[ni++]) << "item " << k + 1;
      } else {
        ASSERT_LT(nr, c.reals.size());
        const float want = c.reals[nr++];
        EXPECT_EQ(hex_bits(reals[k]), hex_bits(want)) << "item " << k + 1 << ": " << reals[k];
      }
    }
    io::close_unit(30);
  }
}

TEST_F(FreeReadTest, NanKeepsItsSign) {
  open_with("nan -NaN");
  float a = 0;
  float b = 0;
  const FreeItem items[] = {FreeItem::real4(a), FreeItem::real4(b)};
  ASSERT_EQ(io::read_free(30, items, handle_all), IoOutcome::ok);
  EXPECT_TRUE(std::isnan(a) && !std::signbit(a));
  EXPECT_TRUE(std::isnan(b) && std::signbit(b));
}

// Each statement starts with a new record: the rest of the last record used is dropped,
// after a complete statement and after a bad value alike.
TEST_F(FreeReadTest, StatementsStartOnTheNextRecord) {
  open_with("1 2 3\n\n4 5\n6 oops 7\n8\n9");
  std::int32_t a = 0;
  std::int32_t b = 0;
  std::int32_t c = 0;
  const FreeItem two[] = {FreeItem::int32(a), FreeItem::int32(b)};
  const FreeItem three[] = {FreeItem::int32(a), FreeItem::int32(b), FreeItem::int32(c)};
  ASSERT_EQ(io::read_free(30, two, handle_all), IoOutcome::ok);
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 2);
  // The empty record is the one the next statement starts with; the search passes it.
  ASSERT_EQ(io::read_free(30, two, handle_all), IoOutcome::ok);
  EXPECT_EQ(a, 4);
  EXPECT_EQ(b, 5);
  EXPECT_EQ(io::read_free(30, three, handle_all), IoOutcome::error);
  EXPECT_EQ(a, 6);
  ASSERT_EQ(io::read_free(30, std::span(three, 1), handle_all), IoOutcome::ok);
  EXPECT_EQ(a, 8);
  // A statement without items still consumes one record.
  ASSERT_EQ(io::read_free(30, std::span<const FreeItem>{}, handle_all), IoOutcome::ok);
  EXPECT_EQ(io::read_free(30, std::span<const FreeItem>{}, handle_all), IoOutcome::end);
}

TEST_F(FreeReadTest, ArraySectionReadsLikeItsElements) {
  open_with("1.0 2*2.5\n,, 4\n\n5 6 7\n8/\n");
  std::vector<float> row(6, -1.0f);
  ASSERT_EQ(io::read_free(30, std::span<float>(row).first(5), handle_all), IoOutcome::ok);
  EXPECT_EQ(row, (std::vector<float>{1.0f, 2.5f, 2.5f, -1.0f, 4.0f, -1.0f}));
  ASSERT_EQ(io::read_free(30, std::span<float>(row), handle_all), IoOutcome::ok);
  EXPECT_EQ(row, (std::vector<float>{5.0f, 6.0f, 7.0f, 8.0f, 4.0f, -1.0f}));
  EXPECT_EQ(io::read_free(30, std::span<float>(row), handle_all), IoOutcome::end);
}

// Rows whose last record before the end of the unit's first read ahead (256 KiB) ends
// a few bytes before it, a record longer than that (kept whole in a spill), and a last
// line without line end: the scanner reads up to 16 bytes past a value, which must be
// the unit's own (the address sanitizer build sees any other).
TEST_F(FreeReadTest, ArraySectionsAtTheEdgesOfTheReadAhead) {
  constexpr std::size_t read_ahead = 256 * 1024;
  const auto value_of = [](std::size_t i) { return static_cast<float>(i % 100000) + 0.25f; };
  const auto token = [](std::size_t i) {
    const char* forms[] = {"%zu.25", "%zu25E-2", "%zu.25D0"};
    char t[32];
    std::snprintf(t, sizeof t, forms[i % 3], i % 100000);
    return std::string(t);
  };
  for (const std::size_t gap : std::initializer_list<std::size_t>{1, 2, 3, 5, 8, 13, 16, 17}) {
    std::string text;
    std::size_t i = 0;
    // Lines of ten until near the edge, then one line of two values, blanks between them,
    // whose second value ends `gap` bytes before the edge, then more lines.
    while (text.size() < read_ahead - 400) {
      for (int k = 0; k < 10; ++k, ++i) text += token(i) + (k == 9 ? "\n" : k == 3 ? ", " : " ");
    }
    text += token(i++);
    const std::string last_before_edge = token(i++);
    text.append(read_ahead - gap - 1 - last_before_edge.size() - text.size(), ' ');
    text += last_before_edge + '\n';
    for (int k = 0; k < 2000; ++k, ++i) text += token(i) + (k % 10 == 9 ? "\n" : " ");
    const std::size_t short_values = i;
    for (int k = 0; k < 40000; ++k, ++i) text += token(i) + (k < 39999 ? "\t" : "\n");
    text += token(i) + " " + token(i + 1);
    i += 2;
    ASSERT_EQ(text.find('\n', read_ahead - gap - 1), read_ahead - gap - 1);
    open_with(text);

    std::size_t next = 0;
    for (const std::size_t n : {short_values, std::size_t{40000}, std::size_t{2}}) {
      std::vector<float> row(n, -1.0f);
      ASSERT_EQ(io::read_free(30, std::span<float>(row), handle_all), IoOutcome::ok) << gap;
      for (std::size_t k = 0; k < n; ++k, ++next)
        ASSERT_EQ(hex_bits(row[k]), hex_bits(value_of(next)))
            << "gap " << gap << ", value " << next;
    }
    std::vector<float> more(1);
    EXPECT_EQ(io::read_free(30, std::span<float>(more), handle_all), IoOutcome::end);
    io::close_unit(30);
  }
}

// ---------------------------------------------------------------------------
// Opening and closing

class OpenTest : public testing::Test {
protected:
  void SetUp() override {
    old_cwd_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_.path());
  }
  void TearDown() override {
    io::close_unit(30);
    std::filesystem::current_path(old_cwd_);
  }
  std::int32_t first_value_of_unit_30() {
    std::int32_t v = 0;
    const FreeItem item[] = {FreeItem::int32(v)};
    EXPECT_EQ(io::read_free(30, item, handle_all), IoOutcome::ok);
    return v;
  }

  TempDir dir_;
  std::filesystem::path old_cwd_;
};

TEST_F(OpenTest, TrailingBlanksAreDroppedLeadingOnesKept) {
  dir_.write("in.dat", "8\n");
  dir_.write(" in.dat", "7\n");
  std::string padded = "in.dat";
  padded.resize(120, ' ');
  ASSERT_EQ(io::open_unit(30, padded, OpenStatus::old, {.error = true}), IoOutcome::ok);
  EXPECT_EQ(first_value_of_unit_30(), 8);
  io::close_unit(30);
  padded = " in.dat";
  padded.resize(120, ' ');
  ASSERT_EQ(io::open_unit(30, padded, OpenStatus::old, {.error = true}), IoOutcome::ok);
  EXPECT_EQ(first_value_of_unit_30(), 7);
}

TEST_F(OpenTest, MissingFileUnderOldIsHandedBackAndLeavesTheUnitFree) {
  EXPECT_EQ(io::open_unit(30, "absent.dat", OpenStatus::old, {.error = true}), IoOutcome::error);
  EXPECT_EQ(io::open_unit(30, "nodir/absent.dat", OpenStatus::old, {.error = true}),
            IoOutcome::error);
  EXPECT_FALSE(dir_.exists("absent.dat"));
  // The number is free: closing does nothing, and it opens on another file.
  io::close_unit(30);
  dir_.write("there.dat", "3");
  ASSERT_EQ(io::open_unit(30, "there.dat", OpenStatus::old, {.error = true}), IoOutcome::ok);
  EXPECT_EQ(first_value_of_unit_30(), 3);
}

TEST_F(OpenTest, UnknownCreatesAMissingFileEmpty) {
  ASSERT_EQ(io::open_unit(30, "new.dat", OpenStatus::unknown), IoOutcome::ok);
  io::close_unit(30);
  ASSERT_TRUE(dir_.exists("new.dat"));
  EXPECT_EQ(dir_.read("new.dat"), "");
}

// A file that received records holds just them after close; one that received none
// keeps its former content.
TEST_F(OpenTest, CloseCutsTheFileAfterTheRecordsWritten) {
  const std::string former(1000, 'x');
  dir_.write("out.dat", former);
  ASSERT_EQ(io::open_unit(30, "out.dat", OpenStatus::unknown), IoOutcome::ok);
  io::close_unit(30);
  EXPECT_EQ(dir_.read("out.dat"), former);

  ASSERT_EQ(io::open_unit(30, "out.dat", OpenStatus::unknown), IoOutcome::ok);
  const FixedFormat f = FixedFormat::parse("(A)");
  const OutItem first[] = {OutItem::of_text("first")};
  const OutItem second[] = {OutItem::of_text("second")};
  io::write_fixed(30, f, first);
  io::write_fixed(30, f, second);
  io::close_unit(30);
  EXPECT_EQ(dir_.read("out.dat"), "first\r\nsecond\r\n");
}

// Refused for writing, the file is opened for reading only.
int deny_read_write(const char* path, int flags, mode_t mode) {
  if ((flags & O_ACCMODE) == O_RDWR) {
    errno = EACCES;
    return -1;
  }
  return ::open(path, flags, mode);
}

TEST_F(OpenTest, ReadOnlyFallbackReadsAndRefusesWrites) {
  dir_.write("ro.dat", "12\n");
  recio::os_calls().open = deny_read_write;
  IoOutcome opened = io::open_unit(30, "ro.dat", OpenStatus::old, {.error = true});
  recio::reset_os_calls();
  ASSERT_EQ(opened, IoOutcome::ok);
  EXPECT_EQ(first_value_of_unit_30(), 12);
  io::close_unit(30);

  g_name = (dir_ / "ro.dat").string();
  ChildRun r = run_redirected(
      [] {
        recio::os_calls().open = deny_read_write;
        io::open_unit(30, g_name, OpenStatus::unknown);
        const OutItem item[] = {OutItem::of_text("x")};
        io::write_fixed(30, FixedFormat::parse("(A)"), item);
        return 0;
      },
      "");
  expect_diagnostic(r, 12, "An I/O error was detected (system call=write, errno=9, unit=30).");
  EXPECT_EQ(dir_.read("ro.dat"), "12\n");
}

int open_g_name() {
  io::open_unit(10, g_name, g_status, {.error = true});
  return 0;
}

TEST(OpenDiagnostics, MalformedNamesDirectoriesAndRefusals) {
  TempDir dir;
  std::filesystem::create_directory(dir / "sub");
  std::filesystem::create_symlink("loop", dir / "loop");
  const std::string base = dir.path().string();
  const std::string bad_name =
      "The value of the FILE specifier in an OPEN statement is invalid (unit=10).";
  struct Case {
    std::string name;
    OpenStatus status;
    int exit_status;
    std::string message;
  };
  const Case cases[] = {
      {base + "//x.dat", OpenStatus::old, 8, bad_name},
      {base + "/sub\\/x", OpenStatus::unknown, 8, bad_name},
      {"in /x.dat", OpenStatus::old, 8, bad_name},
      {std::string(119, 'a') + "/", OpenStatus::unknown, 8, bad_name},
      {base + "/sub", OpenStatus::old, 8,
       "An I/O statement cannot be executed for a directory (unit=10)."},
      // A slash followed by blanks of the padding is not malformed: this is a directory.
      {base + "/sub/" + std::string(20, ' '), OpenStatus::unknown, 8,
       "An I/O statement cannot be executed for a directory (unit=10)."},
      {base + "/nodir/out.dat", OpenStatus::unknown, 12,
       "An I/O error was detected (system call=open, errno=2, unit=10)."},
      {base + "/loop", OpenStatus::old, 12,
       "An I/O error was detected (system call=open, errno=40, unit=10)."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g_name = c.name;
    g_status = c.status;
    expect_diagnostic(run_redirected(open_g_name, ""), c.exit_status, c.message);
  }
}

int too_many_files(const char*, int, mode_t) {
  errno = EMFILE;
  return -1;
}

TEST(OpenDiagnostics, SystemRefusalShowsTheCallAndItsErrorNumber) {
  ChildRun r = run_redirected(
      [] {
        recio::os_calls().open = too_many_files;
        io::open_unit(20, "any.dat", OpenStatus::unknown);
        return 0;
      },
      "");
  expect_diagnostic(r, 12, "An I/O error was detected (system call=open, errno=24, unit=20).");
}

// A blank name makes the layer ask; an empty, blank or malformed answer asks again.
TEST(OpenDiagnostics, BlankNameIsAskedForOnStandardInput) {
  TempDir dir;
  dir.write("answer.dat", "41\n");
  g_path = (dir / "answer.dat").string();
  ChildRun r = run_redirected(
      [] {
        io::open_unit(10, std::string(120, ' '), OpenStatus::old, {.error = true});
        std::int32_t v = 0;
        const FreeItem item[] = {FreeItem::int32(v)};
        io::read_free(10, item, {});
        return v;
      },
      "\n   \nsome//where\n" + (g_path + "   \n"));
  const std::string question = "Please enter file name\n UNIT 10:";
  EXPECT_EQ(r.out, question + question + question + question);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 41);
}

TEST(OpenDiagnostics, StandardInputEndingWhileAskingIsEndOfFile) {
  ChildRun r = run_redirected(
      [] {
        io::open_unit(20, "", OpenStatus::unknown);
        return 0;
      },
      "\n");
  EXPECT_EQ(r.out, "Please enter file name\n UNIT 20:Please enter file name\n UNIT 20:");
  expect_diagnostic(r, 12, "An endfile record was detected in a READ statement (unit=5).");
}

// ---------------------------------------------------------------------------
// Reads that end the run

TEST(ReadDiagnostics, UnhandledEndOfFileOnAFileOrStandardInput) {
  TempDir dir;
  dir.write("empty.dat", "");
  g_path = (dir / "empty.dat").string();
  ChildRun r = run_redirected(
      [] {
        io::open_unit(10, g_path, OpenStatus::old, {.error = true});
        std::int32_t a = 0;
        const FreeItem item[] = {FreeItem::int32(a)};
        io::read_free(10, item, {.error = true});
        return 0;
      },
      "");
  expect_diagnostic(r, 12, "An endfile record was detected in a READ statement (unit=10).");

  // Lines are cut or blank-padded to the item; the CR of the line end is dropped.
  r = run_redirected(
      [] {
        char name[8] = {};
        const OutItem echo[] = {OutItem::of_text(std::string_view(name, 8))};
        for (;;) {
          io::read_record(5, name);
          io::write_fixed(6, format_of("(' [',A,']')"), echo);
        }
        return 0;
      },
      "abc\r\n123456789\n\n");
  EXPECT_EQ(r.out, "[abc     ]\n[12345678]\n[        ]\n");
  expect_diagnostic(r, 12, "An endfile record was detected in a READ statement (unit=5).");
}

// A diagnostic closes the units as a normal end does: what was written stays.
TEST(ReadDiagnostics, FilesKeepTheirRecords) {
  TempDir dir;
  g_path = (dir / "kept.dat").string();
  ChildRun r = run_redirected(
      [] {
        io::open_unit(20, g_path, OpenStatus::unknown);
        const float row[] = {1.0f, 2.0f};
        io::write_fixed(20, format_of("(7(1X,1PG14.7))"), row);
        char name[4];
        io::read_record(5, name);
        return 0;
      },
      "");
  expect_diagnostic(r, 12, "An endfile record was detected in a READ statement (unit=5).");
  EXPECT_EQ(dir.read("kept.dat"), "   1.000000       2.000000    \r\n");
}

ssize_t refuse_read(int, void*, size_t) {
  errno = EIO;
  return -1;
}

TEST(ReadDiagnostics, RefusedReadShowsTheSystemCall) {
  TempDir dir;
  dir.write("in.dat", "1 2\n");
  g_path = (dir / "in.dat").string();
  ChildRun r = run_redirected(
      [] {
        io::open_unit(10, g_path, OpenStatus::old, {.error = true});
        recio::os_calls().read = refuse_read;
        std::int32_t a = 0;
        const FreeItem item[] = {FreeItem::int32(a)};
        io::read_free(10, item, handle_all);
        return 0;
      },
      "");
  expect_diagnostic(r, 12, "An I/O error was detected (system call=read, errno=5, unit=10).");
}

// ---------------------------------------------------------------------------
// Console records

const FixedFormat& format_of(const char* text) {
  static std::vector<std::pair<std::string, FixedFormat>> formats;
  for (const auto& [t, f] : formats)
    if (t == text) return f;
  formats.emplace_back(text, FixedFormat::parse(text));
  return formats.back().second;
}

void say(const char* literal_format, bool advance = true) {
  io::write_fixed(6, format_of(literal_format), io::no_items, advance);
}

// The four records of the first part of the dialogue.
int dialogue_records() {
  say("(' Enter name of input formatted real array file: ')", false);
  say("(' - file in.dat read ok.')");
  io::write_free(6);
  say("(' Enter name for output formatted real array file: ')", false);
  return 0;
}

// A format that is not one, and an item its descriptor cannot take, are diagnostics of
// the set (62 and 61, shown by number) whose last line names the format's fault.
TEST(ConsoleRecords, MalformedFormatAndMismatchedItemAreDiagnostics) {
  ChildRun r = run_redirected(
      [] {
        say("(' Enter ',7Q15.6)");
        return 0;
      },
      "");
  expect_diagnostic(r, 12, "An I/O error was detected (message 62, unit=6).");
  EXPECT_NE(r.err.find(": format \"(' Enter ',7Q15.6)\": unknown_descriptor at "
                       "column 13\n"),
            std::string::npos)
      << r.err;
  r = run_redirected(
      [] {
        const OutItem text[] = {OutItem::of_text("x")};
        io::write_fixed(6, format_of("(F10.5)"), text);
        return 0;
      },
      "");
  expect_diagnostic(r, 12, "An I/O error was detected (message 61, unit=6).");
  EXPECT_NE(r.err.find(": format \"(F10.5)\": real_item_expected at item 1, column 2\n"),
            std::string::npos)
      << r.err;
}

TEST(ConsoleRecords, RedirectedOutputShowsNoControlCharacters) {
  ChildRun r = run_redirected(dialogue_records, "");
  EXPECT_EQ(r.out,
            "Enter name of input formatted real array file: - file in.dat read ok.\n\n"
            "Enter name for output formatted real array file: ");
  EXPECT_EQ(r.status, 0);
}

TEST(ConsoleRecords, TerminalReturnsToTheLineStart) {
  ChildRun r = run_at_terminal(dialogue_records);
  // The terminal turns each line end into CR LF.
  EXPECT_EQ(r.out,
            "\rEnter name of input formatted real array file: \r- file in.dat read ok.\r\n\r\n"
            "Enter name for output formatted real array file: ");
  EXPECT_EQ(r.status, 0);
}

int control_characters() {
  say("('0double')");  // none owed: one line end
  say("('1page')");    // owed: line end and form feed
  say("('+over')");    // owed: CR, the owed line end dropped
  say("('0gap')");     // owed: two line ends
  say("(' plain')");   // owed: one line end
  say("('+')", false); // owed: CR alone, prompt leaves nothing owed
  say("(' ')");        // none owed, control character alone: written as it stands
  return 0;
}

TEST(ConsoleRecords, ControlCharactersWithAndWithoutAnOwedLineEnd) {
  EXPECT_EQ(run_redirected(control_characters, "").out,
            "\ndouble\n\fpage\rover\n\ngap\nplain\r \n");
  EXPECT_EQ(run_at_terminal(control_characters).out,
            "\r\ndouble\r\n\fpage\rover\r\n\r\ngap\r\nplain\r \r\n");
}

TEST(ConsoleRecords, EndOfRunEndsTheLastLineOnlyWhenOwed) {
  EXPECT_EQ(run_redirected(
                [] {
                  say("(' last')");
                  return 0;
                },
                "")
                .out,
            "last\n");
  EXPECT_EQ(run_redirected(
                [] {
                  say("(' prompt: ')", false);
                  return 0;
                },
                "")
                .out,
            "prompt: ");
}

// The owed line end goes out before the diagnostic, so that the diagnostic starts on a
// line of its own where standard output and standard error meet: at a terminal, or in one
// file.
int diagnostic_after_record() {
  say("(' said')");
  char name[4];
  io::read_record(5, name);
  return 0;
}

TEST(ConsoleRecords, OwedLineEndAndDiagnostics) {
  const std::string message = "An endfile record was detected in a READ statement (unit=5).";
  ChildRun r = run_redirected(diagnostic_after_record, "");
  EXPECT_EQ(r.out, "said\n");
  expect_diagnostic(r, 12, message);

  // 2>&1: both in one file, the diagnostic after the ended line.
  r = run_redirected(diagnostic_after_record, "", [] { ::dup2(1, 2); });
  EXPECT_EQ(r.status, 12);
  EXPECT_EQ(r.err, "");
  const std::string one_file = "said\n" + message + "\n";
  ASSERT_EQ(r.out.substr(0, one_file.size()), one_file) << r.out;
  EXPECT_TRUE(std::regex_match(r.out.substr(one_file.size()),
                               std::regex(location_pattern + tool_run::context_line_pattern)))
      << r.out;

  // End of input typed at the terminal (EOT) once the record is shown.
  r = run_at_terminal(diagnostic_after_record, {{"said", "\x04"}});
  EXPECT_EQ(r.status, 12);
  const std::string head = "\rsaid\r\n" + message + "\r\n";
  ASSERT_EQ(r.out.substr(0, head.size()), head);
  EXPECT_TRUE(std::regex_match(r.out.substr(head.size()),
                               std::regex(" Error occurs at [A-Za-z_0-9]+ line [0-9]+ in "
                                          "console_set_test\\.cpp\r\nrecio: standard input is "
                                          "empty\r\n")))
      << r.out;
}

// ---------------------------------------------------------------------------
// Fixed-column rows

// Writes one G14.7 field per value through the row format to a file and returns records.
std::vector<std::string> rows_of(std::span<const float> values) {
  TempDir dir;
  const std::string path = (dir / "rows.dat").string();
  EXPECT_EQ(io::open_unit(31, path, OpenStatus::unknown), IoOutcome::ok);
  io::write_fixed(31, format_of("(7(1X,1PG14.7))"), values);
  io::close_unit(31);
  std::string bytes = dir.read("rows.dat");
  std::vector<std::string> records;
  for (std::size_t at = 0; at < bytes.size();) {
    std::size_t end = bytes.find("\r\n", at);
    if (end == std::string::npos) {
      records.push_back("unterminated:" + bytes.substr(at));
      break;
    }
    records.push_back(bytes.substr(at, end - at));
    at = end + 2;
  }
  return records;
}

TEST(RowFormat, G14_7UnderScaleFactorOne) {
  struct Case {
    float value;
    const char* field;
  };
  // The documented table (4-byte values, widened exactly there), then further cases.
  std::vector<Case> cases;
  for (const recio::oracle::FieldRow& row : recio::oracle::g14_7_scale1_table)
    cases.push_back({static_cast<float>(row.value), row.field});
  cases.insert(cases.end(), {
                                {std::numeric_limits<float>::quiet_NaN(), "NaN           "},
                                // Exact halfway values round away from zero, in both forms.
                                {1234566.5f, "  1234567.    "},
                                {-1234566.5f, " -1234567.    "},
                                {13.0f / 2048.0f, " 6.3476563E-03"},
                            });
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.value << " bits " << hex_bits(c.value));
    const float one[] = {c.value};
    std::vector<std::string> records = rows_of(one);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0], std::string(" ") + c.field);
  }
}

TEST(RowFormat, SevenValuesPerRecordThenReversion) {
  std::vector<float> ten;
  for (int k = 1; k <= 10; ++k) ten.push_back(static_cast<float>(k));
  std::vector<std::string> records = rows_of(ten);
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0],
            "   1.000000       2.000000       3.000000       4.000000       5.000000    "
            "   6.000000       7.000000    ");
  EXPECT_EQ(records[1], "   8.000000       9.000000       10.00000    ");

  std::vector<float> eight(8, 0.25f);
  records = rows_of(eight);
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].size(), 105u);
  EXPECT_EQ(records[1], "  0.2500000    ");

  std::vector<float> fourteen(14, 1.0f);
  records = rows_of(fourteen);
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[1].size(), 105u);
}

TEST(RowFormat, ItemsAndArraySectionsGiveTheSameRecords) {
  TempDir dir;
  const std::string path = (dir / "items.dat").string();
  ASSERT_EQ(io::open_unit(31, path, OpenStatus::unknown), IoOutcome::ok);
  const OutItem items[] = {OutItem::of_real4(1.0f), OutItem::of_real4(-2.5f),
                           OutItem::of_real4(0.05f)};
  io::write_fixed(31, format_of("(7(1X,1PG14.7))"), items);
  io::close_unit(31);
  const float reals[] = {1.0f, -2.5f, 0.05f};
  EXPECT_EQ(dir.read("items.dat"), rows_of(reals)[0] + "\r\n");
}

TEST(RowFormat, LongRowsGoInAsTheirItemsWould) {
  // Rows long enough that the held-back output is written several times within one
  // statement, to files that held more before (each is cut after the first record),
  // with values the general layout writes among the others and rows that end in a short
  // record. The same values as items take the record layout descriptor by descriptor.
  std::vector<float> row;
  for (int k = 0; k < 30000; ++k) {
    const float v = std::ldexp(static_cast<float>(k * 7919 % 100003) + 0.5f, k % 40 - 25);
    row.push_back(k % 997 == 0    ? 0.0f
                  : k % 1999 == 0 ? std::numeric_limits<float>::infinity()
                                  : (k % 3 == 0 ? -v : v));
  }
  std::vector<OutItem> items;
  for (float v : row) items.push_back(OutItem::of_real4(v));
  TempDir dir;
  const std::string old_content(3 << 20, 'x');
  dir.write("run.dat", old_content);
  dir.write("items.dat", old_content);
  const FixedFormat rows = format_of("(7(1X,1PG14.7))");
  ASSERT_EQ(io::open_unit(31, (dir / "run.dat").string(), OpenStatus::unknown), IoOutcome::ok);
  ASSERT_EQ(io::open_unit(32, (dir / "items.dat").string(), OpenStatus::unknown), IoOutcome::ok);
  std::size_t size = 0;
  for (std::size_t n : {row.size(), std::size_t{1}, row.size() - 3}) {
    io::write_fixed(31, rows, std::span<const float>(row.data(), n));
    io::write_fixed(32, rows, std::span<const OutItem>(items.data(), n));
    size += n * 15 + (n + 6) / 7 * 2;
  }
  io::close_unit(31);
  io::close_unit(32);
  const std::string by_run = dir.read("run.dat");
  EXPECT_EQ(by_run.size(), size);
  EXPECT_TRUE(by_run == dir.read("items.dat"));
}

// ---------------------------------------------------------------------------
// The tool's array

TEST(RealArray, CreatedZeroedAndEmptyExtentsCountAsAllocated) {
  io::RealArray2 a;
  EXPECT_FALSE(a.allocated());
  io::allocate_array(a, 3, 2);
  ASSERT_TRUE(a.allocated());
  EXPECT_EQ(a.section(2).size(), 3u);
  for (float v : a.section(1)) EXPECT_EQ(v, 0.0f);
  a(3, 2) = 9.0f;
  EXPECT_EQ(a.section(2)[2], 9.0f);
  EXPECT_EQ(&a(1, 2), &a(3, 1) + 1); // the first subscript varies fastest
  io::release_array(a);
  EXPECT_FALSE(a.allocated());

  io::allocate_array(a, -4, 5);
  EXPECT_TRUE(a.allocated());
  EXPECT_TRUE(a.section(1).empty());
  io::release_array(a);
}

const char* const no_area_head =
    "qvr0912i-u line 15 The dynamic area cannot be reserved because of insufficient area. "
    "The used size is 00000000KB. The required size is ";

// A memory ceiling for the child: an address-space limit, or the sanitizer allocator's
// own limit where the address space is its shadow.
void limit_memory() {
  ::setenv("ASAN_OPTIONS", "allocator_may_return_null=1:max_allocation_size_mb=1024", 1);
#if !defined(__SANITIZE_ADDRESS__)
  rlimit limit{1u << 30, 1u << 30};
  ::setrlimit(RLIMIT_AS, &limit);
#endif
}

std::int32_t g_extent1 = 0;
std::int32_t g_extent2 = 0;

int create_array() {
  io::RealArray2 a;
  say("(' creating')");
  io::allocate_array(a, g_extent1, g_extent2);
  return 0;
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool sanitized = true; // the allocator's limit cannot be set in a forked child
#else
constexpr bool sanitized = false;
#endif

TEST(RealArray, CreationFailureIsMessage912WithExactSizes) {
  struct Case {
    std::int32_t extent1;
    std::int32_t extent2;
    const char* required;
    bool reaches_allocator;
  };
  const Case cases[] = {
      // 1600000000 bytes, plus 24: 1562500.02 KB, rounded up.
      {20000, 20000, "01562501", true},
      // The element count overflows 32 bits; the byte size is still exact.
      {70000, 70000, "19140626", true},
      // Beyond the allocator's size type; the size has more digits than the field.
      {INT32_MAX, INT32_MAX, "18014398492704769", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.extent1 << " x " << c.extent2);
    if (sanitized && c.reaches_allocator) continue;
    g_extent1 = c.extent1;
    g_extent2 = c.extent2;
    ChildRun r = run_redirected(create_array, "", limit_memory);
    EXPECT_EQ(r.status, 16);
    // No terminal: the message falls back to standard error, without a location line.
    EXPECT_EQ(r.err, std::string(no_area_head) + c.required + "KB.\n");
    EXPECT_EQ(r.out, "creating\n");
  }
}

TEST(RealArray, Message912GoesToTheTerminalDevice) {
  g_extent1 = INT32_MAX;
  g_extent2 = sanitized ? INT32_MAX : 4;
  TempDir dir;
  g_path = dir.path().string();
  int master = -1;
  std::fflush(nullptr);
  pid_t pid = ::forkpty(&master, nullptr, nullptr, nullptr);
  if (pid == 0) {
    // Standard output and error redirected: the message still reaches the terminal.
    int out = ::open((g_path + "/out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    int err = ::open((g_path + "/err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    ::dup2(out, 1);
    ::dup2(err, 2);
    limit_memory();
    ::_exit(io::run_program(create_array));
  }
  std::string screen = tool_run::slurp_fd(master);
  ::close(master);
  EXPECT_EQ(tool_run::wait_status(pid), 16);
  // 2147483647 * 4 * 4 = 34359738352 bytes, plus 24: 33554432.008 KB, rounded up.
  EXPECT_EQ(screen,
            std::string(no_area_head) + (sanitized ? "18014398492704769" : "33554433") + "KB.\r\n");
  EXPECT_EQ(dir.read("err"), "");
  EXPECT_EQ(dir.read("out"), "creating\n");
}

} // namespace
