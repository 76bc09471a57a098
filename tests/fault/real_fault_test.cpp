// Real faults without the call table: a full disk, a directory for a file, a read-only output,
// memory that runs out.
#include "fault/fault_support.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>
#include <functional>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/stat.h>

namespace {

using namespace fault;

// The sanitizers reserve terabytes of address space for their shadow memory, so an
// address-space limit cannot be tried on their builds.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool sanitized = true;
#else
constexpr bool sanitized = false;
#endif

// What a tool shows when the writes to its output file are refused: quellbarn, after
// its two prompts, the diagnostic of the refused write with errno `code`; the others
// severe error `number` with `text` for that file, ombrel after its echo.
void expect_output_refused(const ToolRun& t, const Result& r, const TempDir& dir, int code,
                           int number, const std::string& text) {
  if (t.tool == "quellbarn") {
    expect_diagnostic(r, 12, refused_call("write", code, 20));
    EXPECT_EQ(r.out, quellbarn_until_output);
  } else {
    const int unit = t.tool == "ombrel" ? 100 : 3;
    expect_severe(r, number, severe(number, text, unit, abs_path(dir, t.output)));
    EXPECT_EQ(r.out, t.tool == "ombrel" ? ombrel_echo() : "");
  }
}

// ---------------------------------------------------------------------------
// A full disk: the file size limit, with SIGXFSZ ignored so that the write that would
// pass the limit fails with EFBIG. The first write is cut at the limit; the file is then
// cut back to the end of the last whole record, so it holds the output's records that
// fitted whole.

TEST(FullDisk, TheRefusedWriteEndsTheRunAndTheFileKeepsItsWholeRecords) {
  for (const ToolRun& t : tool_runs()) {
    SCOPED_TRACE(t.tool);
    TempDir dir;
    lay_out(dir, t);
    ChildSetup s;
    s.ignore_sigxfsz = true;
    // Standard output and error are pipes, which the limit does not reach.
    const Measured whole = run_piped(t.tool, dir, t.input);
    ASSERT_EQ(whole.status, 0) << whole.err;
    ASSERT_EQ(dir.read(t.output), t.output_bytes);

    TempDir full;
    lay_out(full, t);
    // Kestrovan's limit falls right after its first record: that record stays whole.
    s.file_size_limit = t.tool == "pellarin"    ? 100000
                        : t.tool == "kestrovan" ? 12
                        : t.tool == "ombrel"    ? 30
                                                : 50;
    const Measured r = run_piped(t.tool, full, t.input, s);
    expect_files(snapshot(full),
                 plus(t.inputs, t.output, whole_records_within(t.output_bytes, s.file_size_limit)));
    expect_output_refused(t, r, full, EFBIG, 38, "error during write");
  }
}

// ---------------------------------------------------------------------------
// A directory where a file is expected

TEST(DirectoryForAFile, TheOpenFails) {
  struct Case {
    std::string tool;
    std::string directory; ///< the name that is a directory
    int unit;
    std::string out; ///< standard output up to the failure
  };
  const Case cases[] = {
      {"ombrel", "flowfrontface.dat", 111, ""},
      {"ombrel", "flowrightface.dat", 111, echo_of_lines(front_listing)},
      {"ombrel", "Ombrel_Report.out", 100, ombrel_echo()},
      {"pellarin", "TValues.dat", 1, ""},
      {"pellarin", "hcond2.ref", 2, ""},
      {"pellarin", "hcond3.ref", 3, ""},
      {"kestrovan", "bigtrn.hds", 2, ""},
      {"kestrovan", "Kestrovan.out", 3, ""},
      {"quellbarn", "in.dat", 10, input_prompt},
      {"quellbarn", "out.dat", 20, quellbarn_until_output},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tool + " with " + c.directory + " a directory");
    const ToolRun& t = tool_run_of(c.tool);
    TempDir dir;
    lay_out(dir, t);
    fs::remove(dir / c.directory);
    fs::create_directory(dir / c.directory);
    const Result r = run_tool(c.tool, dir, t.input);
    if (c.tool == "quellbarn") {
      expect_diagnostic(r, 8,
                        "An I/O statement cannot be executed for a directory (unit=" +
                            std::to_string(c.unit) + ").");
    } else {
      expect_severe(r, 30, severe(30, "open failure", c.unit, abs_path(dir, c.directory)));
    }
    EXPECT_EQ(r.out, c.out);
    Files want = t.inputs;
    want[c.directory] = "<dir>";
    expect_files(snapshot(dir), want);
  }
}

// ---------------------------------------------------------------------------
// A read-only output file, for a user the permission bits apply to

