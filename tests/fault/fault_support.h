// Shared by the fault suites: what a child does to itself before exec, call logs, file snapshots,
// fixtures.
#pragma once

#include "head_records.h"
#include "support/ombrel_listing.h"
#include "support/test_bytes.h"
#include "support/tool_dirs.h"
#include "support/tool_run.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fault {

namespace fs = std::filesystem;
using test_support::abs_path;
using test_support::join_lines;
using test_support::le32;
using test_support::le_float;
using test_support::lines_of;
using test_support::ombrel::echo_of;
using test_support::ombrel::listing;
using test_support::ombrel::listing_line;
using test_support::ombrel::nan_field;
using tool_run::Result;
using tool_run::TempDir;

// ---------------------------------------------------------------------------
// The child between fork and exec

/// What a tool's process is given on top of its directory and standard input.
struct ChildSetup {
  std::string plan;  ///< RECIO_FAULT_PLAN: refused calls, "write:3:ENOSPC,..."
  std::string trace; ///< RECIO_FAULT_TRACE: file that logs every call of the OS layer
  rlim_t file_size_limit = RLIM_INFINITY;
  rlim_t address_space_limit = RLIM_INFINITY;
  bool ignore_sigxfsz = false; ///< a write beyond the file size limit then fails with EFBIG
  bool ignore_sigpipe = false; ///< a write to a closed pipe then fails with EPIPE
  bool close_stdin = false;
  bool close_stdout = false;
  bool close_stderr = false;
  bool stdout_to_null = false;
  bool stderr_to_stdout = false; ///< standard error is standard output's file (2>&1)
  bool unprivileged = false;     ///< run as user and group 65534, so permission bits apply
  /// Added to ASAN_OPTIONS of a sanitizer build (ignored otherwise).
  std::string asan_options;
};

/// Read by `apply_child_setup` in the forked child; set by `run_tool` just before.
inline ChildSetup child_setup;

inline void apply_child_setup() {
  const ChildSetup& c = child_setup;
  // A session of its own: the tool has no controlling terminal, so what it would show
  // on the terminal device comes to standard error, where the test sees it.
  (void)::setsid();
  if (c.plan.empty())
    ::unsetenv("RECIO_FAULT_PLAN");
  else
    ::setenv("RECIO_FAULT_PLAN", c.plan.c_str(), 1);
  if (c.trace.empty())
    ::unsetenv("RECIO_FAULT_TRACE");
  else
    ::setenv("RECIO_FAULT_TRACE", c.trace.c_str(), 1);
  if (!c.asan_options.empty()) {
    const char* given = std::getenv("ASAN_OPTIONS");
    const std::string options = given != nullptr && *given != '\0'
                                    ? std::string(given) + ":" + c.asan_options
                                    : c.asan_options;
    ::setenv("ASAN_OPTIONS", options.c_str(), 1);
  }
  if (c.ignore_sigxfsz) std::signal(SIGXFSZ, SIG_IGN);
  std::signal(SIGPIPE, c.ignore_sigpipe ? SIG_IGN : SIG_DFL);
  if (c.stdout_to_null) {
    int null = ::open("/dev/null", O_WRONLY);
    if (null < 0 || ::dup2(null, 1) < 0) ::_exit(126);
    ::close(null);
  }
  if (c.stderr_to_stdout && ::dup2(1, 2) < 0) ::_exit(126);
  if (c.close_stdin) ::close(0);
  if (c.close_stdout) ::close(1);
  if (c.close_stderr) ::close(2);
  if (c.unprivileged) test_support::become_unprivileged();
  if (c.file_size_limit != RLIM_INFINITY) {
    rlimit l{c.file_size_limit, c.file_size_limit};
    if (::setrlimit(RLIMIT_FSIZE, &l) != 0) ::_exit(126);
  }
  if (c.address_space_limit != RLIM_INFINITY) {
    rlimit l{c.address_space_limit, c.address_space_limit};
    if (::setrlimit(RLIMIT_AS, &l) != 0) ::_exit(126);
  }
}

/// Runs the built tool `tool` in `dir` with `input` on standard input and `setup` applied.
inline Result run_tool(const std::string& tool, const TempDir& dir, const std::string& input = {},
                       const ChildSetup& setup = {}) {
  child_setup = setup;
  return tool_run::run(tool_run::tool_path(tool), dir.path(), input, {}, apply_child_setup);
}

/// A run whose standard output and error go through pipes (so that no file size limit
/// applies to them), with the child's peak resident size.
struct Measured : Result {
  long max_rss_kb = 0;
};

