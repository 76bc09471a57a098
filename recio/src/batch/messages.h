// Message numbers and the catalogue of texts for the batch convention set.
#pragma once

#include "core/fixed_format.h"
#include "core/free_scan.h"
#include "core/number_scan.h"
#include "os/os_calls.h"
#include "recio/recio.h"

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

/// The statements whose system-call refusals have messages of their own.
enum class Statement : std::uint8_t { open, read, write, rewind, close };

/// Message of a refusal `error` met by `statement`: at an open 29 for a missing file or
/// directory, 9 for permission, 43 for a malformed name, otherwise 30 (`directory`: the
/// name named a directory); a read 39; a write 38; a rewind 20 when the file cannot be
/// repositioned, 38 when held-back output cannot be written; a close 28 when the file
/// cannot be closed, 38 when held-back output cannot be written.
int message_for(const OsError& error, Statement statement, bool directory = false) noexcept;

/// Message of a number token refused for an 8-byte real item: 59 for a lexical fault,
/// 64 for a conversion fault.
int message_for(ScanError error) noexcept;

/// Status of a free-format statement: 0, -1 at end of file, 39 refused read, 59 for a
/// malformed value, 64 for a number that cannot be converted.
IoStatus status_for(const FreeResult& result) noexcept;

/// Status of a write statement's layout: 0, 38 refused record, 61 item under the wrong
/// descriptor.
IoStatus status_for(LayoutStop stop) noexcept;

} // namespace recio
