// The message catalogue of the batch convention set and the rendering of a message line.
#include "batch/messages.h"

#include <cerrno>

#include <array>

namespace recio {
namespace {

constexpr std::array<CatalogueRow, 15> catalogue{{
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
    {msg::conversion_error, Severity::severe, "input conversion error, unit %d, file %s"},
    {msg::subscript, Severity::severe, "%s"},
}};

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

const CatalogueRow* find_message(int number) noexcept {
  for (const auto& row : catalogue)
    if (row.number == number) return &row;
  return nullptr;
}

std::string render_message(int number, int unit, std::string_view path, std::string_view detail) {
  const CatalogueRow* row = find_message(number);
  std::string line(prefix_for(row ? row->severity : Severity::severe));
  line += std::to_string(number);
  line += "): ";
  std::string_view text = row ? row->text : std::string_view("%s");
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 1 < text.size()) {
      char c = text[i + 1];
      if (c == 'd') {
        line += std::to_string(unit);
        ++i;
        continue;
      }
      if (c == 's') {
        // A "%s" after "file" is the unit's path; the lone "%s" of the subscript
        // message is the check text.
        line += text.substr(0, i).ends_with("file ") ? path : detail;
        ++i;
        continue;
      }
    }
    line += text[i];
  }
  return line;
}

int message_for(const OsError& error, Statement statement, bool directory) noexcept {
  switch (statement) {
  case Statement::open:
    if (directory) return msg::open_failure;
    switch (error.code) {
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
  case Statement::read: return msg::read_error;
  case Statement::write: return msg::write_error;
  case Statement::rewind: return error.call == OsOp::lseek ? msg::rewind_error : msg::write_error;
  case Statement::close: return error.call == OsOp::close ? msg::close_error : msg::write_error;
  }
  return msg::open_failure;
}

int message_for(ScanError error) noexcept {
  switch (error) {
  case ScanError::overflow:
  case ScanError::characters_after_number:
  case ScanError::no_mantissa_digit:
  case ScanError::unknown_word: return msg::conversion_error;
  default: return msg::syntax_error;
  }
}

IoStatus status_for(const FreeResult& result) noexcept {
  switch (result.stop) {
  case FreeStop::done: return 0;
  case FreeStop::end_of_file: return -1;
  case FreeStop::read_refused: return msg::read_error;
  case FreeStop::bad_value: return message_for(result.scan);
  case FreeStop::unclosed_quote:
  case FreeStop::value_too_long:
  case FreeStop::quoted_number:
  case FreeStop::bad_repeat: return msg::syntax_error;
  }
  return msg::syntax_error;
}

IoStatus status_for(LayoutStop stop) noexcept {
  switch (stop) {
  case LayoutStop::done: return 0;
  case LayoutStop::sink_refused: return msg::write_error;
  case LayoutStop::item_mismatch: return msg::format_mismatch;
  }
  return msg::write_error;
}

} // namespace recio
