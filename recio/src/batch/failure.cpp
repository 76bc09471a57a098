// The failure path of the batch convention set: message line, stack trace, exit.
#include "batch/failure.h"

#include "os/stack_trace.h"
#include "os/terminal.h"
#include "unit/report.h"

#include <cstdlib>

namespace recio {

std::string path_for_unit(int unit) {
  if (unit == internal_unit) return "Internal List-Directed Read";
  if (Unit* u = unit_table().find(unit)) return u->path();
  return {};
}

namespace {

// The last condition a statement stopped at, with the words that explain it.
struct Condition {
  int unit = 0;
  int message = 0;
  std::string context;
};
Condition last_condition;

// What the program itself said about the failure it may report next.
std::string program_note;

int message_of(IoStatus status) { return status == -1 ? msg::end_of_file : status; }

// The words for a condition that stopped a statement on `unit`.
std::string describe(IoStatus status, int unit, const Cause& cause) {
  if (!cause.where.empty()) {
    std::string what = cause.value != nullptr ? describe_value(*cause.value) : std::string();
    if (status == -1) what = "no value there (the characters are blank)";
    return std::string(cause.where) + ": " + what;
  }
  const Unit* u = unit_table().find(unit);
  if (u == nullptr) return "unit " + std::to_string(unit) + " is not connected";
  const std::string& name = u->name();
  const bool binary = u->form() == FileForm::binary;
  const std::string place = binary ? " at byte " + std::to_string(u->position())
                                   : " " + describe_place(u->records_read());
  if (status == -1) {
    if (binary) return name + " ends at byte " + std::to_string(u->position());
    return describe_end(name, u->records_read());
  }
  if (status == msg::write_read_only)
    return "write " + name + ": the file could only be opened for reading (" +
           reason_text(u->read_only_reason().code) + ")";
  if (cause.refusal)
    return describe_refusal(cause.refusal, cause.refusal.call == OsOp::read ? name + place : name);
  if (cause.value != nullptr) {
    const std::string what = describe_value(*cause.value);
    if (!what.empty())
      return name + " record " +
             std::to_string(u->records_read() - cause.value->records_since_value) + ": " + what;
  }
  return {};
}

} // namespace

void note_failure_context(std::string_view text) { program_note.assign(text); }

void report_failure(int message, int unit, std::string_view detail) {
  std::string_view context;
  if (!program_note.empty())
    context = program_note;
  else if (last_condition.unit == unit && last_condition.message == message)
    context = last_condition.context;
  report_failure_because(message, unit, std::string(context), detail);
}

void report_failure_because(int message, int unit, std::string_view context,
                            std::string_view detail) {
  const std::string because(context);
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
void fail_allocation() { report_failure(msg::no_memory); }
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
  report_failure(msg::no_memory);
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
  text += below ? " which is less than the lower bound of "
                : " which is greater than the upper bound of ";
  text += std::to_string(below ? lower : upper);
  text += '\n';
  report_failure(msg::subscript, 0, text);
}

void finish_condition(IoStatus status, StatusTarget target, int unit, const Cause& cause) {
  last_condition = {unit, message_of(status), describe(status, unit, cause)};
  if (target != nullptr) {
    *target = status;
    return;
  }
  report_failure(message_of(status), unit);
}

} // namespace recio
