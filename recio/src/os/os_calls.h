// The system calls of the record I/O layer, in one typed table, and the error they report.
#pragma once

#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <cerrno>
#include <cstddef>
#include <cstdint>

namespace recio {

/// Every system call the layer makes on behalf of a program, one row each: its name,
/// result and parameters. Nothing outside this table calls the system, except the
/// failure path's last write of its message to standard error (os/terminal.h) and the
/// advice on huge pages for large arrays (os/memory.h), whose refusal changes nothing.
/// The table's members, the names messages show, the default calls and the fault plan's
/// wrappers all come from these rows, so that a call cannot be in one list and missing
/// from another: each is `X(name, result, (parameters))`.
#define RECIO_OS_CALLS(X)                                                                \
  X(open, int, (const char* path, int flags, mode_t mode))                               \
  X(read, ssize_t, (int fd, void* buf, size_t count))                                    \
  X(write, ssize_t, (int fd, const void* buf, size_t count))                             \
  X(lseek, off_t, (int fd, off_t offset, int whence))                                    \
  X(ftruncate, int, (int fd, off_t length))                                              \
  X(close, int, (int fd))                                                                \
  X(fstat, int, (int fd, struct stat* st))                                               \
  X(stat, int, (const char* path, struct stat* st))                                      \
  X(fcntl, int, (int fd, int command, int argument))                                     \
  X(dup2, int, (int from, int to))                                                       \
  X(isatty, int, (int fd))                                                               \
  X(getcwd, char*, (char* buf, size_t size))                                             \
  X(poll, int, (struct pollfd * fds, nfds_t count, int timeout))                         \
  X(sigaction, int, (int signal, const struct sigaction* action, struct sigaction* old)) \
  X(chdir, int, (const char* path))                                                      \
  X(getrlimit, int, (int resource, struct rlimit* limit))

/// The calls in force, one pointer a row, so that a test can make any of them fail.
struct OsCalls {
#define RECIO_OS_CALL_MEMBER(name, result, parameters) result(*name) parameters;
  RECIO_OS_CALLS(RECIO_OS_CALL_MEMBER)
#undef RECIO_OS_CALL_MEMBER
};

/// The table in force. Tests may assign their own entries and restore the defaults
/// with `reset_os_calls()`.
OsCalls& os_calls() noexcept;
void reset_os_calls() noexcept;

/// Which system call failed; named in diagnostics that show the call.
enum class OsOp : std::uint8_t {
#define RECIO_OS_CALL_OP(name, result, parameters) name,
  RECIO_OS_CALLS(RECIO_OS_CALL_OP)
#undef RECIO_OS_CALL_OP
};
#define RECIO_OS_CALL_ONE(name, result, parameters) +1
inline constexpr std::size_t os_op_count = 0 RECIO_OS_CALLS(RECIO_OS_CALL_ONE);
#undef RECIO_OS_CALL_ONE

/// The call's name as the system knows it: "open", "read", ...
const char* os_op_name(OsOp op) noexcept;

/// A refused system call: the call and the errno it gave. `code` 0 means no refusal.
struct OsError {
  OsOp call = OsOp::open;
  int code = 0;

  explicit operator bool() const noexcept { return code != 0; }
  /// The refusal `call` just gave, read from errno.
  static OsError from_errno(OsOp op) noexcept { return {op, errno}; }
};

/// Repeats a call that a signal interrupted before it did anything.
template <typename F> auto retry_after_signal(F&& f) {
  for (;;) {
    auto r = f();
    if (!(r == -1 && errno == EINTR)) return r;
  }
}

} // namespace recio
