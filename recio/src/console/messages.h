// Diagnostics of the console convention set: catalogue, severities and the texts they print.
#pragma once

#include "os/os_calls.h"
#include "recio/console.h"
#include "unit/stop.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace recio::console_set {

/// Message numbers of the console convention set.
namespace cmsg {
inline constexpr int end_of_file = 21; ///< end of file that the statement does not handle
inline constexpr int io_error = 22;    ///< the system refused an open, read, write, seek or close
inline constexpr int directory = 72;   ///< the name of an open names a directory
inline constexpr int bad_file_name = 102; ///< a malformed file name
inline constexpr int file_missing = 105;  ///< open "old" of a file that does not exist
inline constexpr int int_range = 171;     ///< an integer value out of range
inline constexpr int bad_value = 173;     ///< a value that is not a number of the item's kind
inline constexpr int real_range = 176;    ///< a real value beyond the largest 4-byte real
inline constexpr int quoted_value = 182;  ///< a quoted value given for a number item
inline constexpr int bad_repeat = 185;    ///< a value beginning with "*" or a zero repeat count
inline constexpr int no_area = 912;       ///< an array cannot be created
/// A text item under a real descriptor: no statement of the set's programs writes one,
/// and the catalogue has no text for it (it is shown by number).
inline constexpr int type_mismatch = 61;
/// A format that is not one, or a descriptor that cannot take the real item it meets;
/// shown by number like 61.
inline constexpr int format_error = 62;
} // namespace cmsg

/// Exit status of a run ended by message `number`: 8 for severity e, 12 for s, 16 for u.
int exit_status_for(int number) noexcept;

/// The message line without its line end, "%d" after "unit=" filled with `unit`. For 22
/// `detail` is what stands inside the parentheses before ", unit=".
std::string diagnostic_text(int number, int unit, std::string_view detail = {});

/// The detail of message 22 for a refused system call: "system call=open, errno=2".
std::string system_call_detail(const OsError& error);

/// The location line that follows a diagnostic: " Error occurs at" and the routine, line
/// and source file of the statement that failed.
std::string location_line(const Where& where);

/// Byte size that creating an array of `bytes` bytes claims: rounded up to a multiple of
/// 8, plus 24 bytes of bookkeeping.
std::uint64_t claimed_bytes(std::uint64_t bytes) noexcept;

/// Message 912: the used and required sizes (bytes, shown as kilobytes rounded up, at
/// least 8 digits with leading zeros).
std::string no_area_text(std::uint64_t used_bytes, std::uint64_t required_bytes);

/// The message of a statement that stopped: 21 at end of file; 105 for a missing file
/// that must exist, 72 for a directory, 102 for a malformed name, 22 for every refused
/// system call (open, read, write, seek, close); for a refused value 171 an integer out
/// of range, 176 a real beyond the largest 4-byte value, 182 a quoted value for a
/// number, 185 a bad repeat count, 173 anything else; 61 an item of a kind its
/// descriptor does not take; 62 a malformed format, or a descriptor that cannot take the
/// real item it meets.
int message_for(const Stop& stop) noexcept;

} // namespace recio::console_set
