// Test builds only: refused system calls planned from the environment, and a call log.
#include "fault/os_fault.h"

#include <fcntl.h>
#include <unistd.h>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace recio {
namespace {

constexpr std::size_t op_count = os_op_count;

// One planned refusal: the n-th call of its kind fails with `code`.
struct Refusal {
  OsOp op;
  long n;
  int code;
};

struct ErrnoName {
  std::string_view name;
  int code;
};

constexpr std::array<ErrnoName, 20> errno_names{{
    {"EIO", EIO},         {"ENOSPC", ENOSPC}, {"EACCES", EACCES}, {"EMFILE", EMFILE},
    {"ENFILE", ENFILE},   {"EINTR", EINTR},   {"EROFS", EROFS},   {"EPERM", EPERM},
    {"ENOENT", ENOENT},   {"EISDIR", EISDIR}, {"EFBIG", EFBIG},   {"EDQUOT", EDQUOT},
    {"ENOMEM", ENOMEM},   {"EBADF", EBADF},   {"EAGAIN", EAGAIN}, {"ENXIO", ENXIO},
    {"ENOTDIR", ENOTDIR}, {"EINVAL", EINVAL}, {"EPIPE", EPIPE},   {"EOVERFLOW", EOVERFLOW},
}};

// Everything the plan needs, set once before the program starts.
struct Plan {
  OsCalls real{};
  std::array<Refusal, 32> refusals{};
  std::size_t refusal_count = 0;
  std::array<long, op_count> calls_made{};
  int trace_fd = -1;
  std::array<std::string, 1024> fd_paths; ///< path each descriptor was opened on
};

Plan& plan() noexcept {
  static Plan p;
  return p;
}

std::string errno_text(int code) {
  for (const ErrnoName& e : errno_names)
    if (e.code == code) return std::string(e.name);
  return std::to_string(code);
}

bool parse_errno(std::string_view text, int& code) {
  for (const ErrnoName& e : errno_names)
    if (e.name == text) {
      code = e.code;
      return true;
    }
  if (text.empty()) return false;
  int n = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    n = n * 10 + (c - '0');
  }
  code = n;
  return n > 0;
}

bool parse_refusal(std::string_view item, Refusal& r) {
  std::size_t a = item.find(':');
  std::size_t b = a == std::string_view::npos ? a : item.find(':', a + 1);
  if (b == std::string_view::npos) return false;
  std::string_view op = item.substr(0, a);
  std::string_view n = item.substr(a + 1, b - a - 1);
  std::string_view code = item.substr(b + 1);
  bool known = false;
  for (std::size_t i = 0; i < op_count; ++i)
    if (os_op_name(static_cast<OsOp>(i)) == op) {
      r.op = static_cast<OsOp>(i);
      known = true;
    }
  if (!known || n.empty()) return false;
  r.n = 0;
  for (char c : n) {
    if (c < '0' || c > '9') return false;
    r.n = r.n * 10 + (c - '0');
  }
  return r.n > 0 && parse_errno(code, r.code);
}

// A plan that cannot be read stops the run before the program does anything: a test
// must never pass because its fault was silently not planted.
[[noreturn]] void bad_plan(std::string_view text) {
  std::string line = "recio fault plan: cannot read \"";
  line += text;
  line += "\"\n";
  (void)::write(2, line.data(), line.size());
  std::_Exit(125);
}

std::string file_of(int fd) {
  const Plan& p = plan();
  if (fd >= 0 && static_cast<std::size_t>(fd) < p.fd_paths.size() &&
      !p.fd_paths[static_cast<std::size_t>(fd)].empty())
    return p.fd_paths[static_cast<std::size_t>(fd)];
  return "fd:" + std::to_string(fd);
}

void remember(int fd, const char* path) {
  if (fd >= 0 && static_cast<std::size_t>(fd) < plan().fd_paths.size())
    plan().fd_paths[static_cast<std::size_t>(fd)] = path;
}

void forget(int fd) {
  if (fd >= 0 && static_cast<std::size_t>(fd) < plan().fd_paths.size())
    plan().fd_paths[static_cast<std::size_t>(fd)].clear();
}

// Counts a call of kind `op`; true (with the errno) when the plan refuses this one.
bool refused_now(OsOp op, int& code) {
  Plan& p = plan();
  const long k = ++p.calls_made[static_cast<std::size_t>(op)];
  for (std::size_t i = 0; i < p.refusal_count; ++i)
    if (p.refusals[i].op == op && p.refusals[i].n == k) {
      code = p.refusals[i].code;
      return true;
    }
  return false;
}

// One line of the call log; errno is kept for the caller.
void log_call(OsOp op, const std::string& file, long result, int code, bool injected) {
  const int saved = errno;
  if (plan().trace_fd >= 0) {
    std::string line(os_op_name(op));
    line += ' ';
    line += file;
    line += ' ';
    line += result < 0 ? "-1 " + errno_text(code) : std::to_string(result);
    if (injected) line += " injected";
    line += '\n';
    (void)::write(plan().trace_fd, line.data(), line.size());
  }
  errno = saved;
}

// Runs the real call unless the plan refuses it, and logs what happened.
template <typename Call> auto planned_call(OsOp op, const std::string& file, Call real) {
  int code = 0;
  if (refused_now(op, code)) {
    log_call(op, file, -1, code, true);
    errno = code;
    return static_cast<decltype(real())>(-1);
  }
  auto r = real();
  const int e = errno;
  log_call(op, file, static_cast<long>(r), e, false);
  errno = e;
  return r;
}

