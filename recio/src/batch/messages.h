// Message numbers and the catalogue of texts for the batch convention set.
#pragma once

#include "recio/recio.h"
#include "unit/stop.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace recio {

enum class Severity : std::uint8_t { info, warning, error, severe };

struct CatalogueRow {
  int number;
  Severity severity;
  std::string_view text; ///< printf-style: "unit %d" and "file %s" are filled in
};

/// The row of message `number`, or nullptr when the catalogue has none.
const CatalogueRow* find_message(int number) noexcept;

/// The message line without its line end: severity prefix and the text with its
/// placeholders filled. `detail` fills a lone "%s" (the subscript check text).
std::string render_message(int number, int unit, std::string_view path,
                           std::string_view detail = {});

/// The message of a statement that stopped (24 at end of file): at an open 29 for a
/// missing file or directory, 9 for permission, 43 for a malformed name, otherwise 30
/// (a directory, a file connected to another unit, any other refusal); a refused read
/// 39; refused output 38 (47 to a unit opened for reading only); a rewind 20 when the
/// file cannot be repositioned, a close 28 when it cannot be closed, 38 for their
/// held-back output; a malformed value 59 and a number that cannot be converted 64; an
/// item of a kind its descriptor does not take 61; a malformed format, or a descriptor
/// that cannot take the real item it meets, 62; a file that ends inside a record 24, a
/// header that does not fit the caller's array 408.
int message_for(const Stop& stop) noexcept;

} // namespace recio
