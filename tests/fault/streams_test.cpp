// Closed and broken standard streams: a reader that goes away, a closed standard output, an input
// that ends at a prompt.
#include "fault/fault_support.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <string>
#include <thread>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace fault;

// A front listing whose echo (six records of up to 80 characters per line) is far
// larger than the console output the layer holds back, so that the echo reaches
// standard output while the listings are still being read.
std::string long_listing(const std::string& header, int lines) {
  std::vector<std::string> values(static_cast<std::size_t>(lines), "1.5");
  return listing(header, values);
}

void lay_out_long_listings(const TempDir& dir) {
  dir.write("flowfrontface.dat", long_listing(ombrel_front_header, 2000));
  dir.write("flowrightface.dat", long_listing(ombrel_right_header, 2000));
}

void lay_out_short_listings(const TempDir& dir) {
  dir.write("flowfrontface.dat", listing(ombrel_front_header, {"1.0", "2.0", "4.0"}));
  dir.write("flowrightface.dat", listing(ombrel_right_header, {"2.0", "2.0", "2.0"}));
}

struct PipeRun {
  int status = -1;        ///< exit status, or 128 + signal number
  bool finished = false;  ///< the tool ended within the time allowed
  std::string first_line; ///< what the reader took before going away
  std::string err;
};

