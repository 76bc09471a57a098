// The free-format value scanner shared by file records and reads from text.
#pragma once

#include "recio/recio.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace recio {

/// Where a free-format statement takes its records from.
class RecordSource {
public:
  virtual ~RecordSource() = default;
  /// The next record; false at end of file (or on error, with `error` set).
  virtual bool next(std::string_view& rec, int& error) = 0;
};

/// The lexical conventions of one convention set.
struct FreeRules {
  bool cr_is_blank = false;         ///< records of a file: CR counts as a blank
  bool lf_is_blank = false;         ///< reads from text: LF counts as a blank
  bool paren_ends_token = true;     ///< ")" ends a number token
  int quote_message = 59;           ///< a quoted value given for a number item
  int star_message = 0;             ///< a value beginning with "*" or a zero repeat (0: syntax)
  int syntax_message = 59;          ///< malformed value
  int unclosed_message = 59;        ///< a quoted value that never closes
  int read_error_message = 39;      ///< the source refused a read
};

/// Runs one free-format statement over `source` with the first record already read
/// into `first`. Returns 0, -1 at end of file, or the message number that stopped it.
/// Items assigned before the condition keep their values.
int scan_free(RecordSource& source, std::string_view first, const FreeRules& rules,
              std::span<const FreeItem> items);

/// The same statement whose items are the consecutive 4-byte reals of `reals` (an
/// array section), one item per element, without a FreeItem for each of them.
int scan_free(RecordSource& source, std::string_view first, const FreeRules& rules,
              std::span<float> reals);

} // namespace recio
