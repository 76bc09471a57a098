// How a statement stopped short of completing: the reason, the refused call, the words for it.
#pragma once

#include "core/number_scan.h"
#include "os/os_calls.h"

#include <cstdint>
#include <string>

namespace recio {

/// Why a statement stopped. Each convention set turns a reason into its own message
/// number (`message_for`); the reasons themselves carry no numbers.
enum class StopReason : std::uint8_t {
  none, ///< the statement completed

  // Transfers
  end_of_file,   ///< no record or byte was left where the statement needed one
  read_refused,  ///< the system refused a read
  write_refused, ///< the system refused output: a write, the cut after it, a seek before it
  read_only,     ///< output to a unit whose file could only be opened for reading

  // Connections
  file_missing,      ///< an open that demands an existing file found none (or no directory)
  directory,         ///< the name of an open names a directory
  already_connected, ///< the file of an open is connected to another unit
  bad_name,          ///< a name no file can have
  open_refused,      ///< any other refusal of an open: `error` says which
  rewind_refused,    ///< a rewind: held-back output refused, or no repositioning
  close_refused,     ///< a close: held-back output refused, or the close itself

  // Free-format values
  unclosed_quote, ///< a quoted value ran into the end of the records
  value_too_long, ///< a text value of more than 2049 characters
  quoted_number,  ///< a quoted value given for a number item
  bad_repeat,     ///< a zero repeat count, or a "*" where a count belongs
  bad_value,      ///< a number token refused: `scan` says why

  // Fixed-column writing
  malformed_format, ///< the statement's format is not one: `words` give the fault and column
  item_mismatch,    ///< an item of a kind its descriptor does not take
  format_misuse,    ///< a descriptor that cannot take the real item it meets (a scale
                    ///< factor out of range, G with no digits), or no descriptor at all

  // Records of a binary file whose layout the statement knows (head files)
  record_cut,      ///< the file ends inside a record, after its first byte
  header_mismatch, ///< a record's header does not fit the array the caller reads it into
};

/// What a record source, a sink or a statement hands back when it stops: why, the
/// refused system call where one stopped it, and the words that say what caused it (the
/// last line of a failure report: which file, record and value, which refusal, or which
/// item and column of which format).
struct Stop {
  StopReason reason = StopReason::none;
  OsError error;                    ///< the refused call, for the refusals
  ScanError scan = ScanError::none; ///< for bad_value
  std::string words;

  explicit operator bool() const noexcept { return reason != StopReason::none; }
};

} // namespace recio
