// The batch convention set: the record I/O statements of the face-flow, conductivity and
// head-file tools. A condition that a statement does not hand back stops the program with
// one "recio: severe (N): ..." line and a stack trace on standard error, every unit closed,
// and exit status N.
#pragma once

#include "recio/items.h"

#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <new>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace recio {

/// Message numbers of the batch convention set; each is also the exit status of a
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
inline constexpr int format_syntax_error = 62;
inline constexpr int conversion_error = 64;
inline constexpr int subscript = 408;
} // namespace msg

inline constexpr int console_unit = -1;  ///< standard output of the batch tools
inline constexpr int internal_unit = -5; ///< what failures of a read from text show

/// "old"/"unknown" and "formatted"/"binary" as the tools may spell them: matched
/// without regard to case, trailing blanks ignored. Unrecognised text gives the default.
OpenStatus open_status_from(std::string_view text) noexcept;
FileForm file_form_from(std::string_view text) noexcept;

// ---------------------------------------------------------------------------
// Program start and end

/// The command line: "-C DIR" (--directory=DIR) runs the job in DIR; "--help" prints
/// `info.help` and "--version" the program's name and version (the kit's, unless `info`
/// gives its own, with its copyright and licence) on standard output, status 0; "--"
/// ends the options. A program that takes operands (`info.takes_operands`) gets them in
/// `operands`, in order; for one that takes none, and for every malformed option, one
/// usage line on standard error, status 2, and no file touched. Returns -1 when the job
/// should run.
int handle_command_line(int argc, char** argv, const ToolInfo& info,
                        std::vector<std::string>* operands = nullptr);

/// Connects the console units, runs the tool's main routine, closes every unit still
/// connected and returns the exit status 0. A failure inside never returns here.
int run_program(void (*main_routine)());

// ---------------------------------------------------------------------------
// Units

/// Connects `number` to the file `name` (leading and trailing blanks dropped, made
/// absolute against the working directory). Opens read-write, or read-only when
/// writing is refused. Refusals take the failure path: 29 missing file or directory,
/// 9 permission, 30 too many files or anything else, 43 malformed name.
void open_unit(int number, std::string_view name, OpenStatus status = OpenStatus::unknown,
               FileForm form = FileForm::formatted);

/// Writes held-back output, closes the file and frees the number. Nothing happens for a
/// number that is not connected. Fails with 38 (output refused) or 28 (close refused).
void close_unit(int number);

/// Writes held-back output and returns to the first record; the next record written
/// cuts the file after itself. Fails with 20 when the file cannot be repositioned.
void rewind_unit(int number);

/// Closes every connected unit as `close_unit` does.
void close_all_units();

/// The byte offset of the next transfer on `unit`: 0 after open and rewind, advanced by
/// every byte a statement consumed or wrote. 0 for a number that is not connected.
std::uint64_t unit_position(int unit) noexcept;

/// The failure path for a severe message: the message line and a stack trace on
/// standard error, every unit closed so that nothing written is lost, exit status
/// `message`. `unit` fills "unit %d"; its path fills "file %s". `detail` fills the
/// text of message 408.
///
/// Below the trace, one more line says in words what caused the failure: the file,
/// record and value, or the refused system call and the system's reason. It is the
/// text the program last gave `note_failure_context`, otherwise what the statement that
/// stopped with this message on this unit found.
[[noreturn]] void report_failure(int message, int unit = 0, std::string_view detail = {});

/// The same failure path, its last line the words the program gives: what it knows of
/// the cause that the statements do not ("bigtrn.hds ends after 4 records ..."). `detail`
/// fills the text of message 408.
[[noreturn]] void report_failure_because(int message, int unit, std::string_view words,
                                         std::string_view detail = {});

/// The words for a failure that a later check reports (a subscript check that fails
/// for a value the program has just read: "record 3 of bigtrn.hds has layer 2 ..."); an
/// empty text withdraws them.
void note_failure_context(std::string_view text);

namespace detail {
[[noreturn]] void fail_subscript(std::string_view array, int position, std::int64_t value,
                                 std::int64_t lower, std::int64_t upper);
}

