// Kestrovan runs over small generated head files, and GETCHDS with refused reads.
#include "head_records.h"
#include "support/refused_reads.h"
#include "support/scratch_dir.h"
#include "support/test_bytes.h"
#include "support/tool_dirs.h"
#include "support/tool_run.h"

#include "os/os_file.h"

// GETCHDS is compiled into this test as well, so that its reads can be refused through
// the swappable system calls, which a separate process cannot reach.
#include "getchds.h"

#include <recio/recio.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using test_support::abs_path;
using test_support::become_unprivileged;
using test_support::failure_head_pattern;
using test_support::le32;
using test_support::le_float;
using test_support::lines_of;
using test_support::reads_allowed;
using test_support::refuse_later_reads;
using test_support::short_read_limit;
using tool_run::TempDir;

constexpr std::size_t record_bytes = 86988;

// ---------------------------------------------------------------------------
// Head files

// One saved time step: its header fields and the heads of the three cells.
struct Step {
  std::int32_t step;
  std::int32_t period;
  float h42_12, h42_13, h43_12;
  std::int32_t layer = 1;
  std::int32_t columns = 209;
  std::int32_t rows = 104;
  float total_time = 0.0f;
};

Step trigger(float a, float b, float c) { return {2, 343, a, b, c}; }
Step ordinary(float a, float b, float c) { return {1, 12, a, b, c}; }

// 86,988 bytes. Every other head is a distinct value near 100 m, so that a cell taken
// from the wrong place changes the result.
std::string record(const Step& s) {
  head_records::Header h;
  h.step = s.step;
  h.period = s.period;
  h.period_time = 15.0;
  h.total_time = s.total_time;
  h.columns = s.columns;
  h.rows = s.rows;
  h.layer = s.layer;
  return head_records::bytes(h, 4, 104, 209, [&](std::size_t row, std::size_t col) {
    if (row == 42 && col == 12) return s.h42_12;
    if (row == 42 && col == 13) return s.h42_13;
    if (row == 43 && col == 12) return s.h43_12;
    return 100.0f + static_cast<float>(((row - 1) * 209 + col - 1) % 4096) / 64.0f;
  });
}

std::string head_file(const std::vector<Step>& steps) {
  std::string f;
  for (const Step& s : steps) f += record(s);
  return f;
}

// ---------------------------------------------------------------------------
// Runs

tool_run::Result run_kestrovan(const TempDir& dir, void (*before_exec)() = nullptr) {
  return tool_run::run(tool_run::tool_path("kestrovan"), dir.path(), {}, {}, before_exec);
}

// The message line, an empty line when the message text ends with its own line end
// (the subscript check), the trace header, then frame lines: image in 17 columns, the
// address as 8 upper-case hexadecimal digits, routine in 17 columns, line in 10.
void expect_failure(const tool_run::Result& r, int status, const std::string& message_line,
                    bool empty_line = false) {
  EXPECT_EQ(r.status, status % 256);
  EXPECT_EQ(r.out, "");
  const std::vector<std::string> lines = lines_of(r.err);
  const std::size_t header = empty_line ? 2 : 1;
  ASSERT_GT(lines.size(), header + 1) << r.err;
  EXPECT_EQ(lines[0], message_line);
  if (empty_line) {
    EXPECT_EQ(lines[1], "");
  }
  EXPECT_EQ(lines[header], tool_run::trace_header);
  const std::size_t frames_end =
      tool_run::is_context_line(lines.back()) ? lines.size() - 1 : lines.size();
  for (std::size_t i = header + 1; i < frames_end; ++i) {
    const std::string& f = lines[i];
    SCOPED_TRACE("frame line \"" + f + "\"");
    ASSERT_GE(f.size(), 17u + 2 + 8 + 2 + 17 + 2 + 10 + 2);
    EXPECT_EQ(f.substr(17, 2), "  ");
    EXPECT_EQ(f.substr(19, 8).find_first_not_of("0123456789ABCDEF"), std::string::npos);
    EXPECT_EQ(f.substr(27, 2), "  ");
    EXPECT_EQ(f.substr(46, 2), "  ");
    EXPECT_EQ(f.substr(58, 2), "  ");
  }
}

void expect_quiet_success(const tool_run::Result& r) {
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "");
}

const std::string held_content = "held content from an earlier run\r\n";

