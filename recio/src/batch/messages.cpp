// The message catalogue of the batch convention set and the rendering of a message line.
#include "batch/messages.h"

#include "unit/report.h"

#include <cerrno>

#include <array>

namespace recio {
namespace {

// Turns the reason a statement stopped into a message number, and a number into the line a report
// prints. message_for picks the number from the stop, with open_message and value_message settling
// the cases that depend on an errno value or a scan error. render_message then looks the number up
// in this table and fills the row's placeholders. The table is constant, so nothing is shared that
// could change between calls. Its declared size has to match the rows: a larger one would add
// zeroed rows that a search for 0 would find.
constexpr std::array<CatalogueRow, 16> catalogue{{
    {msg::permission_denied, Severity::severe,
     "permission to access file denied, unit %d, file %s"},
    {msg::rewind_error, Severity::severe, "REWIND error, unit %d, file %s"},
    {msg::end_of_file, Severity::severe, "end-of-file during read, unit %d, file %s"},
    {msg::close_error, Severity::severe, "CLOSE error, unit %d, file %s"},
    {msg::file_not_found, Severity::severe, "file not found, unit %d, file %s"},
    {msg::open_failure, Severity::severe, "open failure, unit %d, file %s"},
    {msg::write_error, Severity::severe, "error during write, unit %d, file %s"},
    {msg::read_error, Severity::severe, "error during read, unit %d, file %s"},
    {msg::no_memory, Severity::severe, "insufficient virtual memory"},
    {msg::bad_file_name, Severity::severe, "file name specification error, unit %d, file %s"},
    {msg::write_read_only, Severity::severe, "write to READONLY file, unit %d, file %s"},
    {msg::syntax_error, Severity::severe, "list-directed I/O syntax error, unit %d, file %s"},
    {msg::format_mismatch, Severity::severe, "format/variable-type mismatch, unit %d, file %s"},
    {msg::format_syntax_error, Severity::severe, "syntax error in format, unit %d, file %s"},
    {msg::conversion_error, Severity::severe, "input conversion error, unit %d, file %s"},
    {msg::subscript, Severity::severe, "%s"},
}};

// Each prefix stops at the open parenthesis; render_message appends the number and closes it.
std::string_view prefix_for(Severity s) {
  switch (s) {
  case Severity::severe: return "recio: severe (";
  case Severity::error: return "recio: error (";
  case Severity::warning: return "recio: warning (";
  case Severity::info: return "recio: info (";
  }
  return "recio: severe (";
}

} // namespace

// The returned row lies in static storage, so the pointer stays valid for the whole run.
const CatalogueRow* find_message(int number) noexcept {
  for (const auto& row : catalogue)
    if (row.number == number) return &row;
  return nullptr;
}

// For end of file on unit 5 with path a.dat the result is "recio: severe (24): end-of-file during
// read, unit 5, file a.dat". A number without a row is shown as severe, with detail as its whole
// text.
std::string render_message(int number, int unit, std::string_view path, std::string_view detail) {
  const CatalogueRow* row = find_message(number);
  std::string line(prefix_for(row ? row->severity : Severity::severe));
  line += std::to_string(number);
  line += "): ";
  std::string_view text = row ? row->text : std::string_view("%s");
  // Only the catalogue text is scanned for placeholders, so a percent sign inside a path or detail
  // is never expanded.
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 1 < text.size()) {
      char c = text[i + 1];
      if (c == 'd') {
        line += std::to_string(unit);
        ++i;
        continue;
      }
      if (c == 's') {
        // A "%s" after "file" is the unit's path, its control bytes escaped; the lone
        // "%s" of the subscript message is the check text.
        if (text.substr(0, i).ends_with("file "))
          line += escape_controls(path);
        else
          line += detail;
        ++i;
        continue;
      }
    }
    // Ordinary characters land here, and so does a percent sign not followed by d or s, which is
    // copied unchanged.
    line += text[i];
  }
  return line;
}

namespace {

// A refused open by the system's reason.
int open_message(int code) noexcept {
  // The code is an errno value; ENOTDIR counts as a missing file because a part of the path is not
  // a directory.
  switch (code) {
  case ENOENT:
  case ENOTDIR: return msg::file_not_found;
  case EACCES:
  case EPERM:
  case EROFS: return msg::permission_denied;
  case ENAMETOOLONG:
  case EINVAL:
  case EILSEQ: return msg::bad_file_name;
  default: return msg::open_failure;
  }
}

// A number token refused for an 8-byte real item: a lexical fault is malformed input,
// a conversion fault a number that cannot be converted.
int value_message(ScanError error) noexcept {
  switch (error) {
  case ScanError::overflow:
  case ScanError::characters_after_number:
  case ScanError::no_mantissa_digit:
  case ScanError::unknown_word: return msg::conversion_error;
  // Any scan error not listed above ends up here, including one added to ScanError later.
  default: return msg::syntax_error;
  }
}

} // namespace

int message_for(const Stop& stop) noexcept {
  switch (stop.reason) {
  case StopReason::none: return 0;
  case StopReason::end_of_file: return msg::end_of_file;
  case StopReason::read_refused: return msg::read_error;
  case StopReason::write_refused: return msg::write_error;
  case StopReason::read_only: return msg::write_read_only;
  case StopReason::file_missing: return msg::file_not_found;
  case StopReason::directory:
  case StopReason::already_connected: return msg::open_failure;
  case StopReason::bad_name: return msg::bad_file_name;
  case StopReason::open_refused: return open_message(stop.error.code);
  case StopReason::rewind_refused:
    // A rewind can also fail while held-back output is written, so only a failed lseek is reported
    // as 20; other calls give 38.
    return stop.error.call == OsOp::lseek ? msg::rewind_error : msg::write_error;
  case StopReason::close_refused:
    return stop.error.call == OsOp::close ? msg::close_error : msg::write_error;
  case StopReason::unclosed_quote:
  case StopReason::value_too_long:
  case StopReason::quoted_number:
  case StopReason::bad_repeat: return msg::syntax_error;
  case StopReason::bad_value: return value_message(stop.scan);
  case StopReason::item_mismatch: return msg::format_mismatch;
  case StopReason::malformed_format:
  case StopReason::format_misuse: return msg::format_syntax_error;
  // A file ending inside a record shares message 24 with a plain end of file.
  case StopReason::record_cut: return msg::end_of_file;
  case StopReason::header_mismatch: return msg::subscript;
  }
  // Reached only by a value outside the cases above.
  return msg::open_failure;
}

} // namespace recio
