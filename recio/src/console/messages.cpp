// The console convention set's diagnostic catalogue and the rendering of its lines.
#include "console/messages.h"

#include <array>
#include <string_view>

namespace recio::console_set {
namespace {

enum class Severity : std::uint8_t { e, s, u };

struct Row {
  int number;
  Severity severity;
  std::string_view text; ///< "%d" stands for the unit number, "%s" for the detail of 22
};

// The texts keep their letter case: lower case but for the words in capitals and the
// first letter of the line.
constexpr std::array<Row, 5> catalogue{{
    {cmsg::end_of_file, Severity::s,
     "An endfile record was detected in a READ statement (unit=%d)."},
    {cmsg::io_error, Severity::s, "An I/O error was detected (%s, unit=%d)."},
    {cmsg::directory, Severity::e,
     "An I/O statement cannot be executed for a directory (unit=%d)."},
    {cmsg::bad_file_name, Severity::e,
     "The value of the FILE specifier in an OPEN statement is invalid (unit=%d)."},
    {cmsg::no_area, Severity::u, "%s"},
}};

// Conditions that the tool always takes back as an outcome have no text of their own;
// should one reach the diagnostic path it is shown by number as a severe I/O error.
constexpr Row uncatalogued{0, Severity::s, "An I/O error was detected (message %s, unit=%d)."};

const Row& row_for(int number) noexcept {
  for (const Row& r : catalogue)
    if (r.number == number) return r;
  return uncatalogued;
}

// `n` in decimal, padded with leading zeros to at least `width` digits.
std::string zero_padded(std::uint64_t n, std::size_t width) {
  std::string digits = std::to_string(n);
  if (digits.size() < width) digits.insert(0, width - digits.size(), '0');
  return digits;
}

std::uint64_t kilobytes_rounded_up(std::uint64_t bytes) noexcept {
  return bytes / 1024 + (bytes % 1024 != 0 ? 1 : 0);
}

} // namespace

int exit_status_for(int number) noexcept {
  switch (row_for(number).severity) {
  case Severity::e: return 8;
  case Severity::s: return 12;
  case Severity::u: return 16;
  }
  return 12;
}

std::string diagnostic_text(int number, int unit, std::string_view detail) {
  const Row& row = row_for(number);
  std::string fill = row.number == 0 ? std::to_string(number) : std::string(detail);
  std::string line;
  for (std::size_t i = 0; i < row.text.size(); ++i) {
    if (row.text[i] == '%' && i + 1 < row.text.size()) {
      if (row.text[i + 1] == 'd') {
        line += std::to_string(unit);
        ++i;
        continue;
      }
      if (row.text[i + 1] == 's') {
        line += fill;
        ++i;
        continue;
      }
    }
    line += row.text[i];
  }
  return line;
}

std::string system_call_detail(const OsError& error) {
  std::string d = "system call=";
  d += os_op_name(error.call);
  d += ", errno=";
  d += std::to_string(error.code);
  return d;
}

std::string location_line(const Where& where) {
  // The routine's bare name: "int {anonymous}::QUELLBARN()" gives "QUELLBARN".
  std::string_view routine = where.function_name();
  routine = routine.substr(0, routine.find('('));
  if (std::size_t cut = routine.find_last_of(" :"); cut != std::string_view::npos)
    routine.remove_prefix(cut + 1);
  if (routine.empty()) routine = "MAIN";
  std::string_view file = where.file_name();
  if (std::size_t slash = file.rfind('/'); slash != std::string_view::npos)
    file.remove_prefix(slash + 1);

  std::string line = " Error occurs at ";
  line += routine;
  line += " line ";
  line += std::to_string(where.line());
  line += " in ";
  line += file;
  return line;
}

std::uint64_t claimed_bytes(std::uint64_t bytes) noexcept { return (bytes + 7) / 8 * 8 + 24; }

std::string no_area_text(std::uint64_t used_bytes, std::uint64_t required_bytes) {
  std::string line =
      "qvr0912i-u line 15 The dynamic area cannot be reserved because of insufficient area. ";
  line += "The used size is ";
  line += zero_padded(kilobytes_rounded_up(used_bytes), 8);
  line += "KB. ";
  line += "The required size is ";
  line += zero_padded(kilobytes_rounded_up(required_bytes), 8);
  line += "KB.";
  return line;
}

int message_for(const Stop& stop) noexcept {
  switch (stop.reason) {
  case StopReason::none: return 0;
  case StopReason::end_of_file: return cmsg::end_of_file;
  case StopReason::file_missing: return cmsg::file_missing;
  case StopReason::directory: return cmsg::directory;
  case StopReason::bad_name: return cmsg::bad_file_name;
  case StopReason::read_refused:
  case StopReason::write_refused:
  case StopReason::read_only:
  case StopReason::already_connected:
  case StopReason::open_refused:
  case StopReason::rewind_refused:
  case StopReason::close_refused: return cmsg::io_error;
  case StopReason::quoted_number: return cmsg::quoted_value;
  case StopReason::bad_repeat: return cmsg::bad_repeat;
  case StopReason::bad_value:
    switch (stop.scan) {
    case ScanError::integer_out_of_range: return cmsg::int_range;
    case ScanError::real4_overflow: return cmsg::real_range;
    default: return cmsg::bad_value;
    }
  case StopReason::unclosed_quote:
  case StopReason::value_too_long: return cmsg::bad_value;
  case StopReason::item_mismatch:
  case StopReason::header_mismatch: return cmsg::type_mismatch;
  case StopReason::malformed_format:
  case StopReason::format_misuse: return cmsg::format_error;
  case StopReason::record_cut: return cmsg::end_of_file;
  }
  return cmsg::io_error;
}

} // namespace recio::console_set
