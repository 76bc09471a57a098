// Opening, rewinding and closing units in the first convention set; program start and end.
#include "failure.h"
#include "messages.h"

#include <cctype>
#include <fcntl.h>
#include <unistd.h>

namespace recio {
namespace {

std::string_view trim_blanks(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

bool equals_word(std::string_view text, std::string_view word) {
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  if (text.size() != word.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(text[i])) != word[i]) return false;
  return true;
}

// A standard stream that the parent closed is held open on /dev/null, so that no
// file the tool opens can take its number; writes to it then fail as refused.
void occupy_closed_stream(int fd, int flags) {
  if (::fcntl(fd, F_GETFD) != -1) return;
  int got = ::open("/dev/null", flags);
  if (got >= 0 && got != fd) {
    ::dup2(got, fd);
    ::close(got);
  }
}

} // namespace

OpenStatus open_status_from(std::string_view text) noexcept {
  return equals_word(text, "old") ? OpenStatus::old : OpenStatus::unknown;
}

FileForm file_form_from(std::string_view text) noexcept {
  return equals_word(text, "binary") ? FileForm::binary : FileForm::formatted;
}

void open_unit(int number, std::string_view name, OpenStatus status, FileForm form) {
  std::string_view trimmed = trim_blanks(name);
  if (trimmed.size() > 256) trimmed = trimmed.substr(0, 256);
  std::string bare(trimmed);
  std::string path = absolute_path(bare);
  if (path.empty() || path.size() > 256) path = bare;

  // A unit that is connected again is first disconnected from its old file.
  if (unit_table().find(number) != nullptr) close_unit(number);

  // Messages about a refused open name the unit and the path it would have had.
  auto fail_open = [&](int message) {
    auto failed = std::make_unique<Unit>();
    failed->number = number;
    failed->path = path;
    unit_table().add(std::move(failed));
    report_failure(message, number);
  };
  if (bare.empty() || bare.find('\0') != std::string::npos) fail_open(msg::bad_file_name);
  Disposition d =
      status == OpenStatus::old ? Disposition::open_existing : Disposition::open_or_create;
  OpenAttempt attempt = open_file_unit(number, path, d, form);
  if (attempt.error != 0) fail_open(open_refusal_message(attempt.error, attempt.directory));
}

void close_unit(int number) {
  Unit* u = unit_table().find(number);
  if (u == nullptr) return;
  OsOp op{};
  int error = close_file_unit(*u, op);
  if (error != 0) {
    report_failure(op == OsOp::close ? msg::close_error : msg::write_error, number);
  }
  unit_table().remove(number);
}

void rewind_unit(int number) {
  Unit& u = unit_or_fail(number, msg::rewind_error);
  OsOp op{};
  int error = rewind_file_unit(u, op);
  if (error != 0) report_failure(op == OsOp::lseek ? msg::rewind_error : msg::write_error, number);
}

void close_all_units() {
  for (int number : unit_table().numbers()) close_unit(number);
}

int run_program(void (*main_routine)()) {
  fail_on_allocation_failure();
  occupy_closed_stream(0, O_RDONLY);
  occupy_closed_stream(1, O_RDONLY);
  occupy_closed_stream(2, O_RDONLY);
  connect_console(console_unit, 1, "\n", "stdout");
  main_routine();
  close_all_units();
  return 0;
}

} // namespace recio
