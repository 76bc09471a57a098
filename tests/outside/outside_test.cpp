// The production programs seen from outside, as a user's shell runs them: system calls refused
// by strace, a full disk, `ulimit -f`, named pipes with a process on their far end, /dev/full,
// closed standard streams, a reader that goes away, outputs linked to inputs and a standard
// input left non-blocking. Every process is killed when it has not ended within the deadline,
// and the case then fails as a hang.
#include "fault/fault_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace fault;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

/// How long any process started here may run before it is killed and taken as hung.
constexpr auto deadline = std::chrono::seconds(20);

// ---------------------------------------------------------------------------
// Processes with a deadline

/// Waits for `pid` until `until`; a process still running then is killed with its process
/// group. The status as tool_run::wait_status gives it, or -1 for a killed one.
int wait_until(pid_t pid, Clock::time_point until) {
  for (;;) {
    int w = 0;
    const pid_t got = ::waitpid(pid, &w, WNOHANG);
    if (got == pid) return WIFEXITED(w) ? WEXITSTATUS(w) : 128 + WTERMSIG(w);
    if (got < 0 && errno != EINTR) return -1;
    if (Clock::now() >= until) {
      ::kill(-pid, SIGKILL);
      ::kill(pid, SIGKILL);
      (void)tool_run::wait_status(pid);
      return -1;
    }
    std::this_thread::sleep_for(milliseconds(2));
  }
}

/// A process on the far end of a named pipe: it feeds the pipe with bytes and closes it (a
/// writer), or takes everything until the tool closes its end (a reader).
class PipePeer {
public:
  /// Makes the FIFO `fifo` and starts its writer, which writes `bytes` and closes it, or
  /// its reader (`writing` false), which takes everything until the tool closes its end.
  PipePeer(const fs::path& fifo, std::string bytes, bool writing) {
    if (::mkfifo(fifo.c_str(), 0666) != 0) {
      ADD_FAILURE() << "mkfifo " << fifo << ": " << std::strerror(errno);
      return;
    }
    keep_.write("taken", "");
    const std::string sink = (keep_ / "taken").string();
    pid_ = ::fork();
    if (pid_ != 0) return;
    (void)::setsid();
    // A writer whose reader leaves early sees EPIPE, as the test does.
    std::signal(SIGPIPE, SIG_IGN);
    const int fd = ::open(fifo.c_str(), writing ? O_WRONLY : O_RDONLY);
    if (fd < 0) ::_exit(2);
    if (writing) {
      for (std::size_t done = 0; done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) ::_exit(3);
        done += static_cast<std::size_t>(n);
      }
      ::_exit(::close(fd) == 0 ? 0 : 4);
    }
    const std::string got = tool_run::slurp_fd(fd);
    std::ofstream(sink, std::ios::binary)
        .write(got.data(), static_cast<std::streamsize>(got.size()));
    ::_exit(0);
  }
  PipePeer(const PipePeer&) = delete;
  PipePeer& operator=(const PipePeer&) = delete;
  ~PipePeer() { (void)finish(milliseconds(0)); }

  /// Waits at most `grace` for the peer to end; false when it had to be killed, or failed.
  bool finish(milliseconds grace) {
    if (pid_ <= 0) return status_ == 0;
    status_ = wait_until(pid_, Clock::now() + grace);
    pid_ = -1;
    return status_ == 0;
  }
  /// What a reader took.
  std::string taken() const { return keep_.read("taken"); }

private:
  pid_t pid_ = -1;
  int status_ = -1;
  TempDir keep_;
};

/// How a run's standard streams are set up, beyond what ChildSetup does to them.
enum class Out {
  pipe,             ///< a pipe the test reads
  nonblocking_pipe, ///< the same, its write end left O_NONBLOCK
  dev_full,         ///< /dev/full
  reader_gone       ///< a pipe whose reader has closed it before the program starts
};

struct Launch {
  std::vector<std::string> argv; ///< the program's path, then its arguments
  /// Written to standard input, a pipe, each piece that long after the start; the pipe is
  /// closed after the last.
  std::vector<std::pair<milliseconds, std::string>> input;
  bool input_nonblocking = false; ///< the program's end of the input pipe left O_NONBLOCK
  Out out = Out::pipe;
  milliseconds read_out_after{0}; ///< standard output is first read this long after the start
  /// The program is started by a tracer, which keeps standard error to itself: the program
  /// is given its own on descriptor 3.
  bool traced = false;
  ChildSetup setup{};
};

struct Ran : Result {
  bool hung = false;
  std::string tracer_err;
};

/// "pipe:[inode]", as the system names the pipe of descriptor `fd` in /proc.
std::string pipe_name(int fd) {
  struct stat st {};
  return ::fstat(fd, &st) == 0 ? "pipe:[" + std::to_string(st.st_ino) + "]" : "pipe:[?]";
}