// ---------------------------------------------------------------------------
// Normal runs

TEST(Kestrovan, RunsToTheEndOfTheHeadFile) {
  // Trigger heads chosen so that every quotient by 685 is exact: 1370 -> 2, 342.5 ->
  // 0.5, 171.25 -> 0.25, 685 -> 1.
  const Step first = trigger(1370.0f, 342.5f, 171.25f);
  const std::string first_pair = "   1.50000\r\n  -1.75000\r\n";
  Step other_counts = first;
  other_counts.columns = 7;
  other_counts.rows = 3;
  struct Case {
    const char* what;
    std::vector<Step> steps;
    std::string output; // empty: the trigger step is not met
  };
  const Case cases[] = {
      {"empty head file", {}, ""},
      {"three records, no trigger step",
       {ordinary(1, 2, 3), ordinary(4, 5, 6), ordinary(7, 8, 9)},
       ""},
      {"step 343 of period 2 and step 1 of period 343 are not the trigger",
       {{343, 2, 1370, 342.5f, 171.25f}, {1, 343, 1370, 342.5f, 171.25f}},
       ""},
      {"trigger step first", {first}, first_pair},
      {"trigger step first, records after it add but write nothing",
       {first, ordinary(5, 6, 7), ordinary(8, 9, 10)},
       first_pair},
      {"counts other than 209 x 104 are read alike", {other_counts}, first_pair},
      // After the first pair the sums are (2, 0.5, 0.25); the later records bring them
      // to (2057, 685.5, 3425.25), which divide to 3.0029197, 1.0007299, 5.0003648.
      {"trigger step twice: the second pair starts from the divided sums",
       {first, ordinary(685, 0, 685), trigger(1370, 685, 2740)},
       first_pair + "   2.00219\r\n   1.99745\r\n"},
  };
  for (const Case& c : cases) {
    for (bool earlier_output : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (earlier_output ? ", Kestrovan.out exists" : ""));
      TempDir dir;
      dir.write("bigtrn.hds", head_file(c.steps));
      if (earlier_output) dir.write("Kestrovan.out", held_content);
      const tool_run::Result r = run_kestrovan(dir);
      if (c.output.empty()) {
        // A file without the chosen step has no result: the run fails, so that an earlier
        // run's differences are not taken for this one's.
        expect_failure(r, 24,
                       "recio: severe (24): end-of-file during read, unit 2, file " +
                           abs_path(dir, "bigtrn.hds"));
        EXPECT_EQ(lines_of(r.err).back(),
                  c.steps.empty()
                      ? "kestrovan: bigtrn.hds is empty: it holds no time step 2 of stress "
                        "period 343"
                      : "kestrovan: bigtrn.hds ends after " + std::to_string(c.steps.size()) +
                            " records (the last is time step " +
                            std::to_string(c.steps.back().step) + " of stress period " +
                            std::to_string(c.steps.back().period) +
                            ") without time step 2 of stress period 343");
      } else {
        expect_quiet_success(r);
      }
      ASSERT_TRUE(dir.exists("Kestrovan.out"));
      const std::string unchanged = earlier_output ? held_content : "";
      EXPECT_EQ(dir.read("Kestrovan.out"), c.output.empty() ? unchanged : c.output);
    }
  }
}

// 685 records whose 685th is the trigger step, 10 after it. The heads of (42,12) are
// 1000.1 (stored as 1000.0999755859375) throughout: once the running sum passes 2^19
// each single-precision addition rounds up by about 0.025, and the sum ends at
// 685070.1875 where the exact sum is 685068.4833. The single-precision means differ by
// 0.10248 and -0.20496; sums carried in double precision would give 0.09998 and -0.19995.
TEST(Kestrovan, SumsAreSinglePrecision) {
  std::vector<Step> steps;
  for (int n = 1; n <= 695; ++n) {
    Step s = ordinary(1000.1f, 1000.0f, 999.9f);
    s.period = n == 1 ? 1 : n / 2 + 1;
    s.step = n == 1 ? 1 : n % 2 + 1;
    s.total_time = static_cast<float>(n) * 15.0f;
    steps.push_back(s);
  }
  ASSERT_EQ(steps[684].period, 343);
  ASSERT_EQ(steps[684].step, 2);

  // The figures quoted above.
  float sum = 0.0f;
  double exact = 0.0;
  for (int n = 0; n < 685; ++n) {
    sum = sum + 1000.1f;
    exact = exact + static_cast<double>(1000.1f);
  }
  EXPECT_EQ(sum, 685070.1875f);
  EXPECT_NEAR(exact, 685068.4833, 1e-4);

  TempDir dir;
  dir.write("bigtrn.hds", head_file(steps));
  expect_quiet_success(run_kestrovan(dir));
  EXPECT_EQ(dir.read("Kestrovan.out"), "   0.10248\r\n  -0.20496\r\n");
}

