// The words a failure report ends with: which file, record and value, or which refusal,
// caused it. Both convention sets add such a line after the text they must print.
#pragma once

#include "core/free_scan.h"
#include "core/record_layout.h"
#include "os/os_calls.h"
#include "unit/stop.h"
#include "unit/unit.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace recio {

/// The program's name as it gives it on its command line; "recio" until then.
std::string_view program_name() noexcept;
void set_program_name(std::string_view name);

/// A value's text as a message shows it: in double quotes, at most 60 characters (then
/// "..." after the closing quote), bytes outside printable ASCII as \t, \r, \n or \xNN,
/// a quote or backslash escaped with a backslash.
std::string quoted_value(std::string_view text);

/// Text as standard error or the dialogue shows it: bytes 0x00 to 0x1F and 0x7F as \xNN,
/// every other byte as it is, so that no name can move the cursor, colour the terminal or
/// start a line of its own. Ordinary names and paths are unchanged.
std::string escape_controls(std::string_view text);

/// A file name in double quotes, as the console set's words show it.
std::string quoted_name(std::string_view name);

/// What is wrong with the value that stopped a free-format statement, in words:
/// "\"3.89x346E+00\" is not a number". Empty at end of file or a refused read.
std::string describe_value(const FreeResult& result);

/// A refused system call on a file: "write hcond3.ref: No space left on device".
std::string describe_refusal(const OsError& error, std::string_view name);

/// The records a unit has given so far, for a read that met the end of its file:
/// "flowrightface.dat ends after record 4" or "flowrightface.dat is empty".
std::string describe_end(std::string_view name, std::uint64_t records_read);

/// The record a refused read was to take after `records_read` records: "at record 5".
std::string describe_place(std::uint64_t records_read);

/// Memory that could not be had, in words: "173872 bytes of memory were asked for and
/// could not be had: the address space is limited to 2048000 bytes (ulimit -v 2000)",
/// or "... the system has none left to give" when no limit holds; "memory was asked for
/// ..." when the size is not known (0).
std::string describe_storage_refusal(std::uint64_t bytes);

/// The context line itself: "<program>: <text>" and a line end, control bytes of the text
/// escaped; empty for empty text.
std::string context_line(std::string_view text);

// ---------------------------------------------------------------------------
// Statements that stop, with their words. A unit's file is named as the program named it.

/// No record (or, on a binary unit, no byte) left: "flowrightface.dat ends after record
/// 4", "... is empty", "bigtrn.hds ends at byte 86988".
Stop stop_at_end(const Unit& unit);

/// A refused read: "read flowrightface.dat at record 5: Input/output error" (at byte N
/// on a binary unit).
Stop stop_read_refused(const Unit& unit, const OsError& error);

/// Refused output: "write hcond3.ref: No space left on device".
Stop stop_write_refused(const Unit& unit, const OsError& error);

/// Output to a unit whose file could only be opened for reading, with the reason.
Stop stop_read_only(const Unit& unit);

/// A refused rewind or close: the refused call and the system's reason.
Stop stop_rewind_refused(const Unit& unit, const OsError& error);
Stop stop_close_refused(const Unit& unit, const OsError& error);

/// A free-format statement on `unit` that ended with `result`; `read_error` is the
/// refusal of a read that stopped it. The value's record is named by its number.
Stop stop_of_free(const FreeResult& result, const Unit& unit, const OsError& read_error);

/// A free-format read from text that ended with `result`; `where` names the text
/// ("flowrightface.dat record 5, columns 56-75").
Stop stop_of_free_text(const FreeResult& result, std::string_view where);

/// A write statement whose format is not one: "format \"(I5\": missing_close_paren at
/// column 4".
Stop stop_malformed_format(const FixedFormat& format);

/// A write statement stopped at an item: "format \"(I5)\": integer_item_expected at
/// item 1, column 2".
Stop stop_at_item(const FixedFormat& format, const ItemError& error);

/// An open refused as `attempt` says, of the file shown as `shown`; `must_exist`: the
/// open demanded an existing file.
Stop stop_at_open(const OpenAttempt& attempt, std::string_view shown, bool must_exist);

// ---------------------------------------------------------------------------
// Records of binary head files: a header, then a layer of heads, nothing between records.

/// How a program reads the records of a head file: reals of 4 or 8 bytes, `rows` x
/// `columns` heads after each header, layers 1 to `layers`.
struct HeadLayout {
  std::size_t real_bytes = 4;
  std::size_t rows = 0;
  std::size_t columns = 0;
  std::size_t layers = 1;

  /// 44 bytes with 4-byte reals, 52 with 8-byte ones.
  constexpr std::size_t header_bytes() const noexcept { return 36 + 2 * real_bytes; }
  constexpr std::uint64_t record_bytes() const noexcept {
    return header_bytes() + static_cast<std::uint64_t>(real_bytes) * rows * columns;
  }
};

/// The fields of a head record's header that say what the file is.
struct HeadFields {
  std::int32_t step;
  std::int32_t period;
  std::string_view label; ///< the 16 bytes as read
  std::int32_t column_count;
  std::int32_t row_count;
  std::int32_t layer;
};

/// A file that ends inside the head record that began at byte `start`: "record 3 of
/// bigtrn.hds is cut short: the file ends 20 bytes into it, where a record has 86988".
/// Records are counted from the start of the file, in records of `layout`.
Stop stop_inside_head_record(const Unit& unit, const HeadLayout& layout, std::uint64_t start);

/// A header that does not fit `layout`, of the record that began at byte `start`: the
/// header's numbers, the layout the program reads, and what the file looks like (written
/// most significant byte first, with reals of the other size, with record markers, with
/// more layers or another grid): "record 3 of bigtrn.hds has time step 2, stress period
/// 343, column count 209, row count 104, layer 2; <program> reads records of a 44-byte
/// header and 104 x 209 single-precision heads, one layer, least significant byte first,
/// no record markers: the file looks to hold more than one layer per time step".
Stop stop_head_mismatch(const Unit& unit, const HeadLayout& layout, std::uint64_t start,
                        const HeadFields& header);

} // namespace recio
