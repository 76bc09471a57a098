// OS layer: system calls through a replaceable table, retried on EINTR.
#include "os/os_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <array>
#include <climits>
#include <cstring>

namespace recio {
namespace {

// A relative name is taken from the working directory.
int sys_open(const char* path, int flags, mode_t mode) {
  return ::openat(AT_FDCWD, path, flags, mode);
}
ssize_t sys_read(int fd, void* buf, size_t count) { return ::read(fd, buf, count); }
ssize_t sys_write(int fd, const void* buf, size_t count) { return ::write(fd, buf, count); }
off_t sys_lseek(int fd, off_t offset, int whence) { return ::lseek(fd, offset, whence); }
int sys_ftruncate(int fd, off_t length) { return ::ftruncate(fd, length); }
int sys_close(int fd) { return ::close(fd); }
int sys_fstat(int fd, struct stat* st) { return ::fstat(fd, st); }
int sys_stat(const char* path, struct stat* st) { return ::stat(path, st); }
// The system's fcntl is variadic; this wrapper gives it the fixed signature a table entry needs.
int sys_fcntl(int fd, int command, int argument) { return ::fcntl(fd, command, argument); }
int sys_dup2(int from, int to) { return ::dup2(from, to); }
int sys_isatty(int fd) { return ::isatty(fd); }
char* sys_getcwd(char* buf, size_t size) { return ::getcwd(buf, size); }
int sys_poll(struct pollfd* fds, nfds_t count, int timeout) { return ::poll(fds, count, timeout); }
int sys_sigaction(int signal, const struct sigaction* action, struct sigaction* old) {
  return ::sigaction(signal, action, old);
}
int sys_chdir(const char* path) { return ::chdir(path); }
int sys_getrlimit(int resource, struct rlimit* limit) {
  // glibc declares the resource parameter as an enumeration in C++, so the table's plain int has
  // to be cast.
  return ::getrlimit(static_cast<__rlimit_resource_t>(resource), limit);
}

// The entries are filled by position, so the order of the macro's list has to match the member
// order of OsCalls.
constexpr OsCalls default_calls{
#define RECIO_OS_CALL_DEFAULT(name, result, parameters) sys_##name,
    RECIO_OS_CALLS(RECIO_OS_CALL_DEFAULT)
#undef RECIO_OS_CALL_DEFAULT
};
// The methods below call through this mutable copy, so a replaced entry takes effect from the next
// call; default_calls stays intact for the reset.
OsCalls calls = default_calls;

// Indexed by the value of OsOp, so this list has to keep the enumerators' order.
constexpr std::array<const char*, os_op_count> op_names{
#define RECIO_OS_CALL_NAME(name, result, parameters) #name,
    RECIO_OS_CALLS(RECIO_OS_CALL_NAME)
#undef RECIO_OS_CALL_NAME
};

int flags_for(Disposition disposition, bool read_only) {
  // O_CLOEXEC keeps the descriptor out of programs started by exec. No flag here truncates, so an
  // existing file keeps its contents.
  int flags = (read_only ? O_RDONLY : O_RDWR) | O_CLOEXEC;
  if (disposition == Disposition::open_or_create) flags |= O_CREAT;
  return flags;
}

} // namespace

OsCalls& os_calls() noexcept { return calls; }
void reset_os_calls() noexcept { calls = default_calls; }

const char* os_op_name(OsOp op) noexcept {
  const auto i = static_cast<std::size_t>(op);
  return i < op_names.size() ? op_names[i] : "?";
}

OsFile& OsFile::operator=(OsFile&& other) noexcept {
  if (this != &other) {
    // The descriptor held so far is closed first and its error dropped. Setting the source to -1
    // then leaves one owner, so the two destructors cannot close the same number twice.
    close();
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

OsFile::~OsFile() { close(); }

// Success has two forms: with `read_only` empty the file is open for reading and writing; with it
// set, the file is open for reading and `read_only` holds the refusal of the first attempt. On
// failure `file` is left as it was.
OsError OsFile::open(const std::string& path, Disposition disposition, OsFile& file,
                     OsError& read_only) noexcept {
  read_only = {};
  int fd = retry_after_signal(
      [&] { return calls.open(path.c_str(), flags_for(disposition, false), 0666); });
  if (fd < 0 && (errno == EACCES || errno == EROFS || errno == EPERM)) {
    // Not writable: fall back to reading only. The unit fails at its first write.
    int first = errno;
    // If EROFS is followed by EACCES here, EROFS is reported; if it is followed by EMFILE, EMFILE
    // is.
    fd = retry_after_signal(
        [&] { return calls.open(path.c_str(), flags_for(disposition, true), 0666); });
    if (fd < 0) {
      // Report the original refusal unless the second open says something new.
      if (errno == EACCES || errno == EROFS || errno == EPERM) errno = first;
    } else {
      read_only = {OsOp::open, first};
    }
  }
  if (fd < 0) return OsError::from_errno(OsOp::open);
  file = OsFile(fd);
  return {};
}

// A descriptor that a parent left non-blocking answers EAGAIN when it has nothing to
// give or take yet: the layer waits for it, as for any blocking descriptor. A descriptor
// that keeps answering EAGAIN although the wait says it is ready is refused after
// `ready_retries` tries, so that no run waits for ever.
constexpr int ready_retries = 1000;

// Reads the errno of the call that just failed, so nothing that may change errno can come between
// the two. True means try again; `tries` belongs to the caller and lasts for its whole read or
// write.
bool waited_for(int fd, short events, int& tries) noexcept {
  if (errno != EAGAIN && errno != EWOULDBLOCK) return false;
  if (++tries > ready_retries) return false;
  struct pollfd p {
    fd, events, 0
  };
  // The wait has no time limit. A hang-up or error on the descriptor also ends it with a positive
  // result, and the repeated call then gets the actual outcome.
  return retry_after_signal([&] { return calls.poll(&p, 1, -1); }) >= 0;
}

// Returns what one successful read gives, which may be less than `count`; 0 bytes without an error
// is the end of the file when `count` is not 0.
OsResult OsFile::read(void* buf, std::size_t count) noexcept {
  int tries = 0;
  for (;;) {
    ssize_t n = retry_after_signal([&] { return calls.read(fd_, buf, count); });
    if (n >= 0) return {static_cast<std::size_t>(n), {}};
    // Saved before the wait, because poll may overwrite errno.
    const OsError refused = OsError::from_errno(OsOp::read);
    if (!waited_for(fd_, POLLIN, tries)) return {0, refused};
  }
}

// Continues after short writes: if 100 bytes are asked for and 60 are taken, the next call starts
// at p + 60. On a refusal the result still counts the bytes already written.
OsResult OsFile::write_all(const void* buf, std::size_t count) noexcept {
  const char* p = static_cast<const char*>(buf);
  std::size_t done = 0;
  int tries = 0;
  while (done < count) {
    std::size_t chunk = count - done;
    if (chunk > static_cast<std::size_t>(SSIZE_MAX)) chunk = static_cast<std::size_t>(SSIZE_MAX);
    ssize_t n = retry_after_signal([&] { return calls.write(fd_, p + done, chunk); });
    if (n < 0) {
      const OsError refused = OsError::from_errno(OsOp::write);
      if (waited_for(fd_, POLLOUT, tries)) continue;
      return {done, refused};
    }
    // A call that takes nothing and gives no error would repeat this loop endlessly, so it is
    // turned into EIO.
    if (n == 0) return {done, {OsOp::write, EIO}};
    done += static_cast<std::size_t>(n);
  }
  return {done, {}};
}

OsError OsFile::seek_start(std::uint64_t offset) noexcept {
  off_t r =
      retry_after_signal([&] { return calls.lseek(fd_, static_cast<off_t>(offset), SEEK_SET); });
  return r < 0 ? OsError::from_errno(OsOp::lseek) : OsError{};
}

OsError OsFile::truncate_at(std::uint64_t length) noexcept {
  int r = retry_after_signal([&] { return calls.ftruncate(fd_, static_cast<off_t>(length)); });
  return r < 0 ? OsError::from_errno(OsOp::ftruncate) : OsError{};
}

namespace {
// Device and inode together identify the file, whatever path led to it. The size is filled in for
// regular files alone; kinds not tested for, such as sockets and terminals, stay `other`.
FileStatus status_of(const struct stat& st) noexcept {
  FileStatus s{FileKind::other, static_cast<std::uint64_t>(st.st_dev),
               static_cast<std::uint64_t>(st.st_ino)};
  if (S_ISREG(st.st_mode)) {
    s.kind = FileKind::regular;
    s.size = static_cast<std::uint64_t>(st.st_size);
  }
  if (S_ISDIR(st.st_mode)) s.kind = FileKind::directory;
  if (S_ISFIFO(st.st_mode)) s.kind = FileKind::pipe;
  return s;
}
} // namespace

FileStatus OsFile::status() const noexcept {
  struct stat st {};
  if (calls.fstat(fd_, &st) != 0) return {};
  return status_of(st);
}

FileStatus OsFile::status_of_path(const std::string& path) noexcept {
  struct stat st {};
  // stat follows symbolic links, so a link whose target is gone counts as missing. Other refusals,
  // such as a directory that may not be searched, give `unknown`.
  if (calls.stat(path.c_str(), &st) != 0)
    return {errno == ENOENT ? FileKind::missing : FileKind::unknown, 0, 0};
  return status_of(st);
}

// Opening a FIFO this way blocks until the other end is opened too. Without O_CREAT a missing path
// is refused, and this object then keeps its descriptor.
OsError OsFile::open_pipe_end(const std::string& path, bool reading) noexcept {
  const int flags = (reading ? O_RDONLY : O_WRONLY) | O_CLOEXEC;
  const int fd = retry_after_signal([&] { return calls.open(path.c_str(), flags, 0); });
  if (fd < 0) return OsError::from_errno(OsOp::open);
  *this = OsFile(fd);
  return {};
}

OsError OsFile::close() noexcept {
  if (fd_ < 0) return {};
  int fd = fd_;
  // Cleared before the call, so that a second close or the destructor does nothing even when this
  // close reports an error.
  fd_ = -1;
  // close is not retried: the descriptor is gone after an interrupted close on Linux.
  if (calls.close(fd) != 0 && errno != EINTR) return OsError::from_errno(OsOp::close);
  return {};
}

std::string reason_text(int code) {
  char buf[256];
  // The GNU strerror_r returns the text, in `buf` or elsewhere.
  const char* text = ::strerror_r(code, buf, sizeof buf);
  return text != nullptr ? text : "error " + std::to_string(code);
}

// Joins by text, without resolving "." or "..": "a.txt" in "/data" gives "/data/a.txt", and in "/"
// gives "/a.txt". An empty result means the working directory could not be had.
std::string absolute_path(const std::string& name) {
  if (!name.empty() && name[0] == '/') return name;
  char buf[PATH_MAX];
  // getcwd signals failure with a null pointer, mapped here to the -1 that retry_after_signal
  // tests for.
  if (retry_after_signal([&] { return calls.getcwd(buf, sizeof buf) == nullptr ? -1 : 0; }) != 0)
    return {};
  std::string dir(buf);
  if (dir.empty() || dir.back() != '/') dir += '/';
  return dir + name;
}

} // namespace recio