// ---------------------------------------------------------------------------
// Failures

TEST(Kestrovan, FileEndingInsideARecordFails) {
  const std::string first = record(trigger(1370.0f, 342.5f, 171.25f));
  const std::string first_pair = "   1.50000\r\n  -1.75000\r\n";
  const std::string next_trigger = record(trigger(685.0f, 685.0f, 685.0f));
  struct Case {
    const char* what;
    std::string bytes;
    std::string output; // what stays in Kestrovan.out
  };
  const Case cases[] = {
      {"one byte", first.substr(0, 1), ""},
      {"inside the first header", first.substr(0, 30), ""},
      {"just the first header", first.substr(0, 44), ""},
      {"inside a later header", first + next_trigger.substr(0, 30), first_pair},
      {"inside the heads of a trigger record, before its cells",
       record(ordinary(1, 2, 3)) + next_trigger.substr(0, 144), ""},
      {"inside the heads of a trigger record, after its cells",
       record(ordinary(1, 2, 3)) + next_trigger.substr(0, 40000), ""},
      {"one byte short of a whole record", first + next_trigger.substr(0, record_bytes - 1),
       first_pair},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    dir.write("bigtrn.hds", c.bytes);
    tool_run::Result r = run_kestrovan(dir);
    expect_failure(
        r, 24,
        "recio: severe (24): end-of-file during read, unit 2, file " + abs_path(dir, "bigtrn.hds"));
    EXPECT_EQ(dir.read("Kestrovan.out"), c.output);
  }
}

