// The failure path of the batch convention set: message line, stack trace, exit.
#include "batch/failure.h"

#include "os/stack_trace.h"
#include "os/terminal.h"
#include "unit/program.h"
#include "unit/report.h"

#include <cstdint>
#include <cstdlib>

namespace recio {

std::string path_for_unit(int unit) {
  if (unit == internal_unit) return "Internal List-Directed Read";
  if (Unit* u = unit_table().find(unit)) return u->path();
  return {};
}

namespace {

// The last condition a statement handed back to the program, with the words that
// explain it, for a failure the program reports for it later.
struct Condition {
  int unit = 0;
  int message = 0;
  std::string words;
  std::string detail; ///< the text of a message that takes it from the statement
};
Condition handed_back;

// What the program itself said about the failure it may report next.
std::string program_note;

} // namespace

void note_failure_context(std::string_view text) { program_note.assign(text); }

void report_failure(int message, int unit, std::string_view detail) {
  const bool handed = handed_back.unit == unit && handed_back.message == message;
  std::string_view context;
  if (!program_note.empty())
    context = program_note;
  else if (handed)
    context = handed_back.words;
  if (detail.empty() && handed) detail = handed_back.detail;
  report_failure_because(message, unit, std::string(context), detail);
}

void report_failure_because(int message, int unit, std::string_view words,
                            std::string_view detail) {
  const std::string because(words);
  std::string path = path_for_unit(unit);
  // Echo lines already written by the tool come before the message.
  if (Unit* console = unit_table().find(console_unit)) (void)console->flush();
  std::string text = render_message(message, unit, path, detail);
  text += '\n';
  text += trace_header();
  text += '\n';
  for (const FrameLine& f : capture_frames(1)) {
    text += format_frame(f);
    text += '\n';
  }
  text += context_line(because);
  write_stderr(text);
  close_all_units_quietly();
  std::exit(message);
}

namespace detail {
void fail_allocation(std::uint64_t count, std::size_t element_size) {
  std::string words;
  // More than the address space holds: no size of an array can be that large.
  if (count > static_cast<std::uint64_t>(PTRDIFF_MAX) / element_size)
    words = std::to_string(count) + " elements of " + std::to_string(element_size) +
            " bytes were asked for: more bytes than an address space holds";
  else
    words = describe_storage_refusal(count * element_size);
  report_failure_because(msg::no_memory, 0, words);
}
} // namespace detail

namespace {
bool reporting_no_memory = false;
} // namespace

void out_of_storage() {
  if (reporting_no_memory) {
    // Not even the failure path's own few allocations could be had: the message line
    // alone, written without allocating, ends the run.
    write_stderr("recio: severe (41): insufficient virtual memory\n");
    std::_Exit(msg::no_memory);
  }
  reporting_no_memory = true;
  report_failure_because(msg::no_memory, 0, describe_storage_refusal(refused_storage_request()));
}

std::string subscript_text(std::string_view array, int position, std::int64_t value,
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
  text += below ? " which is less than the lower bound of "
                : " which is greater than the upper bound of ";
  text += std::to_string(below ? lower : upper);
  text += '\n';
  return text;
}

void detail::fail_subscript(std::string_view array, int position, std::int64_t value,
                            std::int64_t lower, std::int64_t upper) {
  report_failure(msg::subscript, 0, subscript_text(array, position, value, lower, upper));
}

void fail(const Stop& stop, int unit, std::string_view detail) {
  report_failure_because(message_for(stop), unit, stop.words, detail);
}

void finish(const Stop& stop, StatusTarget target, int unit, std::string_view detail) {
  if (target == nullptr) fail(stop, unit, detail);
  const int message = message_for(stop);
  handed_back = {unit, message, stop.words, std::string(detail)};
  *target = stop.reason == StopReason::end_of_file ? -1 : message;
}

void fail_unit_missing(int number, int message) {
  report_failure_because(message, number, "unit " + std::to_string(number) + " is not connected");
}

} // namespace recio
