// The failure path of the first convention set: message line, stack trace, exit.
#include "failure.h"

#include "messages.h"
#include "stack_trace.h"

#include <cerrno>
#include <cstdlib>
#include <new>
#include <unistd.h>

namespace recio {

std::string path_for_unit(int unit) {
  if (unit == internal_unit) return "Internal List-Directed Read";
  if (Unit* u = unit_table().find(unit)) return u->path;
  return {};
}

void write_fd(int fd, std::string_view text) noexcept {
  while (!text.empty()) {
    ssize_t n = ::write(fd, text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    text.remove_prefix(static_cast<std::size_t>(n));
  }
}

void close_all_units_quietly() noexcept {
  for (int number : unit_table().numbers()) {
    if (Unit* u = unit_table().find(number)) {
      OsOp op{};
      (void)close_file_unit(*u, op);
    }
    unit_table().remove(number);
  }
}

void report_failure(int message, int unit, std::string_view detail) {
  std::string path = path_for_unit(unit);
  // Echo lines already written by the tool come before the message.
  if (Unit* console = unit_table().find(console_unit)) (void)flush_unit(*console);
  std::string text = render_message(message, unit, path, detail);
  text += '\n';
  text += trace_header();
  text += '\n';
  for (const FrameLine& f : capture_frames(1)) {
    text += format_frame(f);
    text += '\n';
  }
  write_stderr(text);
  close_all_units_quietly();
  std::exit(message);
}

namespace detail {
void fail_allocation() { report_failure(msg::no_memory); }
} // namespace detail

namespace {

// Memory set aside at program start for the failure path itself: when the heap runs out
// it is given back, so that the message and the trace can still be built.
char* failure_reserve = nullptr;
bool reporting_no_memory = false;

// Any allocation the layer or a tool cannot get is message 41, whatever asked for it
// (a unit's buffer, a record, a working array): the run never dies of an exception.
[[noreturn]] void out_of_memory() {
  if (reporting_no_memory) {
    // Not even the failure path's own few allocations could be had: the message line
    // alone, written without allocating, ends the run.
    write_stderr("recio: severe (41): insufficient virtual memory\n");
    std::_Exit(msg::no_memory);
  }
  reporting_no_memory = true;
  delete[] failure_reserve;
  failure_reserve = nullptr;
  report_failure(msg::no_memory);
}

} // namespace

void fail_on_allocation_failure() noexcept {
  if (failure_reserve == nullptr) failure_reserve = new (std::nothrow) char[64 * 1024];
  std::set_new_handler(out_of_memory);
}

void detail::fail_subscript(std::string_view array, int position, std::int64_t value,
                            std::int64_t lower, std::int64_t upper) {
  bool below = value < lower;
  std::string text = "zamt: (";
  text += below ? "3" : "2";
  text += "): Subscript #";
  text += std::to_string(position);
  text += " of the array ";
  text += array;
  text += " has value ";
  text += std::to_string(value);
  text += below ? " which is less than the lower bound of " : " which is greater than the upper bound of ";
  text += std::to_string(below ? lower : upper);
  text += '\n';
  report_failure(msg::subscript, 0, text);
}

void finish(IoStatus status, StatusTarget target, int unit) {
  if (target != nullptr) {
    *target = status;
    return;
  }
  if (status == 0) return;
  report_failure(status == -1 ? msg::end_of_file : status, unit);
}

int open_refusal_message(int error, bool directory) noexcept {
  if (directory) return msg::open_failure;
  switch (error) {
  case ENOENT:
  case ENOTDIR: return msg::file_not_found;
  case EACCES:
  case EPERM:
  case EROFS: return msg::permission_denied;
  case EMFILE:
  case ENFILE: return msg::open_failure;
  case ENAMETOOLONG:
  case EINVAL:
  case EILSEQ: return msg::bad_file_name;
  default: return msg::open_failure;
  }
}

Unit& unit_or_fail(int number, int missing) {
  Unit* u = unit_table().find(number);
  if (u == nullptr) report_failure(missing, number);
  return *u;
}

} // namespace recio
