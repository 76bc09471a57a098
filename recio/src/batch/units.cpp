// Opening, rewinding and closing units in the batch convention set; program start and end.
#include "batch/failure.h"
#include "unit/program.h"
#include "unit/report.h"
#include "unit/text.h"

namespace recio {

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
  // The console's output so far goes out before any file is opened: a run whose echo
  // cannot be written fails before it creates or changes a file.
  if (Unit* console = unit_table().find(console_unit)) {
    if (OsError e = console->flush()) fail(stop_write_refused(*console, e), console_unit);
  }

  // Messages about a refused open name the unit and the path it would have had.
  auto fail_open = [&](const Stop& stop) {
    unit_table().add(
        std::make_unique<Unit>(number, path, bare, form, OsFile(), OsError{}, FileStatus{}));
    fail(stop, number);
  };
  if (bare.empty())
    fail_open({StopReason::bad_name, {}, {}, "open: \"\" is not a usable file name"});
  if (bare.find('\0') != std::string::npos)
    fail_open({StopReason::bad_name,
               {},
               {},
               "open: " + quoted_name(bare) + " holds a NUL byte, which no file name can hold"});
  Disposition d =
      status == OpenStatus::old ? Disposition::open_existing : Disposition::open_or_create;
  OpenAttempt attempt = open_file_unit(number, path, bare, d, form);
  if (attempt.connected != nullptr || attempt.error)
    fail_open(stop_at_open(attempt, bare, status == OpenStatus::old));
}

void close_unit(int number) {
  Unit* u = unit_table().find(number);
  if (u == nullptr) return;
  if (OsError e = u->close()) fail(stop_close_refused(*u, e), number);
  unit_table().remove(number);
}

void rewind_unit(int number) {
  Unit& u = unit_or_fail(number, msg::rewind_error);
  if (OsError e = u.rewind()) fail(stop_rewind_refused(u, e), number);
}

void close_all_units() {
  for (int number : unit_table().numbers()) close_unit(number);
}

int handle_command_line(int argc, char** argv, const ToolInfo& info,
                        std::vector<std::string>* operands) {
  return answer_command_line(argc, argv, info, operands);
}

int run_program(void (*main_routine)()) {
  start_program(out_of_storage);
  connect_standard_stream(console_unit, 1, "\n", "stdout");
  main_routine();
  close_all_units();
  return 0;
}

} // namespace recio