int fault_open(const char* path, int flags, mode_t mode) {
  int fd = planned_call(OsOp::open, path, [&] { return plan().real.open(path, flags, mode); });
  if (fd >= 0) remember(fd, path);
  return fd;
}
ssize_t fault_read(int fd, void* buf, size_t count) {
  return planned_call(OsOp::read, file_of(fd), [&] { return plan().real.read(fd, buf, count); });
}
ssize_t fault_write(int fd, const void* buf, size_t count) {
  return planned_call(OsOp::write, file_of(fd), [&] { return plan().real.write(fd, buf, count); });
}
off_t fault_lseek(int fd, off_t offset, int whence) {
  return planned_call(OsOp::lseek, file_of(fd),
                      [&] { return plan().real.lseek(fd, offset, whence); });
}
int fault_ftruncate(int fd, off_t length) {
  return planned_call(OsOp::ftruncate, file_of(fd),
                      [&] { return plan().real.ftruncate(fd, length); });
}
int fault_close(int fd) {
  const std::string file = file_of(fd);
  int r = planned_call(OsOp::close, file, [&] { return plan().real.close(fd); });
  if (r == 0) forget(fd);
  return r;
}
int fault_fstat(int fd, struct stat* st) {
  return planned_call(OsOp::fstat, file_of(fd), [&] { return plan().real.fstat(fd, st); });
}
int fault_stat(const char* path, struct stat* st) {
  return planned_call(OsOp::stat, path, [&] { return plan().real.stat(path, st); });
}
int fault_fcntl(int fd, int command, int argument) {
  return planned_call(OsOp::fcntl, file_of(fd),
                      [&] { return plan().real.fcntl(fd, command, argument); });
}
int fault_dup2(int from, int to) {
  int r = planned_call(OsOp::dup2, file_of(from), [&] { return plan().real.dup2(from, to); });
  if (r >= 0 && from >= 0 && static_cast<std::size_t>(from) < plan().fd_paths.size())
    remember(r, plan().fd_paths[static_cast<std::size_t>(from)].c_str());
  return r;
}
int fault_isatty(int fd) {
  return planned_call(OsOp::isatty, file_of(fd), [&] { return plan().real.isatty(fd); });
}
int fault_poll(struct pollfd* fds, nfds_t count, int timeout) {
  return planned_call(OsOp::poll, fds != nullptr && count > 0 ? file_of(fds[0].fd) : "poll",
                      [&] { return plan().real.poll(fds, count, timeout); });
}
int fault_sigaction(int signal, const struct sigaction* action, struct sigaction* old) {
  return planned_call(OsOp::sigaction, "signal:" + std::to_string(signal),
                      [&] { return plan().real.sigaction(signal, action, old); });
}
int fault_chdir(const char* path) {
  return planned_call(OsOp::chdir, path, [&] { return plan().real.chdir(path); });
}
int fault_getrlimit(int resource, struct rlimit* limit) {
  return planned_call(OsOp::getrlimit, "limit:" + std::to_string(resource),
                      [&] { return plan().real.getrlimit(resource, limit); });
}
// getcwd answers with a pointer: a refusal is a null pointer with errno set.
char* fault_getcwd(char* buf, size_t size) {
  const int r = planned_call(OsOp::getcwd, "cwd",
                             [&] { return plan().real.getcwd(buf, size) == nullptr ? -1 : 0; });
  return r == 0 ? buf : nullptr;
}

} // namespace

void arm_fault_plan_from_environment(OsCalls& calls) noexcept {
  const char* refusals = std::getenv("RECIO_FAULT_PLAN");
  const char* trace = std::getenv("RECIO_FAULT_TRACE");
  if (refusals == nullptr && trace == nullptr) return;
  Plan& p = plan();
  if (refusals != nullptr) {
    std::string_view rest(refusals);
    while (!rest.empty()) {
      std::size_t comma = rest.find(',');
      std::string_view item = rest.substr(0, comma);
      if (p.refusal_count == p.refusals.size() || !parse_refusal(item, p.refusals[p.refusal_count]))
        bad_plan(item);
      ++p.refusal_count;
      rest = comma == std::string_view::npos ? std::string_view{} : rest.substr(comma + 1);
    }
  }
  if (trace != nullptr) {
    // The log lives far above the descriptors the program uses, so that a closed
    // standard stream is not taken by it and file descriptors keep their numbers.
    int fd = ::open(trace, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
    if (fd < 0) bad_plan(trace);
    p.trace_fd = ::fcntl(fd, F_DUPFD_CLOEXEC, 900);
    ::close(fd);
    if (p.trace_fd < 0) bad_plan(trace);
  }
  p.real = calls;
  calls = OsCalls{fault_open,      fault_read,      fault_write,  fault_lseek,
                  fault_ftruncate, fault_close,     fault_fstat,  fault_stat,
                  fault_fcntl,     fault_dup2,      fault_isatty, fault_getcwd,
                  fault_poll,      fault_sigaction, fault_chdir,  fault_getrlimit};
}

namespace {
// Armed before the program's main routine runs: the table is constant-initialised, so it
// is in place whatever the order of the other initialisers.
[[maybe_unused]] const bool fault_plan_armed = (arm_fault_plan_from_environment(os_calls()), true);
} // namespace

} // namespace recio