/// Runs a launch in `dir`. Arguments "<stdin>" and "<stdout>" stand for the names of the
/// pipes on standard input and output.
Ran run(const Launch& l, const fs::path& dir) {
  std::signal(SIGPIPE, SIG_IGN); // a program that leaves early must not stop the test
  int in[2], out[2] = {-1, -1}, err[2], trace[2] = {-1, -1};
  if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0 ||
      (l.out != Out::dev_full && ::pipe2(out, O_CLOEXEC) != 0) ||
      (l.traced && ::pipe2(trace, O_CLOEXEC) != 0)) {
    ADD_FAILURE() << "no pipe: " << std::strerror(errno);
    return {};
  }
  if (l.input_nonblocking) ::fcntl(in[0], F_SETFL, ::fcntl(in[0], F_GETFL) | O_NONBLOCK);
  if (l.out == Out::nonblocking_pipe)
    ::fcntl(out[1], F_SETFL, ::fcntl(out[1], F_GETFL) | O_NONBLOCK);
  if (l.out == Out::reader_gone) {
    ::close(out[0]);
    out[0] = -1;
  }
  std::vector<std::string> args = l.argv;
  for (std::string& a : args) {
    if (a == "<stdin>") a = pipe_name(in[0]);
    if (a == "<stdout>" && out[1] >= 0) a = pipe_name(out[1]);
  }
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  child_setup = l.setup;
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int full = l.out == Out::dev_full ? ::open("/dev/full", O_WRONLY | O_CLOEXEC) : out[1];
    if (::dup2(in[0], 0) < 0 || ::dup2(full, 1) < 0 || ::dup2(err[1], l.traced ? 3 : 2) < 0 ||
        (l.traced && ::dup2(trace[1], 2) < 0))
      ::_exit(126);
    if (::chdir(dir.c_str()) != 0) ::_exit(127);
    // As a shell leaves it: a write past the file size limit raises SIGXFSZ unless the
    // program itself ignores it.
    std::signal(SIGXFSZ, SIG_DFL);
    const int exe = tool_run::open_program(args[0]);
    apply_child_setup();
    tool_run::exec_opened(exe, argv.data());
  }
  ::close(in[0]);
  ::close(err[1]);
  if (out[1] >= 0) ::close(out[1]);
  if (trace[1] >= 0) ::close(trace[1]);
  ::fcntl(in[1], F_SETFL, O_NONBLOCK);

  Ran r;
  const auto start = Clock::now();
  const auto until = start + deadline;
  int feed = in[1];
  std::size_t piece = 0;
  std::size_t written = 0;
  struct Source {
    int fd;
    std::string* sink;
  };
  std::vector<Source> sources{{out[0], &r.out}, {err[0], &r.err}, {trace[0], &r.tracer_err}};
  auto open_sources = [&] {
    return std::any_of(sources.begin(), sources.end(), [](const Source& s) { return s.fd >= 0; });
  };
  while (feed >= 0 || open_sources()) {
    const auto now = Clock::now();
    if (now >= until) {
      r.hung = true;
      break;
    }
    if (feed >= 0 && piece == l.input.size()) {
      ::close(feed);
      feed = -1;
      continue;
    }
    std::vector<pollfd> p;
    auto wait = std::chrono::duration_cast<milliseconds>(until - now);
    const bool due = feed >= 0 && now >= start + l.input[piece].first;
    if (feed >= 0 && !due)
      wait = std::min(wait, std::chrono::duration_cast<milliseconds>(start + l.input[piece].first -
                                                                     now + milliseconds(1)));
    if (due) p.push_back({feed, POLLOUT, 0});
    const bool reading_out = now >= start + l.read_out_after;
    if (!reading_out)
      wait = std::min(wait, std::chrono::duration_cast<milliseconds>(start + l.read_out_after -
                                                                     now + milliseconds(1)));
    for (const Source& s : sources)
      if (s.fd >= 0 && (s.fd != out[0] || reading_out)) p.push_back({s.fd, POLLIN, 0});
    if (::poll(p.data(), p.size(), static_cast<int>(wait.count())) < 0 && errno != EINTR) break;
    for (const pollfd& q : p) {
      if (q.revents == 0) continue;
      if (q.fd == feed) {
        const std::string& bytes = l.input[piece].second;
        const ssize_t n = ::write(feed, bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno != EAGAIN && errno != EINTR) {
          // The program has gone, or closed its standard input: the rest is not needed.
          ::close(feed);
          feed = -1;
        } else if (n > 0 && (written += static_cast<std::size_t>(n)) == bytes.size()) {
          ++piece;
          written = 0;
        }
        continue;
      }
      for (Source& s : sources) {
        if (s.fd != q.fd) continue;
        char buf[65536];
        const ssize_t n = ::read(s.fd, buf, sizeof buf);
        if (n > 0) {
          s.sink->append(buf, static_cast<std::size_t>(n));
        } else if (n == 0 || errno != EINTR) {
          ::close(s.fd);
          s.fd = -1;
        }
      }
    }
  }
  if (feed >= 0) ::close(feed);
  for (const Source& s : sources)
    if (s.fd >= 0) ::close(s.fd);
  r.status = wait_until(pid, r.hung ? Clock::now() : until);
  r.hung = r.hung || r.status == -1;
  return r;
}

/// A run of the production program `tool` with `input` on standard input.
Launch plain(const std::string& tool, const std::string& input) {
  Launch l;
  l.argv = {tool_run::tool_path(tool)};
  if (!input.empty()) l.input = {{milliseconds(0), input}};
  return l;
}

/// Fails the case when the run hung; true when it ended by itself.
bool ended(const Ran& r) {
  EXPECT_FALSE(r.hung) << "hang: still running " << deadline.count()
                       << " s after it started, killed";
  return !r.hung;
}

/// The first and the last line of standard error: the message and the context line.
std::string message_line(const Result& r) {
  const auto lines = lines_of(r.err);
  return lines.empty() ? std::string() : lines.front();
}
std::string context_of(const Result& r) {
  const auto lines = lines_of(r.err);
  return lines.empty() ? std::string() : lines.back();
}

/// Whether `kept` is `whole`, or a beginning of it that ends where one of its records
/// (CR LF) ends, or empty.
bool whole_records_of(const std::string& kept, const std::string& whole) {
  return kept.empty() || kept == whole ||
         (whole.compare(0, kept.size(), kept) == 0 && kept.ends_with("\r\n"));
}

/// `text` with "$DIR" replaced by the path through which the tools see `dir`.
std::string in_dir(const std::string& text, const TempDir& dir) {
  return std::regex_replace(text, std::regex("\\$DIR"), fs::canonical(dir.path()).string());
}

// ---------------------------------------------------------------------------
// strace

/// strace, when it is here and may trace; otherwise why the rows that need it cannot run.
struct Strace {
  std::string path;
  std::string missing;
};

const Strace& strace() {
  static const Strace found = [] {
    Strace s;
    const char* path_list = std::getenv("PATH");
    std::string dirs = path_list != nullptr ? path_list : "/usr/bin:/bin";
    for (std::size_t at = 0; at <= dirs.size();) {
      std::size_t colon = dirs.find(':', at);
      if (colon == std::string::npos) colon = dirs.size();
      const std::string candidate = dirs.substr(at, colon - at) + "/strace";
      if (::access(candidate.c_str(), X_OK) == 0) {
        s.path = candidate;
        break;
      }
      at = colon + 1;
    }
    if (s.path.empty()) {
      s.missing = "strace is not installed (.ci/run installs it)";
      return s;
    }
    TempDir dir;
    Launch probe;
    probe.argv = {s.path, "-f", "-qq", "-o", "/dev/null", "/bin/sh", "-c", "exit 0"};
    probe.traced = true;
    const Ran r = run(probe, dir.path());
    if (r.hung || r.status != 0)
      s.missing =
          "strace cannot trace here (status " + std::to_string(r.status) + "): " + r.tracer_err;
    return s;
  }();
  return found;
}

#define SKIP_WITHOUT_STRACE() \
  if (!strace().missing.empty()) GTEST_SKIP() << strace().missing

/// A launch of `tool` under strace with `options`. The program is started through the shell,
/// which gives it standard error on descriptor 3, so that strace's own words stay apart.
Launch under_strace(const std::string& tool, const std::string& input,
                    const std::vector<std::string>& options) {
  Launch l = plain(tool, input);
  l.argv = {strace().path, "-f", "-qq"};
  l.argv.insert(l.argv.end(), options.begin(), options.end());
  l.argv.insert(l.argv.end(),
                {"/bin/sh", "-c", "exec \"$0\" 2>&3 3>&-", tool_run::tool_path(tool)});
  l.traced = true;
  // LeakSanitizer stops the world with ptrace, which a traced process cannot do.
  l.setup.asan_options = "detect_leaks=0";
  return l;
}

/// One call of a traced run: the call, the file it was made on (the last component of its
/// path; "stdin", "stdout", "stderr" for the standard streams) and what it returned.
struct Traced {
  std::string call;
  std::string file;
  long result = 0;
};