// Runs ombrel in `dir` with standard output into a pipe, reads the first line from the
// pipe and closes it, as "ombrel | head -n 1" does, then waits for the tool (at most a
// minute: a tool still running then is taken as hung and killed).
PipeRun run_into_closed_pipe(const TempDir& dir, bool ignore_sigpipe) {
  TempDir io;
  const std::string err_path = (io / "stderr").string();
  const std::string program = tool_run::tool_path("ombrel");
  int fds[2];
  EXPECT_EQ(::pipe(fds), 0);
  pid_t pid = ::fork();
  if (pid == 0) {
    int in = ::open("/dev/null", O_RDONLY);
    int err = ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    ::dup2(in, 0);
    ::dup2(fds[1], 1);
    ::dup2(err, 2);
    ::close(in);
    ::close(err);
    ::close(fds[0]);
    ::close(fds[1]);
    if (::chdir(dir.path().c_str()) != 0) ::_exit(127);
    std::signal(SIGPIPE, ignore_sigpipe ? SIG_IGN : SIG_DFL);
    ::execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(fds[1]);
  PipeRun r;
  char c = 0;
  while (::read(fds[0], &c, 1) == 1 && c != '\n') r.first_line += c;
  ::close(fds[0]);

  int w = 0;
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (!r.finished && std::chrono::steady_clock::now() < give_up) {
    pid_t got = ::waitpid(pid, &w, WNOHANG);
    if (got == pid) {
      r.finished = true;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (!r.finished) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &w, 0);
  }
  r.status = WIFEXITED(w) ? WEXITSTATUS(w) : 128 + WTERMSIG(w);
  r.err = io.read("stderr");
  return r;
}

const std::string echo_failure = "recio: severe (38): error during write, unit -1, file stdout";

TEST(BrokenPipe, OmbrelStopsWhenItsReaderGoesAway) {
  const std::string first_record = echo_of(ombrel_front_header).substr(0, 80);
  {
    SCOPED_TRACE("SIGPIPE with its default action");
    TempDir dir;
    lay_out_long_listings(dir);
    const PipeRun r = run_into_closed_pipe(dir, false);
    ASSERT_TRUE(r.finished) << "ombrel was still running a minute after its reader left";
    EXPECT_EQ(r.first_line, first_record);
    EXPECT_EQ(r.status, 128 + SIGPIPE) << r.err;
    EXPECT_FALSE(dir.exists("Ombrel_Report.out"));
  }
  {
    SCOPED_TRACE("SIGPIPE ignored: the refused write is a write error on the console unit");
    TempDir dir;
    lay_out_long_listings(dir);
    const PipeRun r = run_into_closed_pipe(dir, true);
    ASSERT_TRUE(r.finished) << "ombrel was still running a minute after its reader left";
    EXPECT_EQ(r.first_line, first_record);
    EXPECT_EQ(r.status, 38);
    EXPECT_EQ(lines_of(r.err).at(0), echo_failure);
    EXPECT_FALSE(dir.exists("Ombrel_Report.out"));
  }
}

// A standard output closed by the parent is held on /dev/null for writing: the echo is
// discarded and the run completes with its report.
TEST(ClosedStandardOutput, OmbrelEchoIsDiscarded) {
  ChildSetup closed;
  closed.close_stdout = true;
  for (bool long_listings : {true, false}) {
    SCOPED_TRACE(long_listings ? "the echo passes the buffer while the listings are read"
                               : "the echo is held back to the end");
    TempDir dir;
    if (long_listings)
      lay_out_long_listings(dir);
    else
      lay_out_short_listings(dir);
    const Result r = run_tool("ombrel", dir, {}, closed);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    ASSERT_TRUE(dir.exists("Ombrel_Report.out"));
    if (!long_listings) {
      EXPECT_EQ(dir.read("Ombrel_Report.out"),
                "   2.33333333333333     \r\n   2.00000000000000     \r\n");
    }
  }
}

// The tools that print nothing do not notice closed standard streams.
TEST(ClosedStandardOutput, SilentToolsRunAsUsual) {
  ChildSetup closed;
  closed.close_stdout = true;
  closed.close_stdin = true;
  {
    SCOPED_TRACE("pellarin");
    TempDir dir;
    const std::vector<std::string> recs = array_records_of();
    dir.write("TValues.dat", pellarin_tvalues);
    dir.write("hcond2.ref", join_lines(recs, "\n"));
    const Result r = run_tool("pellarin", dir, {}, closed);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(dir.read("hcond3.ref"), pellarin_output(recs, array_records));
  }
  {
    SCOPED_TRACE("kestrovan");
    TempDir dir;
    dir.write("bigtrn.hds", four_step_head_file());
    const Result r = run_tool("kestrovan", dir, {}, closed);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(dir.read("Kestrovan.out"), four_step_output);
  }
}

// Each prompt meets the end of standard input: message 21 on unit 5, exit status 12,
// the output file never opened, and the last line says which name was asked for.
TEST(QuellbarnInputEnds, AtEachPromptIsMessage21) {
  const std::string end_of_input = "An endfile record was detected in a READ statement (unit=5).";
  const std::string before_input =
      "quellbarn: standard input ended before the name of the input "
      "file was given";
  struct Case {
    const char* what;
    std::string input;
    bool close_stdin;
    std::string out;
    std::string said; ///< standard error before the diagnostic
    std::string context;
  };
  const Case cases[] = {
      {"standard input closed", "", true, input_prompt, "", before_input},
      {"empty standard input", "", false, input_prompt, "", before_input},
      {"after a name that opens nothing", "no-such.dat\n", false, input_prompt + input_prompt,
       refused_name("no-such.dat", "the input file"),
       "quellbarn: standard input ended after \"no-such.dat\", which could not be opened: No "
       "such file or directory"},
      {"at the layer's own question for a blank name", "   \n", false,
       input_prompt + "Please enter file name\n UNIT 10:", "",
       "quellbarn: standard input ended before a name for unit 10 was given, asked for because "
       "the name of the input file was blank"},
      {"at the output prompt", "in.dat\n", false, quellbarn_until_output, "",
       "quellbarn: standard input ended before the name of the output file was given"},
      {"at the output prompt, the input name without its line end", "in.dat", false,
       quellbarn_until_output, "",
       "quellbarn: standard input ended before the name of the output file was given"},
      {"at the layer's own question for the output", "in.dat\n\n", false,
       quellbarn_until_output + "Please enter file name\n UNIT 20:", "",
       "quellbarn: standard input ended before a name for unit 20 was given, asked for because "
       "the name of the output file was blank"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    dir.write("in.dat", quellbarn_in);
    ChildSetup s;
    s.close_stdin = c.close_stdin;
    const Result r = run_tool("quellbarn", dir, c.input, s);
    expect_diagnostic_after(r, c.said, 12, end_of_input);
    EXPECT_EQ(lines_of(r.err).back(), c.context);
    EXPECT_EQ(r.out, c.out);
    expect_files(snapshot(dir), {{"in.dat", quellbarn_in}});
  }
}

// With standard output closed, the dialogue goes to /dev/null and the array is copied.
TEST(QuellbarnClosedOutput, TheDialogueIsDiscardedAndTheArrayCopied) {
  TempDir dir;
  dir.write("in.dat", quellbarn_in);
  ChildSetup closed;
  closed.close_stdout = true;
  const Result r = run_tool("quellbarn", dir, "in.dat\nout.dat\n", closed);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  expect_files(snapshot(dir), {{"in.dat", quellbarn_in}, {"out.dat", quellbarn_out}});
}

} // namespace