TEST(ReadOnlyOutput, TheFirstRecordWrittenIsRefused) {
  const std::string earlier = "held content from an earlier run\r\n";
  for (const ToolRun& t : tool_runs()) {
    SCOPED_TRACE(t.tool);
    TempDir dir;
    fs::permissions(dir.path(), fs::perms::all);
    lay_out(dir, t);
    dir.write(t.output, earlier);
    fs::permissions(dir / t.output,
                    fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    ChildSetup s;
    s.unprivileged = true;
    const Result r = run_tool(t.tool, dir, t.input, s);
    // Quellbarn opens it for reading only, so the unit's held-back output is refused by
    // the system when the unit is closed.
    expect_output_refused(t, r, dir, EBADF, 47, "write to READONLY file");
    expect_files(snapshot(dir), plus(t.inputs, t.output, earlier));
  }
}

// A report that cannot be created in a directory the user may not write: the open is
// refused even for reading (9), and the listings, which the user may only read, are
// opened for reading only and read as usual.
TEST(ReadOnlyOutput, OmbrelReportThatCannotBeCreated) {
  const ToolRun& t = tool_run_of("ombrel");
  TempDir dir;
  lay_out(dir, t);
  fs::permissions(dir.path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                  fs::perms::others_read | fs::perms::others_exec);
  ChildSetup s;
  s.unprivileged = true;
  const Result r = run_tool("ombrel", dir, {}, s);
  expect_severe(
      r, 9, severe(9, "permission to access file denied", 100, abs_path(dir, "Ombrel_Report.out")));
  EXPECT_EQ(r.out, ombrel_echo());
  expect_files(snapshot(dir), t.inputs);
}

// ---------------------------------------------------------------------------
// A run directory under a parent the user may not search

// The parent of the run directory, made unsearchable by the child just before it runs the
// tool: the child is already in the run directory, and the user the tool runs as can
// then reach its files by their names alone.
std::string locked_parent;

void lock_parent_and_become_unprivileged() {
  if (::chmod(locked_parent.c_str(), 0) != 0) ::_exit(126);
  test_support::become_unprivileged();
}

// Each tool opens its files by their names from the working directory, as `cat` would;
// the absolute paths, which pass through the parent, serve its messages only.
TEST(UnsearchableParent, FilesAreOpenedByTheirNames) {
  struct Case {
    std::string tool;
    bool with_inputs; ///< false: the tool's first input is missing
  };
  for (const Case& c : {Case{"ombrel", true}, Case{"pellarin", true}, Case{"kestrovan", true},
                        Case{"quellbarn", true}, Case{"kestrovan", false}}) {
    const ToolRun& t = tool_run_of(c.tool);
    SCOPED_TRACE(t.tool + (c.with_inputs ? "" : " without its input"));
    TempDir outer;
    const fs::path parent = outer / "parent";
    const fs::path run = parent / "run";
    fs::create_directories(run);
    fs::permissions(run, fs::perms::all);
    if (c.with_inputs)
      for (const auto& [name, bytes] : t.inputs)
        std::ofstream(run / name, std::ios::binary) << bytes;
    const std::string run_path = fs::canonical(run).string();
    locked_parent = parent.string();
    const Result r = tool_run::run(tool_run::tool_path(t.tool), run, t.input, {},
                                   lock_parent_and_become_unprivileged);
    fs::permissions(parent, fs::perms::owner_all);
    if (c.with_inputs) {
      EXPECT_EQ(r.status, 0) << r.err;
      EXPECT_EQ(r.err, "");
      EXPECT_EQ(r.out, t.out);
      Files want = t.inputs;
      want[t.output] = t.output_bytes;
      Files got;
      for (const auto& e : fs::directory_iterator(run)) {
        std::ifstream in(e.path(), std::ios::binary);
        got[e.path().filename().string()] = {std::istreambuf_iterator<char>(in), {}};
      }
      expect_files(got, want);
    } else {
      expect_severe(r, 29, severe(29, "file not found", 2, run_path + "/bigtrn.hds"));
      EXPECT_EQ(lines_of(r.err).back(), "kestrovan: open bigtrn.hds: No such file or directory");
      EXPECT_TRUE(fs::is_empty(run));
    }
  }
}

// ---------------------------------------------------------------------------
// Memory that runs out: an address-space limit

Result run_limited(const ToolRun& t, const TempDir& dir, rlim_t limit) {
  ChildSetup s;
  s.address_space_limit = limit;
  return run_tool(t.tool, dir, t.input, s);
}

// The smallest limit, to 64 KiB, under which `succeeds` holds.
rlim_t least_limit(const std::function<bool(rlim_t)>& succeeds) {
  rlim_t fails = 1 << 20;
  rlim_t works = rlim_t{1} << 30;
  while (works - fails > 64 * 1024) {
    const rlim_t mid = (fails + works) / 2 / 4096 * 4096;
    (succeeds(mid) ? works : fails) = mid;
  }
  return works;
}

// The smallest limit under which the small run completes.
rlim_t smallest_working_limit(const ToolRun& t) {
  return least_limit([&](rlim_t limit) {
    TempDir dir;
    lay_out(dir, t);
    return run_limited(t, dir, limit).status == 0;
  });
}

// The smallest limit under which the program starts at all: the loader maps it and the
// language run-time sets itself up, so that it can answer --version. Below it the tool
// never runs.
rlim_t smallest_starting_limit(const ToolRun& t) {
  return least_limit([&](rlim_t limit) {
    TempDir dir;
    ChildSetup s;
    s.address_space_limit = limit;
    child_setup = s;
    return tool_run::run(tool_run::tool_path(t.tool), dir.path(), {}, {"--version"},
                         apply_child_setup)
               .status == 0;
  });
}

// Under every limit from the smallest under which the program starts up to the
// smallest under which its run completes, the run either completes or ends with
// message 41 with every file as a complete run began it: the inputs unchanged and the
// output, if there is one, a beginning of the complete one.
TEST(MemoryRunsOut, EveryAllocationFailureIsMessage41) {
  if (sanitized) GTEST_SKIP() << "address-space limits do not apply to sanitizer builds";
  for (const char* tool : {"ombrel", "pellarin", "kestrovan"}) {
    SCOPED_TRACE(tool);
    const ToolRun& t = tool_run_of(tool);
    const rlim_t least = smallest_working_limit(t);
    const rlim_t start = smallest_starting_limit(t);
    ASSERT_LE(start, least);
    int failures = 0;
    for (rlim_t limit = start; limit <= least; limit += 32 * 1024) {
      SCOPED_TRACE("RLIMIT_AS " + std::to_string(limit));
      TempDir dir;
      lay_out(dir, t);
      const Result r = run_limited(t, dir, limit);
      const Files files = snapshot(dir);
      for (const auto& [name, bytes] : t.inputs) EXPECT_EQ(files.at(name), bytes) << name;
      if (r.status == 0) {
        EXPECT_EQ(files.at(t.output), t.output_bytes);
        continue;
      }
      ++failures;
      EXPECT_EQ(r.status, 41) << r.err;
      EXPECT_EQ(lines_of(r.err).at(0), "recio: severe (41): insufficient virtual memory");
      // The last line says how much was asked for, and that the address space is limited.
      EXPECT_TRUE(std::regex_match(
          lines_of(r.err).back(),
          std::regex(std::string(tool) +
                     ": [1-9][0-9]* bytes of memory were asked for and could not be had: the "
                     "address space is limited to " +
                     std::to_string(limit) + " bytes \\(ulimit -v " + std::to_string(limit / 1024) +
                     "\\)")))
          << r.err;
      if (auto it = files.find(t.output); it != files.end()) {
        EXPECT_EQ(it->second, t.output_bytes.substr(0, it->second.size()));
      }
    }
    EXPECT_GT(failures, 0) << "no limit of the sweep made an allocation fail";
  }
}

// An ALLOUTPUTTIMES of two million output times (16 MB) does not fit a limit a few
// megabytes above what a small run needs: message 41 before any line is echoed, the
// last line naming the 16,000,000 bytes asked for and the limit, and no report.
TEST(MemoryRunsOut, OmbrelArrayOfManyOutputTimes) {
  if (sanitized) GTEST_SKIP() << "address-space limits do not apply to sanitizer builds";
  const rlim_t least = smallest_working_limit(tool_run_of("ombrel"));
  std::string many = ombrel_front_header + "\n";
  many.reserve(many.size() + 2 * 2000000);
  for (int i = 0; i < 2000000; ++i) many += "x\n";
  TempDir dir;
  dir.write("flowfrontface.dat", many);
  dir.write("flowrightface.dat", right_listing);
  const rlim_t limit = least + 6 * 1024 * 1024;
  const Result r = run_limited(tool_run_of("ombrel"), dir, limit);
  expect_severe(r, 41, "recio: severe (41): insufficient virtual memory");
  EXPECT_EQ(lines_of(r.err).back(),
            "ombrel: 16000000 bytes of memory were asked for and could not be had: the address "
            "space is limited to " +
                std::to_string(limit) + " bytes (ulimit -v " + std::to_string(limit / 1024) + ")");
  EXPECT_EQ(r.out, "");
  EXPECT_FALSE(dir.exists("Ombrel_Report.out"));
}

// Quellbarn's array of 16384 x 16384 reals (1 GiB) under a limit of 256 MiB: message
// 912 with the required size in kilobytes (1073741824 + 24 bytes of bookkeeping),
// exit status 16, the output never asked for.
TEST(MemoryRunsOut, QuellbarnArrayIsMessage912) {
  if (sanitized) GTEST_SKIP() << "address-space limits do not apply to sanitizer builds";
  TempDir dir;
  dir.write("in.dat", "16384 16384\n1 2 3\n");
  ChildSetup s;
  s.address_space_limit = rlim_t{256} << 20;
  const Result r = run_tool("quellbarn", dir, "in.dat\nout.dat\n", s);
  EXPECT_EQ(r.status, 16);
  EXPECT_EQ(r.err,
            "qvr0912i-u line 15 The dynamic area cannot be reserved because of insufficient area. "
            "The used size is 00000000KB. The required size is 01048577KB.\n");
  EXPECT_EQ(r.out, input_prompt);
  EXPECT_FALSE(dir.exists("out.dat"));
}

} // namespace
