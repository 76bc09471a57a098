// OS layer: a move-only file descriptor and the swappable table of system calls.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <sys/stat.h>
#include <sys/types.h>

namespace recio {

/// The system calls the library makes, in one table so that tests can make any of
/// them fail. Every call of the library goes through `os_calls()`.
struct OsCalls {
  int (*open)(const char* path, int flags, mode_t mode);
  ssize_t (*read)(int fd, void* buf, size_t count);
  ssize_t (*write)(int fd, const void* buf, size_t count);
  off_t (*lseek)(int fd, off_t offset, int whence);
  int (*ftruncate)(int fd, off_t length);
  int (*close)(int fd);
  int (*fstat)(int fd, struct stat* st);
};

/// The table in force. Tests may assign their own entries and restore the defaults
/// with `reset_os_calls()`.
OsCalls& os_calls() noexcept;
void reset_os_calls() noexcept;

/// Which system call failed; named in diagnostics that show the call.
enum class OsOp : std::uint8_t { open, read, write, lseek, ftruncate, close, fstat };
const char* os_op_name(OsOp op) noexcept;

/// A refused system call: the call and its errno.
struct OsError {
  OsOp op;
  int code;
};

/// How an open treats the file's existence.
enum class Disposition : std::uint8_t {
  open_existing,  ///< the file must exist
  open_or_create  ///< a missing file is created empty
};

/// Result of an operation that returns a count or fails.
struct OsResult {
  std::size_t count;
  int error;  ///< 0, or the errno of the refused call
};

/// A move-only open file descriptor. Every operation reports the errno of a refused
/// call and never a message number; the statements map refusals to messages.
class OsFile {
public:
  OsFile() = default;
  explicit OsFile(int fd) noexcept : fd_(fd) {}
  OsFile(const OsFile&) = delete;
  OsFile& operator=(const OsFile&) = delete;
  OsFile(OsFile&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  OsFile& operator=(OsFile&& other) noexcept;
  ~OsFile();

  /// Opens `path` for reading and writing, or for reading only when read-write is
  /// refused for lack of permission (EACCES, EROFS, EPERM). `read_only` tells which.
  /// Returns the errno of the refusal, or 0.
  static int open(const std::string& path, Disposition disposition, OsFile& file,
                  bool& read_only) noexcept;

  bool is_open() const noexcept { return fd_ >= 0; }
  int fd() const noexcept { return fd_; }

  /// Reads up to `count` bytes; 0 bytes at end of file. Retries on EINTR.
  OsResult read(void* buf, std::size_t count) noexcept;
  /// Writes all `count` bytes, looping over partial writes; retries on EINTR.
  OsResult write_all(const void* buf, std::size_t count) noexcept;
  /// Repositions to byte `offset` from the start.
  int seek_start(std::uint64_t offset) noexcept;
  /// Cuts the file at `length` bytes.
  int truncate_at(std::uint64_t length) noexcept;
  /// True when the descriptor names a directory (fstat); false when it cannot tell.
  bool is_directory() const noexcept;
  /// Closes the descriptor; the file object is empty afterwards whatever the result.
  int close() noexcept;
  /// Gives up ownership without closing (for the standard streams).
  int release() noexcept {
    int fd = fd_;
    fd_ = -1;
    return fd;
  }

private:
  int fd_ = -1;
};

/// The current working directory joined with a relative `name`; an absolute name is
/// returned unchanged. Empty when the working directory cannot be found.
std::string absolute_path(const std::string& name);

} // namespace recio