/// Checks one subscript of an element access of array `array` (upper-case name);
/// fails with message 408 and the check text when `value` lies outside
/// [lower, upper]. `position` is the subscript's place, 1 for the first.
inline void check_subscript(std::string_view array, int position, std::int64_t value,
                            std::int64_t lower, std::int64_t upper) {
  if (value < lower || value > upper) [[unlikely]]
    detail::fail_subscript(array, position, value, lower, upper);
}

/// Allocates a working array of `count` elements (lower bound 1 is the caller's
/// business). A failed allocation, or a count whose byte size overflows, takes the
/// failure path with message 41.
template <typename T> std::vector<T> allocate_array(std::int64_t count);

/// The same for an array whose every element the caller fills before reading it: the
/// elements start with no particular value, and no time is spent clearing them.
template <typename T> std::unique_ptr<T[]> allocate_array_unset(std::int64_t count);

// ---------------------------------------------------------------------------
// Free-format and whole-record reading

/// One free-format read statement on a formatted unit: starts with the next record,
/// takes values separated by blanks or commas (nulls, slash, repeat counts, quoted
/// text across records) and drops the rest of the last record used. Conditions: end
/// of file 24 (-1), malformed value 59, unconvertible number 64, read refused 39.
void read_free(int unit, std::span<const FreeItem> items, StatusTarget status = nullptr);

/// One whole-record read "(A)": the next record into `text`, cut or blank-padded to
/// its length. Conditions: end of file 24 (-1), read refused 39.
void read_record(int unit, std::span<char> text, StatusTarget status = nullptr);

/// A whole-record read into a growable line: the record's bytes, blank-padded on the
/// right to `min_length`; a longer record is kept whole. Conditions as `read_record`.
void read_record(int unit, std::string& line, std::size_t min_length,
                 StatusTarget status = nullptr);

/// A free-format read whose only record is characters `first` to `last` (1-based,
/// both included) of `text`. Failures show unit -5 and "Internal List-Directed Read".
void read_free_internal(std::string_view text, std::size_t first, std::size_t last,
                        std::span<const FreeItem> items, StatusTarget status = nullptr);

// ---------------------------------------------------------------------------
// Fixed-column writing

/// One write statement: lays the items out in records by `format` and appends them to
/// the unit (CR LF after each record of a file, the platform line end on the console).
/// Fields that do not fit are asterisks. Conditions: 47 read-only unit, 38 refused
/// write, 61 text under F or G.
void write_fixed(int unit, const FixedFormat& format, std::span<const OutItem> items,
                 StatusTarget status = nullptr);

// ---------------------------------------------------------------------------
// Free-format writing

/// One free-format write of a text item: the text in pieces of 79 characters, each
/// written as a record of a blank and the piece (trailing blanks kept).
void write_free(int unit, std::span<const char> text, StatusTarget status = nullptr);

/// One free-format write of an 8-byte real: its 24-character field as one record, 15
/// significant digits in fixed form or 16 with a three-digit exponent.
void write_free(int unit, double value, StatusTarget status = nullptr);

// ---------------------------------------------------------------------------
// Unformatted stream reading

/// One unformatted read on a binary unit: fills the items (4-byte integers, 4- and
/// 8-byte reals, texts) from consecutive little-endian bytes, bits unchanged. At end of file the item reached gets the bytes
/// that were left in its leading bytes, later items are untouched, the position is the
/// end of the file. Conditions: end of file 24 (-1), read refused 39.
void read_stream(int unit, std::span<const StreamItem> items, StatusTarget status = nullptr);

// ---------------------------------------------------------------------------
// Head records

/// The header of one record of a binary head file, laid out as the file holds it: time
/// step KSTP and stress period KPER (4-byte integers), time in the period PERTIM and
/// total time TOTIM (reals of the file's size: `Real` float for a 44-byte header, double
/// for a 52-byte one), a 16-character text, and NCOL, NROW and ILAY (4-byte integers).
template <typename Real> struct HeadHeader {
  std::int32_t step;
  std::int32_t period;
  Real period_time;
  Real total_time;
  char label[16];
  std::int32_t column_count;
  std::int32_t row_count;
  std::int32_t layer;
};

