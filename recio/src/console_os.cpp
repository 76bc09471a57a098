// Terminal tests, the terminal device and closed standard streams, through the system-call table.
#include "console_os.h"

#include "os_file.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace recio::console_set {

bool is_terminal(int fd) noexcept { return ::isatty(fd) == 1; }

void occupy_closed_stream(int fd) noexcept {
  // F_GETFD fails when the descriptor is not open, so a stream already open is left alone.
  if (::fcntl(fd, F_GETFD) != -1) return;
  int got = os_calls().open("/dev/null", O_RDONLY, 0);
  // open takes the lowest free number: with 0 and 2 both closed, a call for 2 gets 0, copies it to
  // 2 and frees 0.
  if (got >= 0 && got != fd) {
    ::dup2(got, fd);
    os_calls().close(got);
  }
}

bool write_to_terminal_device(std::string_view text) noexcept {
  int fd = -1;
  // Only an open interrupted by a signal is retried; other failures give false.
  do {
    fd = os_calls().open("/dev/tty", O_WRONLY | O_NOCTTY | O_CLOEXEC, 0);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return false;
  OsFile tty(fd);
  return tty.write_all(text.data(), text.size()).error == 0;
}

} // namespace recio::console_set