/// The calls of a strace log written with -y, in order.
std::vector<Traced> read_strace_log(const fs::path& log) {
  static const std::regex line(
      R"re(^(?:\d+ +)?(\w+)\((?:(\d+)(?:<([^>]*)>)?|[^,]*, "([^"]*)")[^\n]* = (-?\d+)[^=]*$)re");
  static const char* const streams[] = {"stdin", "stdout", "stderr"};
  std::vector<Traced> calls;
  std::ifstream in(log);
  std::string text;
  while (std::getline(in, text)) {
    std::smatch m;
    if (!std::regex_match(text, m, line)) continue;
    Traced c{m[1], {}, std::stol(m[5])};
    if (m[4].matched) {
      c.file = fs::path(m[4].str()).filename().string();
    } else {
      const int fd = std::stoi(m[2]);
      c.file = fd <= 2 ? streams[fd] : fs::path(m[3].str()).filename().string();
    }
    calls.push_back(c);
  }
  return calls;
}

std::string older_output(const ToolRun& t);

/// The calls of a clean traced run of `t`, which must complete as the untraced run does;
/// with `over_older`, over an older output of the same size as a complete one.
std::vector<Traced> clean_trace(const ToolRun& t, bool over_older = false) {
  TempDir logs;
  TempDir dir;
  lay_out(dir, t);
  if (over_older) dir.write(t.output, older_output(t));
  const std::string log = (logs / "clean.log").string();
  const Ran r =
      run(under_strace(t.tool, t.input,
                       {"-y", "-o", log, "-e", "trace=read,write,openat,close,lseek,ftruncate"}),
          dir.path());
  if (!ended(r)) return {};
  EXPECT_EQ(r.status, 0) << r.err << r.tracer_err;
  EXPECT_EQ(r.out, t.out);
  EXPECT_EQ(dir.read(t.output), t.output_bytes);
  return read_strace_log(log);
}

// ---------------------------------------------------------------------------
// The table: one call of a run refused by strace

/// What the output file holds after the run.
enum class Kept {
  absent, ///< the run failed before the output was created
  empty,  ///< created, and nothing written to it
  before, ///< what the clean run's writes to it had taken before the refused call
  copied, ///< pellarin: the records of the array lines the clean run had read before the
          ///< refused read, each copied as it was read
  whole,  ///< the complete output
  older   ///< an older output laid out before the run, unchanged
};

struct Refusal {
  std::string call;     ///< as strace names it: "read", "openat", ...
  std::string file;     ///< the file it is made on; "stdin" or "stdout" for those pipes
  int nth = 1;          ///< the nth such call on that file; 0: the last one of a clean run
  std::string error;    ///< errno name
  int times = 1;        ///< so many such calls in a row are refused
  std::string signal{}; ///< sent to the program with the refusal: "SIGTERM"; empty: none
};

struct Row {
  Refusal refused;
  int status = 0;
  /// First line of standard error, "$DIR" standing for the run directory; empty: standard
  /// error stays empty.
  std::string message{};
  /// Last line of standard error; "$NEXT" stands for the number of the record after the
  /// whole lines that the reads before the refused one took.
  std::string context{};
  std::string out{}; ///< standard output
  Kept kept = Kept::whole;
  std::string older{}; ///< the output's bytes before the run, when there is one
  /// The run (and the clean run its refused call is found in) starts over an older output:
  /// only a file that holds bytes beyond the first record's place is cut.
  bool over_older = false;
};

/// A row whose refusal ends the run.
Row fails(Refusal refused, int status, std::string message, std::string context, std::string out,
          Kept kept) {
  return {std::move(refused), status, std::move(message), std::move(context), std::move(out), kept};
}

/// A row whose refusal comes with SIGTERM, which ends the program there, over an older
/// output of the same size as a complete one: what the run leaves in the output is what
/// a kill at that moment leaves, `older` when that is the older output whole.
Row killed(Refusal refused, std::string out, const std::string& older) {
  refused.signal = "SIGTERM";
  return {std::move(refused), 128 + SIGTERM, "", "", std::move(out), Kept::older, older, true};
}

/// `row` run over an older output, as a complete one long: what the cut of the output is
/// made on.
Row over_older(Row row, const ToolRun& t) {
  row.older = older_output(t);
  row.over_older = true;
  return row;
}

/// A row whose refusal the program gets over (it retries, waits, or falls back to reading
/// only): the run is a complete one.
Row completes(Refusal refused, const ToolRun& t) {
  return {std::move(refused), 0, "", "", t.out, Kept::whole};
}

std::string describe(const Refusal& f) {
  return f.call + " #" + (f.nth == 0 ? std::string("last") : std::to_string(f.nth)) + " on " +
         f.file + " refused with " + f.error +
         (f.times > 1 ? ", " + std::to_string(f.times) + " calls in a row" : "") +
         (f.signal.empty() ? "" : " and " + f.signal);
}

void check_row(const ToolRun& t, const std::vector<Traced>& clean, const Row& row) {
  // The refused call's place in a clean run that starts as this row's run does.
  const Refusal& f = row.refused;
  SCOPED_TRACE(t.tool + ": " + describe(f));

  // Where the refused call stands in the clean run, and what came before it.
  std::size_t at = clean.size();
  int on_file = 0;
  for (std::size_t i = 0; i < clean.size(); ++i) {
    if (clean[i].call != f.call || clean[i].file != f.file) continue;
    ++on_file;
    if (f.nth == 0 || f.nth == on_file) at = i;
  }
  ASSERT_NE(at, clean.size()) << "the clean run makes no such call";
  const int nth = f.nth == 0 ? on_file : f.nth;
  std::size_t written = 0;
  std::size_t taken = 0;
  for (std::size_t i = 0; i < at; ++i) {
    // A rewind (ombrel's only seek) starts the file's reads again.
    if (clean[i].call == "lseek" && clean[i].file == f.file) taken = 0;
    if (clean[i].result <= 0) continue;
    const auto n = static_cast<std::size_t>(clean[i].result);
    if (clean[i].call == "write" && clean[i].file == t.output) written += n;
    if (clean[i].call == "read" && clean[i].file == f.file) taken += n;
  }
  std::size_t lines_taken = 0;
  if (auto in = t.inputs.find(f.file); in != t.inputs.end()) {
    const std::string& bytes = in->second;
    lines_taken = static_cast<std::size_t>(std::count(
        bytes.begin(), bytes.begin() + static_cast<long>(std::min(taken, bytes.size())), '\n'));
  }

  TempDir logs;
  TempDir dir;
  lay_out(dir, t);
  if (row.over_older) dir.write(t.output, row.older);
  // -P aims the refusal at the one file, so that "when" counts that file's calls alone; the
  // log of the calls on it shows that strace did refuse them.
  const std::string log = (logs / "inject.log").string();
  std::vector<std::string> options{"-o", log};
  if (f.file == "stdin" || f.file == "stdout")
    options.insert(options.end(), {"-P", "<" + f.file + ">"});
  else // the name as quellbarn opens it, and the path the descriptor has
    options.insert(options.end(),
                   {"-P", f.file, "-P", (fs::canonical(dir.path()) / f.file).string()});
  std::string when = std::to_string(nth);
  if (f.times > 1) when += ".." + std::to_string(nth + f.times - 1);
  options.push_back("--inject=" + f.call + ":error=" + f.error +
                    (f.signal.empty() ? "" : ":signal=" + f.signal) + ":when=" + when);
  const Ran r = run(under_strace(t.tool, t.input, options), dir.path());
  if (!ended(r)) return;

  std::ifstream in_log(log);
  int injected = 0;
  for (std::string line; std::getline(in_log, line);)
    if (line.ends_with("(INJECTED)")) ++injected;
  EXPECT_EQ(injected, f.times) << "calls strace refused; its words: " << r.tracer_err;

  EXPECT_EQ(r.status, row.status % 256) << r.err;
  if (row.message.empty()) {
    EXPECT_EQ(r.err, "");
  } else {
    EXPECT_EQ(message_line(r), in_dir(row.message, dir));
    EXPECT_EQ(context_of(r), std::regex_replace(row.context, std::regex("\\$NEXT"),
                                                std::to_string(lines_taken + 1)));
  }
  EXPECT_EQ(r.out, row.out);

  Files expected = t.inputs;
  switch (row.kept) {
  case Kept::absent: break;
  case Kept::empty: expected[t.output] = ""; break;
  case Kept::before: expected[t.output] = t.output_bytes.substr(0, written); break;
  case Kept::copied:
    EXPECT_EQ(t.tool, "pellarin") << "a row of copied records is pellarin's";
    expected[t.output] = pellarin_output(pellarin_records, lines_taken);
    break;
  case Kept::whole: expected[t.output] = t.output_bytes; break;
  case Kept::older: expected[t.output] = row.older; break;
  }
  if (auto kept = expected.find(t.output); kept != expected.end() && row.kept != Kept::older) {
    EXPECT_TRUE(whole_records_of(kept->second, t.output_bytes))
        << "the row expects a cut record: " << kept->second.size() << " bytes";
  }
  expect_files(snapshot(dir), expected);
}

void run_table(const std::string& tool, const std::vector<Row>& rows) {
  const ToolRun& t = tool_run_of(tool);
  const std::vector<Traced> clean = clean_trace(t);
  ASSERT_FALSE(clean.empty()) << "the clean traced run left no calls";
  const std::vector<Traced> clean_over_older = clean_trace(t, true);
  ASSERT_FALSE(clean_over_older.empty()) << "the clean traced run left no calls";
  for (const Row& row : rows) check_row(t, row.over_older ? clean_over_older : clean, row);
}

/// An output an earlier run left: as long as a complete one, other bytes in every record.
std::string older_output(const ToolRun& t) {
  std::string older = t.output_bytes;
  for (char& c : older)
    if (c != '\r' && c != '\n') c = '#';
  return older;
}

/// "$DIR/<name>", the path a message of the first three tools shows for `name`.
std::string at(const std::string& name) { return "$DIR/" + name; }

TEST(RefusedCalls, Ombrel) {
  SKIP_WITHOUT_STRACE();
  const ToolRun& t = tool_run_of("ombrel");
  const std::string F = "flowfrontface.dat";
  const std::string R = "flowrightface.dat";
  const std::string O = "Ombrel_Report.out";
  const std::string front_echo = echo_of_lines(front_listing);
  const std::string stdout_refused = "recio: severe (38): error during write, unit -1, file stdout";
  run_table(
      "ombrel",
      {
          fails({"openat", F, 1, "EMFILE"}, 30, severe(30, "open failure", 111, at(F)),
                "ombrel: open flowfrontface.dat: Too many open files", "", Kept::absent),
          completes({"openat", F, 1, "EACCES"}, t),
          completes({"openat", F, 1, "EINTR"}, t),
          fails({"openat", R, 1, "EACCES", 2}, 9,
                severe(9, "permission to access file denied", 111, at(R)),
                "ombrel: open flowrightface.dat: Permission denied", front_echo, Kept::absent),
          fails({"openat", O, 1, "EMFILE"}, 30, severe(30, "open failure", 100, at(O)),
                "ombrel: open Ombrel_Report.out: Too many open files", t.out, Kept::absent),
          fails({"openat", O, 1, "EACCES", 2}, 9,
                severe(9, "permission to access file denied", 100, at(O)),
                "ombrel: open Ombrel_Report.out: Permission denied", t.out, Kept::absent),
          fails({"read", F, 1, "EIO"}, 39, severe(39, "error during read", 111, at(F)),
                "ombrel: read flowfrontface.dat at record 1: Input/output error", "", Kept::absent),
          completes({"read", F, 1, "EINTR"}, t),
          completes({"read", F, 0, "EAGAIN"}, t),
          fails({"read", R, 1, "EIO"}, 39, severe(39, "error during read", 111, at(R)),
                "ombrel: read flowrightface.dat at record 1: Input/output error", front_echo,
                Kept::absent),
          fails({"lseek", F, 1, "EIO"}, 20, severe(20, "REWIND error", 111, at(F)),
                "ombrel: lseek flowfrontface.dat: Input/output error", "", Kept::absent),
          completes({"lseek", F, 1, "EINTR"}, t),
          fails({"write", "stdout", 1, "EIO"}, 38, stdout_refused,
                "ombrel: write standard output: Input/output error", "", Kept::absent),
          // The echo's last write goes out before the report is opened.
          fails({"write", "stdout", 0, "ENOSPC"}, 38, stdout_refused,
                "ombrel: write standard output: No space left on device", front_echo, Kept::absent),
          completes({"write", "stdout", 1, "EAGAIN"}, t),
          completes({"write", "stdout", 0, "EINTR"}, t),
          fails({"write", O, 1, "ENOSPC"}, 38, severe(38, "error during write", 100, at(O)),
                "ombrel: write Ombrel_Report.out: No space left on device", t.out, Kept::empty),
          completes({"write", O, 1, "EINTR"}, t),
          completes({"write", O, 1, "EAGAIN"}, t),
          // The cut of an older report comes just before the first write: refused, it
          // lets no record through and the older report stays whole; a kill there too.
          over_older(
              fails({"ftruncate", O, 1, "EIO"}, 38, severe(38, "error during write", 100, at(O)),
                    "ombrel: ftruncate Ombrel_Report.out: Input/output error", t.out, Kept::older),
              t),
          over_older(completes({"ftruncate", O, 1, "EINTR"}, t), t),
          killed({"ftruncate", O, 1, "EINTR"}, t.out, older_output(t)),
          fails({"close", F, 1, "EIO"}, 28, severe(28, "CLOSE error", 111, at(F)),
                "ombrel: close flowfrontface.dat: Input/output error", front_echo, Kept::absent),
          completes({"close", R, 1, "EINTR"}, t),
          fails({"close", O, 1, "EIO"}, 28, severe(28, "CLOSE error", 100, at(O)),
                "ombrel: close Ombrel_Report.out: Input/output error", t.out, Kept::before),
      });
}

TEST(RefusedCalls, Pellarin) {
  SKIP_WITHOUT_STRACE();
  const ToolRun& t = tool_run_of("pellarin");
  const std::string T = "TValues.dat";
  const std::string H = "hcond2.ref";
  const std::string O = "hcond3.ref";
  run_table(
      "pellarin",
      {
          fails({"openat", T, 1, "EMFILE"}, 30, severe(30, "open failure", 1, at(T)),
                "pellarin: open TValues.dat: Too many open files", "", Kept::absent),
          completes({"openat", T, 1, "EACCES"}, t),
          fails({"openat", H, 1, "EACCES", 2}, 9,
                severe(9, "permission to access file denied", 2, at(H)),
                "pellarin: open hcond2.ref: Permission denied", "", Kept::absent),
          fails({"openat", O, 1, "EMFILE"}, 30, severe(30, "open failure", 3, at(O)),
                "pellarin: open hcond3.ref: Too many open files", "", Kept::absent),
          completes({"openat", O, 1, "EINTR"}, t),
          fails({"read", T, 1, "EIO"}, 39, severe(39, "error during read", 1, at(T)),
                "pellarin: read TValues.dat at record 1: Input/output error", "", Kept::empty),
          completes({"read", T, 1, "EAGAIN"}, t),
          fails({"read", H, 1, "EIO"}, 39, severe(39, "error during read", 2, at(H)),
                "pellarin: read hcond2.ref at record 1: Input/output error", "", Kept::empty),
          // Refused in the middle of the array: the records copied so far stay.
          fails({"read", H, 0, "EIO"}, 39, severe(39, "error during read", 2, at(H)),
                "pellarin: read hcond2.ref at record $NEXT: Input/output error", "", Kept::copied),
          completes({"read", H, 0, "EINTR"}, t),
          completes({"read", H, 0, "EAGAIN"}, t),
          fails({"write", O, 1, "EIO"}, 38, severe(38, "error during write", 3, at(O)),
                "pellarin: write hcond3.ref: Input/output error", "", Kept::empty),
          fails({"write", O, 0, "ENOSPC"}, 38, severe(38, "error during write", 3, at(O)),
                "pellarin: write hcond3.ref: No space left on device", "", Kept::before),
          completes({"write", O, 0, "EAGAIN"}, t),
          completes({"write", O, 1, "EINTR"}, t),
          over_older(
              fails({"ftruncate", O, 1, "EIO"}, 38, severe(38, "error during write", 3, at(O)),
                    "pellarin: ftruncate hcond3.ref: Input/output error", "", Kept::older),
              t),
          over_older(completes({"ftruncate", O, 1, "EINTR"}, t), t),
          killed({"ftruncate", O, 1, "EINTR"}, "", older_output(t)),
          fails({"close", T, 1, "EIO"}, 28, severe(28, "CLOSE error", 1, at(T)),
                "pellarin: close TValues.dat: Input/output error", "", Kept::whole),
          completes({"close", H, 1, "EINTR"}, t),
          fails({"close", O, 1, "ENOSPC"}, 28, severe(28, "CLOSE error", 3, at(O)),
                "pellarin: close hcond3.ref: No space left on device", "", Kept::whole),
      });
}

TEST(RefusedCalls, Kestrovan) {
  SKIP_WITHOUT_STRACE();
  const ToolRun& t = tool_run_of("kestrovan");
  const std::string B = "bigtrn.hds";
  const std::string O = "Kestrovan.out";
  const std::string end_of_file = std::to_string(t.inputs.at(B).size());
  run_table(
      "kestrovan",
      {
          fails({"openat", B, 1, "EMFILE"}, 30, severe(30, "open failure", 2, at(B)),
                "kestrovan: open bigtrn.hds: Too many open files", "", Kept::absent),
          completes({"openat", B, 1, "EACCES"}, t),
          fails({"openat", B, 1, "EACCES", 2}, 9,
                severe(9, "permission to access file denied", 2, at(B)),
                "kestrovan: open bigtrn.hds: Permission denied", "", Kept::absent),
          fails({"openat", O, 1, "EMFILE"}, 30, severe(30, "open failure", 3, at(O)),
                "kestrovan: open Kestrovan.out: Too many open files", "", Kept::absent),
          fails({"read", B, 1, "EIO"}, 39, severe(39, "error during read", 2, at(B)),
                "kestrovan: read bigtrn.hds at byte 0: Input/output error", "", Kept::empty),
          // The last read meets the end of the file: the differences of the chosen
          // step are made by then and stay.
          fails({"read", B, 0, "EIO"}, 39, severe(39, "error during read", 2, at(B)),
                "kestrovan: read bigtrn.hds at byte " + end_of_file + ": Input/output error", "",
                Kept::whole),
          completes({"read", B, 1, "EINTR"}, t),
          completes({"read", B, 0, "EAGAIN"}, t),
          fails({"write", O, 1, "ENOSPC"}, 38, severe(38, "error during write", 3, at(O)),
                "kestrovan: write Kestrovan.out: No space left on device", "", Kept::empty),
          completes({"write", O, 1, "EAGAIN"}, t),
          over_older(
              fails({"ftruncate", O, 1, "EIO"}, 38, severe(38, "error during write", 3, at(O)),
                    "kestrovan: ftruncate Kestrovan.out: Input/output error", "", Kept::older),
              t),
          killed({"ftruncate", O, 1, "EINTR"}, "", older_output(t)),
          fails({"close", B, 1, "EIO"}, 28, severe(28, "CLOSE error", 2, at(B)),
                "kestrovan: close bigtrn.hds: Input/output error", "", Kept::whole),
          fails({"close", O, 1, "EIO"}, 28, severe(28, "CLOSE error", 3, at(O)),
                "kestrovan: close Kestrovan.out: Input/output error", "", Kept::before),
          completes({"close", O, 1, "EINTR"}, t),
      });
}

TEST(RefusedCalls, Quellbarn) {
  SKIP_WITHOUT_STRACE();
  const ToolRun& t = tool_run_of("quellbarn");
  const std::string I = "in.dat";
  const std::string O = "out.dat";
  const std::string without_last_line_end = t.out.substr(0, t.out.size() - 1);
  run_table(
      "quellbarn",
      {
          fails({"read", "stdin", 1, "EIO"}, 12, refused_call("read", EIO, 5),
                "quellbarn: read standard input at record 1: Input/output error", input_prompt,
                Kept::absent),
          completes({"read", "stdin", 1, "EAGAIN"}, t),
          completes({"read", "stdin", 1, "EINTR"}, t),
          fails({"write", "stdout", 1, "EIO"}, 12, refused_call("write", EIO, 6),
                "quellbarn: write standard output: Input/output error", "", Kept::absent),
          completes({"write", "stdout", 1, "EAGAIN"}, t),
          // The line end owed at the end of the run.
          fails({"write", "stdout", 0, "ENOSPC"}, 12, refused_call("write", ENOSPC, 6),
                "quellbarn: write standard output: No space left on device", without_last_line_end,
                Kept::whole),
          fails({"openat", I, 1, "EMFILE"}, 12, refused_call("open", EMFILE, 10),
                "quellbarn: open \"in.dat\": Too many open files", input_prompt, Kept::absent),
          completes({"openat", I, 1, "EACCES"}, t),
          fails({"openat", O, 1, "EACCES", 2}, 12, refused_call("open", EACCES, 20),
                "quellbarn: open \"out.dat\": Permission denied", quellbarn_until_output,
                Kept::absent),
          completes({"openat", O, 1, "EINTR"}, t),
          fails({"read", I, 1, "EIO"}, 12, refused_call("read", EIO, 10),
                "quellbarn: read in.dat at record 1: Input/output error", input_prompt,
                Kept::absent),
          completes({"read", I, 0, "EINTR"}, t),
          fails({"write", O, 1, "ENOSPC"}, 12, refused_call("write", ENOSPC, 20),
                "quellbarn: write out.dat: No space left on device", quellbarn_until_output,
                Kept::empty),
          completes({"write", O, 1, "EINTR"}, t),
          over_older(fails({"ftruncate", O, 1, "EIO"}, 12, refused_call("ftruncate", EIO, 20),
                           "quellbarn: ftruncate out.dat: Input/output error",
                           quellbarn_until_output, Kept::older),
                     t),
          killed({"ftruncate", O, 1, "EINTR"}, quellbarn_until_output, older_output(t)),
          fails({"close", I, 1, "EIO"}, 12, refused_call("close", EIO, 10),
                "quellbarn: close in.dat: Input/output error", input_prompt, Kept::absent),
          fails({"close", O, 1, "EIO"}, 12, refused_call("close", EIO, 20),
                "quellbarn: close out.dat: Input/output error", quellbarn_until_output,
                Kept::before),
          completes({"close", O, 1, "EINTR"}, t),
      });
}

// ---------------------------------------------------------------------------
// A full disk

/// A tmpfs of 1 MiB on a directory while the object lives, where this process may mount one.
class SmallTmpfs {
public:
  explicit SmallTmpfs(const fs::path& on) {
    if (::mount("tmpfs", on.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=1m,mode=0755") == 0)
      on_ = on;
    else
      refusal_ = std::strerror(errno);
  }
  SmallTmpfs(const SmallTmpfs&) = delete;
  SmallTmpfs& operator=(const SmallTmpfs&) = delete;
  ~SmallTmpfs() {
    if (!on_.empty()) ::umount2(on_.c_str(), MNT_DETACH);
  }
  bool mounted() const { return !on_.empty(); }
  const std::string& refusal() const { return refusal_; }

private:
  fs::path on_;
  std::string refusal_;
};

/// Bytes a file system still gives to a user, or 0 when it cannot be told.
std::uint64_t free_bytes(const fs::path& dir) {
  struct statvfs v {};
  return ::statvfs(dir.c_str(), &v) == 0 ? std::uint64_t{v.f_bavail} * v.f_frsize : 0;
}

/// Quellbarn with an array whose output (112,800 bytes) is larger than the room left.
const ToolRun& quellbarn_long() {
  static const ToolRun run = [] {
    ToolRun t = tool_run_of("quellbarn");
    const std::string rows = quellbarn_in.substr(quellbarn_in.find('\n') + 1);
    std::string in = "3 2400\n";
    std::string out;
    for (int i = 0; i < 1200; ++i) {
      in += rows;
      out += quellbarn_out;
    }
    t.inputs = {{"in.dat", in}};
    t.output_bytes = out;
    return t;
  }();
  return run;
}

/// What a tool shows when its output file refuses a write with `code`.
void expect_output_refused(const ToolRun& t, const Ran& r, const TempDir& dir, int code) {
  EXPECT_EQ(r.out, t.tool == "quellbarn" ? quellbarn_until_output : t.out);
  const std::string context = t.tool + ": write " + t.output + ": " + std::strerror(code);
  if (t.tool == "quellbarn") {
    EXPECT_EQ(r.status, 12);
    EXPECT_EQ(message_line(r), refused_call("write", code, 20));
  } else {
    EXPECT_EQ(r.status, 38);
    EXPECT_EQ(message_line(r), severe(38, "error during write", t.tool == "ombrel" ? 100 : 3,
                                      abs_path(dir, t.output)));
  }
  EXPECT_EQ(context_of(r), context) << r.err;
}

// The disk fills while the output is written: each file keeps the whole records that fitted,
// written part way or not at all. A tmpfs of 1 MiB is mounted on the run directory and
// filled up to the room the case leaves; where no tmpfs can be mounted, the file-size limit
// stands in for it (EFBIG for ENOSPC).
TEST(FullDisk, EachOutputKeepsTheWholeRecordsThatFitted) {
  struct Case {
    const ToolRun& t;
    std::uint64_t room; ///< bytes left on the disk when the run starts
  };
  const Case cases[] = {
      {tool_run_of("ombrel"), 0},
      {tool_run_of("kestrovan"), 0},
      {tool_run_of("pellarin"), 64 * 1024},  // the first write is cut
      {tool_run_of("pellarin"), 320 * 1024}, // the second one is
      {quellbarn_long(), 64 * 1024},
  };
  std::string method;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.t.tool + " with " + std::to_string(c.room) + " bytes left");
    TempDir dir;
    const SmallTmpfs disk(dir.path());
    lay_out(dir, c.t);
    Launch l = plain(c.t.tool, c.t.input);
    Files before = c.t.inputs;
    int code = ENOSPC;
    if (disk.mounted()) {
      method = "a tmpfs of 1 MiB mounted on the run directory";
      const std::uint64_t left = free_bytes(dir.path());
      ASSERT_GE(left, c.room);
      dir.write("filler", std::string(left - c.room, 'f'));
      ASSERT_EQ(free_bytes(dir.path()), c.room);
      before["filler"] = dir.read("filler");
    } else {
      method = "the file-size limit, since no tmpfs could be mounted (" + disk.refusal() + ")";
      l.setup.file_size_limit = c.room;
      code = EFBIG;
    }
    const Ran r = run(l, dir.path());
    if (!ended(r)) continue;
    expect_output_refused(c.t, r, dir, code);
    expect_files(snapshot(dir),
                 plus(before, c.t.output, whole_records_within(c.t.output_bytes, c.room)));
  }
  std::cout << "full disk: " << method << "\n";
  RecordProperty("full_disk", method);
}

// `ulimit -f` in the shell that starts the tool: the write past the limit is refused with
// EFBIG, not the death of the tool by SIGXFSZ, and the file keeps the whole records within
// the limit. A limit the output stays within changes nothing.
TEST(FileSizeLimit, UlimitInTheShellIsAWriteErrorAndTheFileKeepsItsWholeRecords) {
  struct Case {
    const ToolRun& t;
    int blocks; ///< of 512 bytes, as the shell counts them
  };
  const Case cases[] = {
      {tool_run_of("ombrel"), 0},   {tool_run_of("ombrel"), 1},     {tool_run_of("kestrovan"), 0},
      {tool_run_of("pellarin"), 1}, {tool_run_of("pellarin"), 600}, {quellbarn_long(), 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.t.tool + " under ulimit -f " + std::to_string(c.blocks));
    TempDir dir;
    lay_out(dir, c.t);
    Launch l = plain(c.t.tool, c.t.input);
    l.argv = {"/bin/sh", "-c", "ulimit -f " + std::to_string(c.blocks) + " && exec \"$0\"",
              tool_run::tool_path(c.t.tool)};
    const Ran r = run(l, dir.path());
    if (!ended(r)) continue;
    const std::size_t limit = static_cast<std::size_t>(c.blocks) * 512;
    EXPECT_NE(r.status, 128 + SIGXFSZ) << "killed by SIGXFSZ";
    if (c.t.output_bytes.size() <= limit) {
      EXPECT_EQ(r.status, 0) << r.err;
      EXPECT_EQ(r.err, "");
      EXPECT_EQ(r.out, c.t.out);
    } else {
      expect_output_refused(c.t, r, dir, EFBIG);
    }
    expect_files(snapshot(dir),
                 plus(c.t.inputs, c.t.output, whole_records_within(c.t.output_bytes, limit)));
  }
}

// ---------------------------------------------------------------------------
// Named pipes with a process on the far end

// An input that is a FIFO is read until its writer closes it; an output that is a FIFO takes
// the records as they are, uncut. The listing that ombrel reads twice cannot be a FIFO: its
// rewind is refused (ESPIPE), message 20.
TEST(NamedPipes, AWriterFeedsTheInputsAndAReaderTakesTheOutput) {
  struct Case {
    const ToolRun& t;
    std::vector<std::string> fed; ///< inputs that are FIFOs, each fed by a writer
    bool drained;                 ///< the output is a FIFO, with a reader
    int status = 0;
    std::string message{}; ///< first line of standard error, "$DIR" the run directory
    std::string context{};
    std::string out{};
  };
  const ToolRun& ombrel = tool_run_of("ombrel");
  const ToolRun& pellarin = tool_run_of("pellarin");
  const ToolRun& kestrovan = tool_run_of("kestrovan");
  const ToolRun& quellbarn = tool_run_of("quellbarn");
  const Case cases[] = {
      {ombrel, {"flowrightface.dat"}, true, 0, "", "", ombrel.out},
      {ombrel,
       {"flowfrontface.dat"},
       false,
       20,
       severe(20, "REWIND error", 111, "$DIR/flowfrontface.dat"),
       "ombrel: lseek flowfrontface.dat: Illegal seek",
       ""},
      {pellarin, {"TValues.dat", "hcond2.ref"}, true, 0, "", "", ""},
      {pellarin, {"hcond2.ref"}, false, 0, "", "", ""},
      {kestrovan, {"bigtrn.hds"}, true, 0, "", "", ""},
      {quellbarn, {"in.dat"}, true, 0, "", "", quellbarn.out},
  };
  for (const Case& c : cases) {
    std::string fifos;
    for (const std::string& f : c.fed) fifos += f + " ";
    SCOPED_TRACE(c.t.tool + " with FIFOs " + fifos + (c.drained ? c.t.output : ""));
    TempDir dir;
    Files before;
    std::vector<std::unique_ptr<PipePeer>> writers;
    for (const auto& [name, bytes] : c.t.inputs) {
      if (std::find(c.fed.begin(), c.fed.end(), name) == c.fed.end()) {
        dir.write(name, bytes);
        before[name] = bytes;
      } else {
        writers.push_back(std::make_unique<PipePeer>(dir / name, bytes, true));
        before[name] = "<dir>"; // what snapshot shows for any entry that is not a file
      }
    }
    std::optional<PipePeer> reader;
    if (c.drained) {
      reader.emplace(dir / c.t.output, "", false);
      before[c.t.output] = "<dir>";
    }
    const Ran r = run(plain(c.t.tool, c.t.input), dir.path());
    for (auto& w : writers) EXPECT_TRUE(w->finish(milliseconds(5000))) << "a writer hung or failed";
    const bool drained = reader && reader->finish(milliseconds(5000));
    if (!ended(r)) continue;
    EXPECT_EQ(r.status, c.status) << r.err;
    if (c.message.empty()) {
      EXPECT_EQ(r.err, "");
      if (c.drained) {
        EXPECT_TRUE(drained) << "the output's reader hung or failed";
        EXPECT_EQ(reader->taken(), c.t.output_bytes);
      } else {
        before[c.t.output] = c.t.output_bytes;
      }
    } else {
      EXPECT_EQ(message_line(r), in_dir(c.message, dir));
      EXPECT_EQ(context_of(r), c.context);
    }
    EXPECT_EQ(r.out, c.out);
    expect_files(snapshot(dir), before);
    for (const std::string& f : c.fed) EXPECT_TRUE(fs::is_fifo(fs::symlink_status(dir / f))) << f;
  }
}

// ---------------------------------------------------------------------------
// Standard streams

// /dev/full as standard output: ombrel's echo is refused when it goes out before the report
// is opened, so that no report is made; quellbarn's first prompt is refused. The tools that
// print nothing do not notice.
TEST(StandardStreams, DevFullAsStandardOutput) {
  struct Case {
    const ToolRun& t;
    int status;
    std::string message;
  };
  const Case cases[] = {
      {tool_run_of("ombrel"), 38, "recio: severe (38): error during write, unit -1, file stdout"},
      {tool_run_of("quellbarn"), 12, refused_call("write", ENOSPC, 6)},
      {tool_run_of("pellarin"), 0, ""},
      {tool_run_of("kestrovan"), 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.t.tool + " >/dev/full");
    TempDir dir;
    lay_out(dir, c.t);
    Launch l = plain(c.t.tool, c.t.input);
    l.out = Out::dev_full;
    const Ran r = run(l, dir.path());
    if (!ended(r)) continue;
    EXPECT_EQ(r.status, c.status) << r.err;
    if (c.status == 0) {
      EXPECT_EQ(r.err, "");
      expect_files(snapshot(dir), plus(c.t.inputs, c.t.output, c.t.output_bytes));
    } else {
      EXPECT_EQ(message_line(r), c.message);
      EXPECT_EQ(context_of(r), c.t.tool + ": write standard output: No space left on device");
      expect_files(snapshot(dir), c.t.inputs);
    }
  }
}

// Standard streams closed by the parent are held on /dev/null: output is discarded, input is
// empty, and a failure still ends with its status and leaves the files as it would.
TEST(StandardStreams, ClosedByTheParent) {
  struct Case {
    std::string what;
    const ToolRun& t;
    bool in, out, err;     ///< which streams are closed
    std::string missing{}; ///< an input removed before the run
    int status = 0;
    std::string message{}; ///< first line of standard error, when it is open
    Files after{};         ///< every file afterwards; empty: the complete run's
  };
  const ToolRun& ombrel = tool_run_of("ombrel");
  const ToolRun& kestrovan = tool_run_of("kestrovan");
  const ToolRun& quellbarn = tool_run_of("quellbarn");
  const Case cases[] = {
      {"ombrel >&-", ombrel, false, true, false},
      {"ombrel <&- >&- 2>&-", ombrel, true, true, true},
      // A missing listing is created empty; the run fails on it.
      {"ombrel 2>&- without its front listing",
       ombrel,
       false,
       false,
       true,
       "flowfrontface.dat",
       24,
       "",
       {{"flowfrontface.dat", ""}, {"flowrightface.dat", right_listing}}},
      {"pellarin <&- >&- 2>&-", tool_run_of("pellarin"), true, true, true},
      {"kestrovan <&- >&- 2>&-", kestrovan, true, true, true},
      {"kestrovan 2>&- without its head file", kestrovan, false, false, true, "bigtrn.hds", 29, "",
       Files{}},
      {"quellbarn >&-", quellbarn, false, true, false},
      {"quellbarn <&-", quellbarn, true, false, false, "", 12,
       "An endfile record was detected in a READ statement (unit=5).", quellbarn.inputs},
      {"quellbarn <&- 2>&-", quellbarn, true, false, true, "", 12, "", quellbarn.inputs},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    lay_out(dir, c.t);
    if (!c.missing.empty()) fs::remove(dir / c.missing);
    Launch l = plain(c.t.tool, c.t.input);
    l.setup.close_stdin = c.in;
    l.setup.close_stdout = c.out;
    l.setup.close_stderr = c.err;
    const Ran r = run(l, dir.path());
    if (!ended(r)) continue;
    EXPECT_EQ(r.status, c.status) << r.err;
    if (!c.err) {
      EXPECT_EQ(message_line(r), c.message) << r.err;
    }
    // A failed quellbarn has asked for its input file; the others have echoed nothing.
    if (!c.out) {
      EXPECT_EQ(r.out, c.status == 0 ? c.t.out : c.t.tool == "quellbarn" ? input_prompt : "");
    }
    if (c.status == 0)
      expect_files(snapshot(dir), plus(c.t.inputs, c.t.output, c.t.output_bytes));
    else
      expect_files(snapshot(dir), c.after);
  }
}

// `{ sleep 0.3; ombrel; } | true`: the reader is gone before the first write. SIGPIPE keeps
// its default, so a tool that writes on standard output dies by it, before its output file is
// made; the tools that print nothing complete.
TEST(StandardStreams, ReaderGoneBeforeTheFirstWrite) {
  for (const char* tool : {"ombrel", "quellbarn", "pellarin", "kestrovan"}) {
    SCOPED_TRACE(tool);
    const ToolRun& t = tool_run_of(tool);
    TempDir dir;
    lay_out(dir, t);
    Launch l = plain(tool, t.input);
    l.out = Out::reader_gone;
    const Ran r = run(l, dir.path());
    if (!ended(r)) continue;
    EXPECT_EQ(r.err, "");
    if (t.out.empty()) {
      EXPECT_EQ(r.status, 0);
      expect_files(snapshot(dir), plus(t.inputs, t.output, t.output_bytes));
    } else {
      EXPECT_EQ(r.status, 128 + SIGPIPE);
      expect_files(snapshot(dir), t.inputs);
    }
  }
}

// A descriptor the parent left non-blocking answers EAGAIN until the other side is ready: the
// tools wait for it. Quellbarn's names come 300 and 600 ms after its start; ombrel's echo
// (about 1 MB, more than a pipe holds) is read only from 300 ms on.
TEST(StandardStreams, NonBlockingDescriptorsAreWaitedFor) {
  {
    SCOPED_TRACE("quellbarn, standard input O_NONBLOCK, names late and one at a time");
    const ToolRun& t = tool_run_of("quellbarn");
    TempDir dir;
    lay_out(dir, t);
    Launch l = plain("quellbarn", "");
    l.input = {{milliseconds(300), "in.dat\n"}, {milliseconds(600), "out.dat\n"}};
    l.input_nonblocking = true;
    const Ran r = run(l, dir.path());
    if (ended(r)) {
      EXPECT_EQ(r.status, 0) << r.err;
      EXPECT_EQ(r.err, "");
      EXPECT_EQ(r.out, t.out);
      expect_files(snapshot(dir), plus(t.inputs, t.output, t.output_bytes));
    }
  }
  {
    SCOPED_TRACE("ombrel, standard output O_NONBLOCK, read late");
    std::vector<std::string> values(2000, "1.5");
    const std::string front = listing(ombrel_front_header, values);
    const std::string right = listing(ombrel_right_header, values);
    TempDir dir;
    dir.write("flowfrontface.dat", front);
    dir.write("flowrightface.dat", right);
    Launch l = plain("ombrel", "");
    l.out = Out::nonblocking_pipe;
    l.read_out_after = milliseconds(300);
    const Ran r = run(l, dir.path());
    if (ended(r)) {
      EXPECT_EQ(r.status, 0) << r.err;
      EXPECT_EQ(r.err, "");
      const std::string echo =
          echo_of_lines(front) + echo_of_lines(right.substr(right.find('\n') + 1));
      EXPECT_EQ(r.out.size(), echo.size());
      EXPECT_TRUE(r.out == echo) << "the echo differs";
      expect_files(snapshot(dir), {{"flowfrontface.dat", front},
                                   {"flowrightface.dat", right},
                                   {"Ombrel_Report.out",
                                    "   1.50000000000000     \r\n   1.50000000000000     \r\n"}});
    }
  }
}

// ---------------------------------------------------------------------------
// Outputs linked to inputs

// An output whose name leads to a file another unit is connected to — by a symbolic or a
// hard link — is refused with message 30 and neither file changes. Ombrel and quellbarn have
// closed their inputs when they open their output: the link is written as the output.
TEST(LinkedOutputs, AnOutputThatIsAnOpenInputIsRefused) {
  struct Case {
    const ToolRun& t;
    std::string target; ///< the input the output's name links to
    bool hard;
    int status;
    std::string context{}; ///< of a refused open
  };
  const Case cases[] = {
      {tool_run_of("kestrovan"), "bigtrn.hds", false, 30,
       "kestrovan: open Kestrovan.out: the file is already connected to unit 2 (bigtrn.hds)"},
      {tool_run_of("kestrovan"), "bigtrn.hds", true, 30,
       "kestrovan: open Kestrovan.out: the file is already connected to unit 2 (bigtrn.hds)"},
      {tool_run_of("pellarin"), "hcond2.ref", false, 30,
       "pellarin: open hcond3.ref: the file is already connected to unit 2 (hcond2.ref)"},
      {tool_run_of("pellarin"), "TValues.dat", true, 30,
       "pellarin: open hcond3.ref: the file is already connected to unit 1 (TValues.dat)"},
      {tool_run_of("ombrel"), "flowfrontface.dat", false, 0},
      {tool_run_of("quellbarn"), "in.dat", true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.t.tool + ": " + c.t.output + (c.hard ? " hard-linked to " : " a symlink to ") +
                 c.target);
    TempDir dir;
    lay_out(dir, c.t);
    if (c.hard)
      fs::create_hard_link(dir / c.target, dir / c.t.output);
    else
      fs::create_symlink(c.target, dir / c.t.output);
    const Ran r = run(plain(c.t.tool, c.t.input), dir.path());
    if (!ended(r)) continue;
    EXPECT_EQ(r.status, c.status) << r.err;
    Files after = c.t.inputs;
    if (c.status == 30) {
      EXPECT_EQ(message_line(r), severe(30, "open failure", 3, abs_path(dir, c.t.output)));
      EXPECT_EQ(context_of(r), c.context);
      EXPECT_EQ(r.out, "");
    } else {
      EXPECT_EQ(r.err, "");
      EXPECT_EQ(r.out, c.t.out);
      after[c.target] = c.t.output_bytes;
    }
    after[c.t.output] = after[c.target]; // the link shows its target
    expect_files(snapshot(dir), after);
    EXPECT_EQ(fs::is_symlink(fs::symlink_status(dir / c.t.output)), !c.hard);
    EXPECT_EQ(fs::hard_link_count(dir / c.target), c.hard ? 2u : 1u);
  }
}

} // namespace