/// One record of a binary head file as a program reads it: the header that the last read
/// found, and the program's array that the heads go into. `Real` (float or double) is
/// the size of the file's reals, of its times and its heads alike.
///
/// The array holds `layers` blocks of `rows` x `columns` heads one after the other, each
/// in the file's order: row by row, each row column by column. A record's heads fill the
/// block of its layer (layer 1 the first). An extent below 1 counts as 0.
template <typename Real> struct HeadRecord {
  static_assert(std::is_same_v<Real, float> || std::is_same_v<Real, double>,
                "head files hold 4-byte or 8-byte reals");
  HeadHeader<Real> header{}; ///< set by the read

  Real* heads = nullptr;    ///< the first block of the array
  std::int32_t rows = 0;    ///< NROW of the grid
  std::int32_t columns = 0; ///< NCOL of the grid: heads per row
  std::int32_t layers = 1;  ///< blocks of the array: the header's layer must lie in 1..layers
  /// Whether the header's NCOL and NROW must be `columns` and `rows`. When not, a
  /// record's heads are taken as `rows` x `columns` whatever its header says.
  bool counts_checked = true;
  /// Bytes of the program's storage right after the last block that hold no head: the
  /// read of that block may bring the next record's header into them on its way to the
  /// unit's buffer (as StreamItem::room), and leaves them with no particular content.
  std::size_t room = 0;
  /// The array's name in the message of a layer outside it.
  std::string_view array = "HEADS";
};

/// Reads the next record of a binary head file on `unit` (records of a header and a
/// layer of heads, least significant byte first, nothing before, between or after
/// them): the header into `record.header`, then, when the header fits the array, the
/// `rows` x `columns` heads with one read straight into the block of the header's layer.
/// Bits are copied unchanged. Conditions, each with the words of the last line of a
/// failure report:
/// - end of file at the record's first byte: -1 (24 without a target), nothing changed;
/// - a file that ends inside the record (its header or its heads): 24, the header and the
///   heads keep the bytes that were there, as `read_stream` leaves its items ("record 3
///   of bigtrn.hds is cut short: the file ends 20 bytes into it, where a record has
///   86988"); the position is the end of the file;
/// - a refused read: 39, the bytes read before it kept;
/// - a header whose layer lies outside 1..`layers`, or whose counts are not the grid's
///   when they are checked: 408 once the header is read, before any head (the position
///   is after the header, the array unchanged). The message's text is the subscript
///   check of the layer against the array's third subscript ("zamt: (2): Subscript #3 of
///   the array HD1 has value 2 which is greater than the upper bound of 1"), or says that
///   the grids differ; the words give the header and what the file looks like (written
///   most significant byte first, with reals of the other size, with record markers,
///   with more layers, with another grid). A program that takes such a record after all
///   reads its heads with `read_stream`.
/// A condition handed back is reported later as the read without a target would have
/// reported it by `report_failure` with its message (24 for -1) and the unit.
void read_head_record(int unit, HeadRecord<float>& record, StatusTarget status = nullptr);
void read_head_record(int unit, HeadRecord<double>& record, StatusTarget status = nullptr);

// ---------------------------------------------------------------------------
// Working arrays

namespace detail {
/// Message 41 for an array of `count` elements of `element_size` bytes that cannot be had.
[[noreturn]] void fail_allocation(std::uint64_t count, std::size_t element_size);

// A count below zero is an empty array; one whose byte size overflows cannot be had.
template <typename T> std::size_t checked_count(std::int64_t count) {
  if (count < 0) return 0;
  if (static_cast<std::uint64_t>(count) > std::numeric_limits<std::size_t>::max() / sizeof(T))
    fail_allocation(static_cast<std::uint64_t>(count), sizeof(T));
  return static_cast<std::size_t>(count);
}
} // namespace detail

template <typename T> std::vector<T> allocate_array(std::int64_t count) {
  const std::size_t n = detail::checked_count<T>(count);
  std::vector<T> v;
  try {
    // Elements start at zero, so an element a read leaves unassigned has a fixed value.
    v.resize(n);
  } catch (const std::bad_alloc&) {
    detail::fail_allocation(n, sizeof(T));
  } catch (const std::length_error&) {
    detail::fail_allocation(n, sizeof(T));
  }
  return v;
}

template <typename T> std::unique_ptr<T[]> allocate_array_unset(std::int64_t count) {
  const std::size_t n = detail::checked_count<T>(count);
  std::unique_ptr<T[]> a(new (std::nothrow) T[n > 0 ? n : 1]);
  if (!a) detail::fail_allocation(n, sizeof(T));
  return a;
}

} // namespace recio
