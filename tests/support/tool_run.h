// Running a tool binary in a fresh temporary directory, or a child at a terminal, and capturing what it does.
#pragma once

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tool_run {

/// Path of a built tool, e.g. tool_path("ombrel").
inline std::string tool_path(const std::string& name) {
  return std::string(RECIO_TOOLS_DIR) + "/" + name;
}

/// A scratch directory removed when the object goes.
class TempDir {
public:
  TempDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "recio-XXXXXX").string();
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back('\0');
    if (::mkdtemp(buf.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = buf.data();
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

  void write(const std::string& name, const std::string& bytes) const {
    std::ofstream f(path_ / name, std::ios::binary | std::ios::trunc);
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  std::string read(const std::string& name) const {
    std::ifstream f(path_ / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
  }
  bool exists(const std::string& name) const { return std::filesystem::exists(path_ / name); }

private:
  std::filesystem::path path_;
};

/// What a run left behind.
struct Result {
  int status = -1; ///< exit status, or 128 + signal number
  std::string out; ///< standard output
  std::string err; ///< standard error
};

/// Everything that can be read from `fd` until end of file or an error.
inline std::string slurp_fd(int fd) {
  std::string s;
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    s.append(buf, static_cast<std::size_t>(n));
  }
  return s;
}

/// Waits for the child `pid`; returns its exit status, or 128 + the signal that ended it.
inline int wait_status(pid_t pid) {
  int w = 0;
  while (::waitpid(pid, &w, 0) < 0 && errno == EINTR) {}
  return WIFEXITED(w) ? WEXITSTATUS(w) : 128 + WTERMSIG(w);
}

/// Opens a program for `exec_opened`. Done before a child lowers its privileges: the
/// build tree may lie in a directory the unprivileged user cannot enter, and a program
/// already open needs no path.
inline int open_program(const std::string& program) {
  return ::open(program.c_str(), O_RDONLY | O_CLOEXEC);
}

/// Runs the program opened by `open_program` in place of the calling child.
inline void exec_opened(int program_fd, char* const argv[]) {
  ::fexecve(program_fd, argv, ::environ);
  ::_exit(127);
}

/// Runs `program` with `args` in directory `dir`, feeding `input` on standard input
/// (closed afterwards). Standard output and error go to files in a private directory.
/// `before_exec` runs in the child just before exec (e.g. to lower privileges).
inline Result run(const std::string& program, const std::filesystem::path& dir,
                  const std::string& input = {}, const std::vector<std::string>& args = {},
                  void (*before_exec)() = nullptr) {
  TempDir io;
  std::string in_path = (io / "stdin").string();
  std::string out_path = (io / "stdout").string();
  std::string err_path = (io / "stderr").string();
  io.write("stdin", input);
  pid_t pid = ::fork();
  if (pid == 0) {
    int in = ::open(in_path.c_str(), O_RDONLY);
    int out = ::open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    int err = ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    ::dup2(in, 0);
    ::dup2(out, 1);
    ::dup2(err, 2);
    ::close(in);
    ::close(out);
    ::close(err);
    if (::chdir(dir.c_str()) != 0) ::_exit(127);
    const int exe = open_program(program);
    if (before_exec) before_exec();
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    exec_opened(exe, argv.data());
  }
  Result r;
  r.status = wait_status(pid);
  r.out = io.read("stdout");
  r.err = io.read("stderr");
  return r;
}

/// A dialogue at a terminal: each step waits for its text (first) to appear on the
/// screen, then types its keys (second).
using TerminalSteps = std::vector<std::pair<std::string, std::string>>;

/// Reads what the terminal `master` shows into `screen` until `until` has appeared at or
/// after offset `from`, or, with an empty `until`, until the child has closed the
/// terminal. False on a timeout (20 s without output).
inline bool read_screen(int master, std::string& screen, std::size_t from,
                        const std::string& until) {
  for (;;) {
    if (!until.empty() && screen.find(until, from) != std::string::npos) return true;
    pollfd p{master, POLLIN, 0};
    if (::poll(&p, 1, 20000) <= 0) return false;
    char buf[4096];
    ssize_t n = ::read(master, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return until.empty(); // EIO: the child has closed the terminal
    screen.append(buf, static_cast<std::size_t>(n));
  }
}

/// Runs `child()` in a new process whose three standard streams are a pseudo-terminal,
/// also its controlling terminal; `child` execs or exits (a return exits with 127). Plays
/// `steps` at the terminal, reads it until the child has closed it and waits for the
/// child. Returns everything the terminal received in `out` (`err` stays empty) and the
/// status.
template <class Child> Result run_at_terminal(const Child& child, const TerminalSteps& steps) {
  int master = -1;
  pid_t pid = ::forkpty(&master, nullptr, nullptr, nullptr);
  if (pid == 0) {
    child();
    ::_exit(127);
  }
  Result r;
  std::size_t from = 0;
  for (const auto& [wait_for, keys] : steps) {
    EXPECT_TRUE(read_screen(master, r.out, from, wait_for)) << "waiting for " << wait_for;
    from = r.out.find(wait_for, from) + wait_for.size();
    EXPECT_EQ(::write(master, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
  }
  EXPECT_TRUE(read_screen(master, r.out, 0, ""));
  ::close(master);
  r.status = wait_status(pid);
  return r;
}

/// The first line of `text` without its line end.
inline std::string first_line(const std::string& text) { return text.substr(0, text.find('\n')); }

/// The trace header every severe failure of the first three tools prints.
inline const std::string trace_header =
    "Image              PC        Routine            Line        Source             ";

/// The line a failure report may end with, saying in words what caused it:
/// "<program>: <text>". As a regular expression, for the end of standard error.
inline const std::string context_line_pattern = "([a-z_]+: [^\n]+\n)?";

/// Whether `line` is such a context line (and not a frame of the stack trace, whose
/// image column is blank-padded).
inline bool is_context_line(const std::string& line) {
  const std::size_t colon = line.find(": ");
  if (colon == std::string::npos || colon == 0) return false;
  for (std::size_t i = 0; i < colon; ++i)
    if (!((line[i] >= 'a' && line[i] <= 'z') || line[i] == '_')) return false;
  return true;
}

/// The last line of a text that ends with a line end.
inline std::string lines_after_last_newline(const std::string& text) {
  if (text.empty()) return {};
  const std::size_t end = text.back() == '\n' ? text.size() - 1 : text.size();
  const std::size_t start = text.rfind('\n', end == 0 ? 0 : end - 1);
  return text.substr(start == std::string::npos ? 0 : start + 1,
                     end - (start == std::string::npos ? 0 : start + 1));
}

} // namespace tool_run