inline Measured run_piped(const std::string& tool, const TempDir& dir,
                          const std::string& input = {}, const ChildSetup& setup = {}) {
  TempDir io;
  io.write("stdin", input);
  const std::string in_path = (io / "stdin").string();
  const std::string program = tool_run::tool_path(tool);
  int out[2];
  int err[2];
  if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) {
    ADD_FAILURE() << "no pipe";
    return {};
  }
  child_setup = setup;
  pid_t pid = ::fork();
  if (pid == 0) {
    int in = ::open(in_path.c_str(), O_RDONLY);
    ::dup2(in, 0);
    ::dup2(out[1], 1);
    ::dup2(err[1], 2);
    ::close(in);
    if (::chdir(dir.path().c_str()) != 0) ::_exit(127);
    const int exe = tool_run::open_program(program);
    apply_child_setup();
    char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
    tool_run::exec_opened(exe, argv);
  }
  ::close(out[1]);
  ::close(err[1]);
  Measured m;
  pollfd p[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
  std::string* sinks[2] = {&m.out, &m.err};
  int open_pipes = 2;
  while (open_pipes > 0) {
    if (::poll(p, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (int k = 0; k < 2; ++k) {
      if (p[k].fd < 0 || p[k].revents == 0) continue;
      char buf[65536];
      ssize_t n = ::read(p[k].fd, buf, sizeof buf);
      if (n > 0) {
        sinks[k]->append(buf, static_cast<std::size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        ::close(p[k].fd);
        p[k].fd = -1;
        --open_pipes;
      }
    }
  }
  int w = 0;
  rusage usage{};
  while (::wait4(pid, &w, 0, &usage) < 0 && errno == EINTR) {}
  m.status = WIFEXITED(w) ? WEXITSTATUS(w) : 128 + WTERMSIG(w);
  m.max_rss_kb = usage.ru_maxrss;
  return m;
}

// ---------------------------------------------------------------------------
// The OS layer's call log

/// One logged call: "write /tmp/x/out.dat 52" or "read fd:0 -1 EIO injected".
struct Call {
  std::string op;
  std::string file;  ///< as the call log names it: a path, or "fd:N"
  std::string name;  ///< the file's last path component, or "fd:N"
  long result = 0;   ///< the return value; -1 for a refusal
  std::string error; ///< errno name of a refusal
  bool injected = false;
};

inline std::vector<Call> read_calls(const fs::path& log) {
  std::vector<Call> calls;
  std::ifstream in(log);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    Call c;
    words >> c.op >> c.file >> c.result;
    if (c.result < 0) words >> c.error;
    std::string tail;
    words >> tail;
    c.injected = tail == "injected";
    c.name = c.file.rfind("fd:", 0) == 0 ? c.file : fs::path(c.file).filename().string();
    calls.push_back(c);
  }
  return calls;
}

/// Whether the tools were built with the fault plan compiled in: a run asked for a call
/// log leaves one.
inline bool seam_compiled_in(const fs::path& log) { return fs::exists(log); }

// ---------------------------------------------------------------------------
// Files and messages

/// Every entry of a directory: regular files by content, anything else as "<dir>".
using Files = std::map<std::string, std::string>;

/// `files` with the file `name` holding `bytes`.
inline Files plus(Files files, const std::string& name, const std::string& bytes) {
  files[name] = bytes;
  return files;
}

inline Files snapshot(const TempDir& dir) {
  Files files;
  for (const auto& e : fs::directory_iterator(dir.path())) {
    const std::string name = e.path().filename().string();
    files[name] = e.is_regular_file() ? dir.read(name) : std::string("<dir>");
  }
  return files;
}

inline void expect_files(const Files& actual, const Files& expected) {
  for (const auto& [name, bytes] : expected) {
    auto it = actual.find(name);
    if (it == actual.end()) {
      ADD_FAILURE() << name << " is missing";
      continue;
    }
    if (it->second != bytes) {
      std::size_t at = 0;
      while (at < bytes.size() && at < it->second.size() && bytes[at] == it->second[at]) ++at;
      ADD_FAILURE() << name << ": " << it->second.size() << " bytes where " << bytes.size()
                    << " were expected, first difference at byte " << at;
    }
  }
  for (const auto& [name, bytes] : actual)
    if (expected.find(name) == expected.end())
      ADD_FAILURE() << name << " should not exist (" << bytes.size() << " bytes)";
}

/// "recio: severe (N): <text>, unit U, file P" of the first three tools.
inline std::string severe(int number, const std::string& text, int unit, const std::string& path) {
  return "recio: severe (" + std::to_string(number) + "): " + text + ", unit " +
         std::to_string(unit) + ", file " + path;
}

/// Standard error of a failure of the first three tools: the message line, then the
/// trace header and at least one frame line.
inline void expect_severe(const Result& r, int status, const std::string& message_line) {
  EXPECT_EQ(r.status, status % 256);
  const std::vector<std::string> lines = lines_of(r.err);
  ASSERT_GE(lines.size(), 3u) << r.err;
  EXPECT_EQ(lines[0], message_line);
  EXPECT_EQ(lines[1], tool_run::trace_header);
}

/// Standard error of a diagnostic of the header-stripping tool: its line, then the
/// location line, and at most the line that says what caused it.
inline void expect_diagnostic(const Result& r, int status, const std::string& message_line) {
  EXPECT_EQ(r.status, status);
  const std::vector<std::string> lines = lines_of(r.err);
  ASSERT_TRUE(lines.size() == 2u || (lines.size() == 3u && tool_run::is_context_line(lines[2])))
      << r.err;
  EXPECT_EQ(lines[0], message_line);
  EXPECT_EQ(lines[1].rfind(" Error occurs at ", 0), 0u) << lines[1];
}

/// The same after the lines `said` that standard error holds before the diagnostic: the
/// names refused while the names come from a script.
inline void expect_diagnostic_after(const Result& r, const std::string& said, int status,
                                    const std::string& message_line) {
  ASSERT_EQ(r.err.substr(0, said.size()), said) << r.err;
  Result rest = r;
  rest.err = r.err.substr(said.size());
  expect_diagnostic(rest, status, message_line);
}

/// The line standard error holds for a name refused while the names come from a script.
inline std::string refused_name(const std::string& shown_name, const std::string& what) {
  return "quellbarn: \"" + shown_name + "\": No such file or directory; asking again for " + what +
         "\n";
}

/// Message 22 of the header-stripping tool for a refused system call.
inline std::string refused_call(const std::string& call, int code, int unit) {
  return "An I/O error was detected (system call=" + call + ", errno=" + std::to_string(code) +
         ", unit=" + std::to_string(unit) + ").";
}

// ---------------------------------------------------------------------------
// Ombrel: listings and their echo

inline const std::string& ombrel_front_header = test_support::ombrel::front_header;
inline const std::string& ombrel_right_header = test_support::ombrel::right_header;

/// The console echo of each line of `bytes`.
inline std::string echo_of_lines(const std::string& bytes) {
  std::string out;
  for (const std::string& l : lines_of(bytes)) out += echo_of(l);
  return out;
}

/// A small complete run: a header and three lines in each listing, and what it writes.
inline const std::string front_listing = listing(ombrel_front_header, {"1.0", "2.0", "4.0"});
inline const std::string right_listing = listing(ombrel_right_header, {"2.0", "2.0", "2.0"});
inline const std::string ombrel_report = "   2.33333333333333     \r\n   2.00000000000000     \r\n";

/// The echo of the small run. The right listing's header is read free-format and not
/// echoed.
inline std::string ombrel_echo() {
  return echo_of_lines(front_listing) +
         echo_of_lines(right_listing.substr(right_listing.find('\n') + 1));
}

// ---------------------------------------------------------------------------
// Pellarin: array files

inline constexpr std::size_t array_records = 3120;
inline constexpr std::size_t row42_second = 1232;
inline constexpr std::size_t row43_second = 1262;

/// Records of a layer array in "(1X,7E15.6)"-like columns, 106 bytes each, so that the
/// file is larger than the layer's read buffer; the two patched records hold 12.5 seven
/// times.
inline std::vector<std::string> array_records_of(std::size_t count = array_records) {
  std::vector<std::string> recs;
  for (std::size_t i = 1; i <= count; ++i) {
    std::string rec = " ";
    for (std::size_t k = 0; k < 7; ++k) {
      char v[32];
      std::snprintf(v, sizeof v, "%15.6E", 1.0 + static_cast<double>((i * 7 + k) % 997) / 10.0);
      rec += v;
    }
    recs.push_back(i == row42_second || i == row43_second ? "12.5 12.5 12.5 12.5 12.5 12.5 12.5"
                                                          : rec);
  }
  return recs;
}

/// Replacement values 3, 12.5 and 7, one per record.
inline const std::string pellarin_tvalues = "3\n12.5\n7\n";

/// What the output holds for the first `count` input records: each copied record padded
/// to 132 bytes (kept whole when longer), the patched ones as seven G15.6 fields.
inline std::string pellarin_output(const std::vector<std::string>& recs, std::size_t count) {
  const std::string g_12_5 = "    12.5000    ";
  const std::string row42 = g_12_5 + g_12_5 + g_12_5 + g_12_5 + "    3.00000    " + g_12_5 + g_12_5;
  const std::string row43 = g_12_5 + g_12_5 + g_12_5 + g_12_5 + "    7.00000    " + g_12_5 + g_12_5;
  std::string out;
  for (std::size_t i = 1; i <= count; ++i) {
    if (i == row42_second) {
      out += row42 + "\r\n";
    } else if (i == row43_second) {
      out += row43 + "\r\n";
    } else {
      std::string r = recs[i - 1];
      if (r.size() < 132) r.resize(132, ' ');
      out += r + "\r\n";
    }
  }
  return out;
}

/// A small complete run: the layer array of array_records_of() and what it becomes.
inline const std::vector<std::string> pellarin_records = array_records_of();
inline const std::string hcond2 = join_lines(pellarin_records, "\n");
inline const std::string hcond3 = pellarin_output(pellarin_records, array_records);

// ---------------------------------------------------------------------------
// Kestrovan: head files

inline constexpr std::size_t head_record_bytes = 86988;

/// One saved time step with the heads of cells (42,12), (42,13) and (43,12).
inline std::string head_record(std::int32_t step, std::int32_t period, float h42_12, float h42_13,
                               float h43_12, std::int32_t layer = 1) {
  head_records::Header h;
  h.step = step;
  h.period = period;
  h.period_time = 15.0;
  h.layer = layer;
  return head_records::bytes(h, 4, 104, 209, [&](std::size_t row, std::size_t col) {
    if (row == 42 && col == 12) return h42_12;
    if (row == 42 && col == 13) return h42_13;
    if (row == 43 && col == 12) return h43_12;
    return 100.0f + static_cast<float>(((row - 1) * 209 + col - 1) % 512);
  });
}

/// Four steps, the second the chosen one (step 2 of period 343). At that step the sums
/// are 1370, 685 and 2740, so the means are 2, 1 and 4 and the differences 1 and 2.
inline std::string four_step_head_file() {
  return head_record(1, 342, 1370.0f, 685.0f, 2740.0f) + head_record(2, 343, 0.0f, 0.0f, 0.0f) +
         head_record(1, 344, 5.0f, 6.0f, 7.0f) + head_record(2, 344, 8.0f, 9.0f, 10.0f);
}
inline const std::string four_step_output = "   1.00000\r\n   2.00000\r\n";

// ---------------------------------------------------------------------------
// Quellbarn: the dialogue

inline const std::string input_prompt = "Enter name of input formatted real array file: ";
inline const std::string output_prompt = "Enter name for output formatted real array file: ";
inline const std::string quellbarn_in = "3 2\n1.0 -2.5 0.05\n100, 7 0.25\n";
inline const std::string quellbarn_out =
    "   1.000000      -2.500000      5.0000001E-02\r\n"
    "   100.0000       7.000000      0.2500000    \r\n";
/// Standard output, redirected, of a run that has read in.dat, up to the output name.
inline const std::string quellbarn_until_output =
    input_prompt + "- file in.dat read ok.\n\n" + output_prompt;
/// Standard output, redirected, of a run that reads in.dat and writes out.dat.
inline const std::string quellbarn_transcript =
    quellbarn_until_output + "- file out.dat read ok.\n";

// ---------------------------------------------------------------------------
// A small, complete run of each tool: its inputs and what it writes

struct ToolRun {
  std::string tool;
  std::string input;        ///< standard input
  Files inputs;             ///< laid out before the run
  std::string output;       ///< the file the tool writes
  std::string output_bytes; ///< what a complete run leaves in it
  std::string out;          ///< what a complete run writes on standard output
};

inline const std::vector<ToolRun>& tool_runs() {
  static const std::vector<ToolRun> runs{
      {"ombrel",
       "",
       {{"flowfrontface.dat", front_listing}, {"flowrightface.dat", right_listing}},
       "Ombrel_Report.out",
       ombrel_report,
       ombrel_echo()},
      {"pellarin",
       "",
       {{"TValues.dat", pellarin_tvalues}, {"hcond2.ref", hcond2}},
       "hcond3.ref",
       hcond3,
       ""},
      {"kestrovan",
       "",
       {{"bigtrn.hds", four_step_head_file()}},
       "Kestrovan.out",
       four_step_output,
       ""},
      {"quellbarn",
       "in.dat\nout.dat\n",
       {{"in.dat", quellbarn_in}},
       "out.dat",
       quellbarn_out,
       quellbarn_transcript},
  };
  return runs;
}

inline const ToolRun& tool_run_of(const std::string& tool) {
  for (const ToolRun& t : tool_runs())
    if (t.tool == tool) return t;
  throw std::logic_error("no such tool " + tool);
}

inline void lay_out(const TempDir& dir, const ToolRun& t) {
  for (const auto& [name, bytes] : t.inputs) dir.write(name, bytes);
}

/// The longest beginning of `bytes` of at most `limit` bytes that ends with a whole
/// record (CR LF): what a file keeps of the output when a write past `limit` is refused.
inline std::string whole_records_within(const std::string& bytes, std::size_t limit) {
  const std::size_t end = bytes.rfind("\r\n", limit < 2 ? 0 : limit - 2);
  return end == std::string::npos || limit < 2 ? std::string() : bytes.substr(0, end + 2);
}

} // namespace fault
