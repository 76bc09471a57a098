// Standard streams and the terminal device, through the system-call table.
#include "os/terminal.h"

#include "os/os_file.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>
#include <cerrno>

namespace recio {

bool is_terminal(int fd) noexcept { return os_calls().isatty(fd) == 1; }

void occupy_closed_stream(int fd) noexcept {
  // Only EBADF says the descriptor is closed; any other refusal leaves the stream alone.
  if (os_calls().fcntl(fd, F_GETFD, 0) != -1 || errno != EBADF) return;
  // Held in the direction the stream serves: reads of standard input see an empty
  // stream, writes to standard output or error are taken and discarded.
  const int direction = fd == 0 ? O_RDONLY : O_WRONLY;
  int got = retry_after_signal([&] { return os_calls().open("/dev/null", direction, 0); });
  if (got >= 0 && got != fd) {
    os_calls().dup2(got, fd);
    os_calls().close(got);
  }
}

void refuse_writes_past_file_size_limit() noexcept {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  (void)os_calls().sigaction(SIGXFSZ, &ignore, nullptr);
}

bool write_to_terminal_device(std::string_view text) noexcept {
  int fd = retry_after_signal(
      [] { return os_calls().open("/dev/tty", O_WRONLY | O_NOCTTY | O_CLOEXEC, 0); });
  if (fd < 0) return false;
  OsFile tty(fd);
  return !tty.write_all(text.data(), text.size()).error;
}

void write_fd(int fd, std::string_view text) noexcept {
  while (!text.empty()) {
    const ssize_t n = retry_after_signal([&] { return ::write(fd, text.data(), text.size()); });
    if (n <= 0) return;
    text.remove_prefix(static_cast<std::size_t>(n));
  }
}

} // namespace recio
