// Message numbers and the catalogue of texts for the first convention set.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace recio {

/// Message numbers of the first convention set; each is also the exit status of a
/// failure that reports it.
namespace msg {
inline constexpr int permission_denied = 9;
inline constexpr int rewind_error = 20;
inline constexpr int end_of_file = 24;
inline constexpr int close_error = 28;
inline constexpr int file_not_found = 29;
inline constexpr int open_failure = 30;
inline constexpr int write_error = 38;
inline constexpr int read_error = 39;
inline constexpr int no_memory = 41;
inline constexpr int bad_file_name = 43;
inline constexpr int write_read_only = 47;
inline constexpr int syntax_error = 59;
inline constexpr int format_mismatch = 61;
inline constexpr int conversion_error = 64;
inline constexpr int subscript = 408;
} // namespace msg

enum class Severity : std::uint8_t { info, warning, error, severe };

struct CatalogueRow {
  int number;
  Severity severity;
  std::string_view text;  ///< printf-style: "unit %d" and "file %s" are filled in
};

/// The row of message `number`, or nullptr when the catalogue has none.
const CatalogueRow* find_message(int number) noexcept;

/// The message line without its line end: severity prefix and the text with its
/// placeholders filled. `detail` fills a lone "%s" (the subscript check text).
std::string render_message(int number, int unit, std::string_view path,
                           std::string_view detail = {});

} // namespace recio
