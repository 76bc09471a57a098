// Files by descriptor: open with the read-write/read-only fallback, read, write, seek, cut, close.
#pragma once

#include "os/os_calls.h"

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>

namespace recio {

/// How an open treats the file's existence.
enum class Disposition : std::uint8_t {
  open_existing, ///< the file must exist
  open_or_create ///< a missing file is created empty
};

/// What a descriptor is connected to.
enum class FileKind : std::uint8_t {
  regular,   ///< a regular file: it can be cut
  directory, ///< a directory: no unit can use it
  pipe,      ///< a named pipe: read or written, never both, once a transfer shows which
  other,     ///< a device, a socket, a terminal: written as a stream
  unknown,   ///< the status query was refused
  missing    ///< no file has the name (a status query by name)
};

/// What a descriptor is connected to, and which file it is.
struct FileStatus {
  FileKind kind = FileKind::unknown;
  std::uint64_t device = 0; ///< with `inode`, the file whatever name reached it
  std::uint64_t inode = 0;
  /// Bytes the file held; the largest number when that is not known.
  std::uint64_t size = std::numeric_limits<std::uint64_t>::max();

  bool same_file(const FileStatus& other) const noexcept {
    return kind != FileKind::unknown && other.kind != FileKind::unknown && inode != 0 &&
           device == other.device && inode == other.inode;
  }
};

/// Result of an operation that moves bytes: how many, or the refusal.
struct OsResult {
  std::size_t count;
  OsError error;
};

/// A move-only open file descriptor. Every operation reports the refused call and its
/// errno and never a message number; the statements map refusals to messages.
class OsFile {
public:
  OsFile() = default;
  explicit OsFile(int fd) noexcept : fd_(fd) {}
  OsFile(const OsFile&) = delete;
  OsFile& operator=(const OsFile&) = delete;
  OsFile(OsFile&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  OsFile& operator=(OsFile&& other) noexcept;
  ~OsFile();

  /// Opens `path` (a relative one from the working directory) for reading and writing,
  /// or for reading only when read-write is refused for lack of permission (EACCES,
  /// EROFS, EPERM). `read_only` receives that refusal of the read-write open (none when
  /// the file opened for writing too).
  static OsError open(const std::string& path, Disposition disposition, OsFile& file,
                      OsError& read_only) noexcept;

  bool is_open() const noexcept { return fd_ >= 0; }
  int fd() const noexcept { return fd_; }

  /// Reads up to `count` bytes; 0 bytes at end of file. Retries on EINTR, and waits on
  /// a descriptor that is not ready yet (EAGAIN).
  OsResult read(void* buf, std::size_t count) noexcept;
  /// Writes all `count` bytes, looping over partial writes; retries on EINTR, and waits
  /// on a descriptor that is not ready yet (EAGAIN).
  OsResult write_all(const void* buf, std::size_t count) noexcept;
  /// Repositions to byte `offset` from the start.
  OsError seek_start(std::uint64_t offset) noexcept;
  /// Cuts the file at `length` bytes.
  OsError truncate_at(std::uint64_t length) noexcept;
  /// What the descriptor is connected to (fstat).
  FileStatus status() const noexcept;
  /// What the file `path` names is (stat), before any descriptor is opened on it; the
  /// kind is missing when no file has the name, unknown when the query is refused
  /// otherwise.
  static FileStatus status_of_path(const std::string& path) noexcept;
  /// Replaces a descriptor on the named pipe `path` by one open for reading only or
  /// writing only; waits until the pipe has a writer (reading) or a reader (writing).
  OsError open_pipe_end(const std::string& path, bool reading) noexcept;
  /// Closes the descriptor; the file object is empty afterwards whatever the result.
  OsError close() noexcept;
  /// Gives up ownership without closing (for the standard streams).
  int release() noexcept {
    int fd = fd_;
    fd_ = -1;
    return fd;
  }

private:
  int fd_ = -1;
};

/// The operating system's reason for errno `code`: "No space left on device".
std::string reason_text(int code);

/// The current working directory joined with a relative `name`; an absolute name is
/// returned unchanged. Empty when the working directory cannot be found.
std::string absolute_path(const std::string& name);

} // namespace recio