TEST(Kestrovan, LayerOtherThanOneFailsBeforeItsHeadsAreRead) {
  const std::string first = record(trigger(1370.0f, 342.5f, 171.25f));
  const std::string first_pair = "   1.50000\r\n  -1.75000\r\n";
  const std::string upper =
      "recio: severe (408): zamt: (2): Subscript #3 of the array HD1 has "
      "value 2 which is greater than the upper bound of 1";
  struct Case {
    std::int32_t layer;
    bool header_only; // the file ends after that record's header
    std::string message_line;
  };
  const Case cases[] = {
      {2, false, upper},
      // Had any head been read first, this file would end in a failure 24.
      {2, true, upper},
      {0, true,
       "recio: severe (408): zamt: (3): Subscript #3 of the array HD1 has value 0 which is "
       "less than the lower bound of 1"},
      {-1, false,
       "recio: severe (408): zamt: (3): Subscript #3 of the array HD1 has value -1 which is "
       "less than the lower bound of 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("layer " + std::to_string(c.layer) + (c.header_only ? ", header only" : ""));
    Step bad = trigger(1.0f, 2.0f, 3.0f);
    bad.layer = c.layer;
    std::string second = record(bad);
    if (c.header_only) second.resize(44);
    TempDir dir;
    dir.write("bigtrn.hds", first + second);
    tool_run::Result r = run_kestrovan(dir);
    expect_failure(r, 408, c.message_line, true);
    EXPECT_EQ(dir.read("Kestrovan.out"), first_pair);
  }
}

TEST(Kestrovan, MissingHeadFileFailsBeforeTheOutputIsOpened) {
  TempDir dir;
  tool_run::Result r = run_kestrovan(dir);
  expect_failure(r, 29,
                 "recio: severe (29): file not found, unit 2, file " + abs_path(dir, "bigtrn.hds"));
  EXPECT_FALSE(dir.exists("Kestrovan.out"));
  EXPECT_FALSE(dir.exists("bigtrn.hds"));
}

TEST(Kestrovan, ReadOnlyOutputFailsAtTheFirstOutputRecord) {
  TempDir dir;
  fs::permissions(dir.path(), fs::perms::all);
  dir.write("bigtrn.hds", head_file({ordinary(1, 2, 3), trigger(4, 5, 6)}));
  dir.write("Kestrovan.out", held_content);
  fs::permissions(dir / "Kestrovan.out",
                  fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  fs::permissions(dir / "bigtrn.hds",
                  fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  tool_run::Result r = run_kestrovan(dir, become_unprivileged);
  expect_failure(
      r, 47,
      "recio: severe (47): write to READONLY file, unit 3, file " + abs_path(dir, "Kestrovan.out"));
  EXPECT_EQ(dir.read("Kestrovan.out"), held_content);
}

// ---------------------------------------------------------------------------
// GETCHDS in this process: statuses, sums and refused reads

class Getchds : public test_support::ScratchDirTest {
protected:
  // The driver's two opens.
  void open_units(const std::string& head_bytes) {
    dir().write("bigtrn.hds", head_bytes);
    recio::open_unit(2, "bigtrn.hds", recio::OpenStatus::old, recio::FileForm::binary);
    recio::open_unit(3, "Kestrovan.out", recio::OpenStatus::unknown);
  }
  // The driver's loop: GETCHDS until a call stores a status other than 0.
  static void drive() {
    float s1 = 0.0f;
    float s2 = 0.0f;
    float s3 = 0.0f;
    float total_time = 0.0f;
    std::int32_t status = 0;
    while (status == 0) GETCHDS(104, 209, 1, s1, s2, s3, total_time, status);
  }
  std::string output() const { return dir().read("Kestrovan.out"); }
};

TEST_F(Getchds, OneRecordPerCallThenMinusOne) {
  std::vector<Step> steps = {ordinary(10.5f, 20.25f, 30.125f), ordinary(1.0f, 2.0f, 3.0f),
                             ordinary(0.1f, 0.2f, 0.3f)};
  for (std::size_t i = 0; i < steps.size(); ++i) steps[i].total_time = 15.0f * float(i + 1);
  open_units(head_file(steps));

  float s1 = 0.5f, s2 = 0.0f, s3 = -1.0f, total_time = -99.0f;
  float w1 = s1, w2 = s2, w3 = s3;
  for (const Step& s : steps) {
    std::int32_t status = 99;
    GETCHDS(104, 209, 1, s1, s2, s3, total_time, status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(total_time, s.total_time);
    w1 = w1 + s.h42_12;
    w2 = w2 + s.h42_13;
    w3 = w3 + s.h43_12;
    EXPECT_EQ(s1, w1);
    EXPECT_EQ(s2, w2);
    EXPECT_EQ(s3, w3);
    EXPECT_EQ(recio::unit_position(2),
              record_bytes * static_cast<std::uint64_t>(&s - steps.data() + 1));
  }
  std::int32_t status = 99;
  GETCHDS(104, 209, 1, s1, s2, s3, total_time, status);
  EXPECT_EQ(status, -1);
  EXPECT_EQ(s1, w1);
  EXPECT_EQ(s2, w2);
  EXPECT_EQ(s3, w3);
  EXPECT_EQ(total_time, steps.back().total_time);
  recio::close_unit(3);
  EXPECT_EQ(output(), "");
}

TEST_F(Getchds, RefusedReadFails39) {
  const std::string first_pair = "   1.50000\r\n  -1.75000\r\n";
  struct Case {
    const char* what;
    int allowed;
    std::size_t limit;
    std::string output;
  };
  const Case cases[] = {
      {"first read of the file", 0, 0, ""},
      {"inside the first header", 1, 20, ""},
      {"inside the first heads", 1, 100, ""},
      {"at the start of the second header", 1, record_bytes, first_pair},
      {"inside the second header", 1, record_bytes + 20, first_pair},
      {"inside the second heads", 1, record_bytes + 50000, first_pair},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EXIT(
        {
          open_units(head_file({trigger(1370.0f, 342.5f, 171.25f), ordinary(1, 2, 3)}));
          reads_allowed = c.allowed;
          short_read_limit = c.limit;
          recio::os_calls().read = refuse_later_reads;
          drive();
          std::_Exit(0);
        },
        ::testing::ExitedWithCode(39),
        failure_head_pattern("recio: severe (39): error during read, unit 2, file " +
                             abs("bigtrn.hds")));
    EXPECT_EQ(output(), c.output);
  }
}

} // namespace
