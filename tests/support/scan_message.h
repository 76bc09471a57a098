// The message number each convention set reports for a refused number token.
#pragma once

#include "batch/messages.h"
#include "console/messages.h"
#include "core/number_scan.h"

namespace test_support {

/// 0 for an accepted token; 59 or 64 for a refused 8-byte real of the batch set; 171,
/// 173 or 176 for a refused integer or 4-byte real of the console set.
inline int scan_message(recio::ScanError error) noexcept {
  using recio::ScanError;
  if (error == ScanError::none) return 0;
  const recio::Stop refused{recio::StopReason::bad_value, {}, error, {}};
  switch (error) {
  case ScanError::integer_invalid_character:
  case ScanError::integer_out_of_range:
  case ScanError::real4_invalid_character:
  case ScanError::real4_no_digit:
  case ScanError::real4_misplaced:
  case ScanError::real4_unknown_word:
  case ScanError::real4_overflow: return recio::console_set::message_for(refused);
  default: return recio::message_for(refused);
  }
}

} // namespace test_support
