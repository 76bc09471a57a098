// OS layer: system calls through a replaceable table, retried on EINTR.
#include "os_file.h"

#ifdef RECIO_FAULT_INJECTION
#include "os_fault.h"
#endif

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace recio {
namespace {

int sys_open(const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); }
ssize_t sys_read(int fd, void* buf, size_t count) { return ::read(fd, buf, count); }
ssize_t sys_write(int fd, const void* buf, size_t count) { return ::write(fd, buf, count); }
off_t sys_lseek(int fd, off_t offset, int whence) { return ::lseek(fd, offset, whence); }
int sys_ftruncate(int fd, off_t length) { return ::ftruncate(fd, length); }
int sys_close(int fd) { return ::close(fd); }
int sys_fstat(int fd, struct stat* st) { return ::fstat(fd, st); }

constexpr OsCalls default_calls{sys_open,      sys_read,  sys_write, sys_lseek,
                                sys_ftruncate, sys_close, sys_fstat};
OsCalls calls = default_calls;

#ifdef RECIO_FAULT_INJECTION
// Test builds: before the program starts, a run may be handed a plan of refused calls
// or a call log through its environment (os_fault.h). Release builds carry no hook.
[[maybe_unused]] const bool fault_plan_read = (arm_fault_plan_from_environment(calls), true);
#endif

// Repeats a call that a signal interrupted before it did anything.
template <typename F> auto retry_after_signal(F&& f) {
  for (;;) {
    auto r = f();
    if (!(r == -1 && errno == EINTR)) return r;
  }
}

int flags_for(Disposition disposition, bool read_only) {
  int flags = (read_only ? O_RDONLY : O_RDWR) | O_CLOEXEC;
  if (disposition == Disposition::open_or_create) flags |= O_CREAT;
  return flags;
}

} // namespace

OsCalls& os_calls() noexcept { return calls; }
void reset_os_calls() noexcept { calls = default_calls; }

const char* os_op_name(OsOp op) noexcept {
  switch (op) {
  case OsOp::open: return "open";
  case OsOp::read: return "read";
  case OsOp::write: return "write";
  case OsOp::lseek: return "lseek";
  case OsOp::ftruncate: return "ftruncate";
  case OsOp::close: return "close";
  case OsOp::fstat: return "fstat";
  }
  return "?";
}

OsFile& OsFile::operator=(OsFile&& other) noexcept {
  if (this != &other) {
    close();
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

OsFile::~OsFile() { close(); }

int OsFile::open(const std::string& path, Disposition disposition, OsFile& file,
                 bool& read_only) noexcept {
  read_only = false;
  int fd = retry_after_signal(
      [&] { return calls.open(path.c_str(), flags_for(disposition, false), 0666); });
  if (fd < 0 && (errno == EACCES || errno == EROFS || errno == EPERM)) {
    // Not writable: fall back to reading only. The unit fails at its first write.
    int first = errno;
    fd = retry_after_signal(
        [&] { return calls.open(path.c_str(), flags_for(disposition, true), 0666); });
    if (fd < 0) {
      // Report the original refusal unless the second open says something new.
      if (errno == EACCES || errno == EROFS || errno == EPERM) errno = first;
    } else {
      read_only = true;
    }
  }
  if (fd < 0) return errno;
  file = OsFile(fd);
  return 0;
}

OsResult OsFile::read(void* buf, std::size_t count) noexcept {
  ssize_t n = retry_after_signal([&] { return calls.read(fd_, buf, count); });
  if (n < 0) return {0, errno};
  return {static_cast<std::size_t>(n), 0};
}

OsResult OsFile::write_all(const void* buf, std::size_t count) noexcept {
  const char* p = static_cast<const char*>(buf);
  std::size_t done = 0;
  while (done < count) {
    std::size_t chunk = count - done;
    if (chunk > static_cast<std::size_t>(SSIZE_MAX)) chunk = static_cast<std::size_t>(SSIZE_MAX);
    ssize_t n = retry_after_signal([&] { return calls.write(fd_, p + done, chunk); });
    if (n < 0) return {done, errno};
    if (n == 0) return {done, EIO};
    done += static_cast<std::size_t>(n);
  }
  return {done, 0};
}

int OsFile::seek_start(std::uint64_t offset) noexcept {
  off_t r = retry_after_signal(
      [&] { return calls.lseek(fd_, static_cast<off_t>(offset), SEEK_SET); });
  return r < 0 ? errno : 0;
}

int OsFile::truncate_at(std::uint64_t length) noexcept {
  int r = retry_after_signal([&] { return calls.ftruncate(fd_, static_cast<off_t>(length)); });
  return r < 0 ? errno : 0;
}

bool OsFile::is_directory() const noexcept {
  struct stat st {};
  if (calls.fstat(fd_, &st) != 0) return false;
  return S_ISDIR(st.st_mode);
}

int OsFile::close() noexcept {
  if (fd_ < 0) return 0;
  int fd = fd_;
  fd_ = -1;
  // close is not retried: the descriptor is gone after an interrupted close on Linux.
  if (calls.close(fd) != 0 && errno != EINTR) return errno;
  return 0;
}

std::string absolute_path(const std::string& name) {
  if (!name.empty() && name[0] == '/') return name;
  char buf[PATH_MAX];
  if (::getcwd(buf, sizeof buf) == nullptr) return {};
  std::string dir(buf);
  if (dir.empty() || dir.back() != '/') dir += '/';
  return dir + name;
}

} // namespace recio
