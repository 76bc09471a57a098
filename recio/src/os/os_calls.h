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

/// Every system call the layer makes on behalf of a program, in one table, so that a
/// test can make any of them fail. Nothing outside this table calls the system, except
/// the failure path's last write of its message to standard error (os/terminal.h) and
/// the advice on huge pages for large arrays (os/memory.h), whose refusal changes
/// nothing.
struct OsCalls {
  int (*open)(const char* path, int flags, mode_t mode);
  ssize_t (*read)(int fd, void* buf, size_t count);
  ssize_t (*write)(int fd, const void* buf, size_t count);
  off_t (*lseek)(int fd, off_t offset, int whence);
  int (*ftruncate)(int fd, off_t length);
  int (*close)(int fd);
  int (*fstat)(int fd, struct stat* st);
  int (*stat)(const char* path, struct stat* st);
  int (*fcntl)(int fd, int command, int argument);
  int (*dup2)(int from, int to);
  int (*isatty)(int fd);
  char* (*getcwd)(char* buf, size_t size);
  int (*poll)(struct pollfd* fds, nfds_t count, int timeout);
  int (*sigaction)(int signal, const struct sigaction* action, struct sigaction* old);
  int (*chdir)(const char* path);
  int (*getrlimit)(int resource, struct rlimit* limit);
};

/// The table in force. Tests may assign their own entries and restore the defaults
/// with `reset_os_calls()`.
OsCalls& os_calls() noexcept;
void reset_os_calls() noexcept;

/// Which system call failed; named in diagnostics that show the call.
enum class OsOp : std::uint8_t {
  open,
  read,
  write,
  lseek,
  ftruncate,
  close,
  fstat,
  stat,
  fcntl,
  dup2,
  isatty,
  getcwd,
  poll,
  sigaction,
  chdir,
  getrlimit
};
inline constexpr std::size_t os_op_count = 16;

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
