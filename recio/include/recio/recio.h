// The record I/O layer as the tools see it: units, statements, statuses and failures.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace recio {

/// What an open demands of the file's existence.
enum class OpenStatus : std::uint8_t {
  old,     ///< the file must exist
  unknown  ///< an existing file is kept as it is; a missing one is created empty
};

/// How a unit's bytes are organised.
enum class FileForm : std::uint8_t {
  formatted,  ///< text records: read up to LF, written with CR LF
  binary      ///< a plain byte stream without records
};

/// 0 when a statement completed, -1 at end of file, otherwise a message number.
using IoStatus = std::int32_t;
/// Where a statement stores its IoStatus. A null target means none was asked for:
/// any condition other than success then takes the failure path.
using StatusTarget = IoStatus*;

inline constexpr int console_unit = -1;   ///< standard output of the first three tools
inline constexpr int internal_unit = -5;  ///< what failures of a read from text show

/// "old"/"unknown" and "formatted"/"binary" as the tools may spell them: matched
/// without regard to case, trailing blanks ignored. Unrecognised text gives the default.
OpenStatus open_status_from(std::string_view text) noexcept;
FileForm file_form_from(std::string_view text) noexcept;

// ---------------------------------------------------------------------------
// Program start and end

/// What a tool says about itself on its command line.
struct ToolInfo {
  std::string_view name;  ///< program name, e.g. "ombrel"
  std::string_view help;  ///< the --help text: files read and written, exit statuses
};

/// The tools take no arguments for their job. "--help" prints `info.help` and
/// "--version" the program name and the kit's version on standard output (status 0);
/// anything else prints one usage line on standard error (status 2) and touches no
/// file. Returns -1 when there are no arguments and the job should run.
int handle_command_line(int argc, char** argv, const ToolInfo& info);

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
[[noreturn]] void report_failure(int message, int unit = 0, std::string_view detail = {});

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

/// One item of a free-format read, receiving a value in statement order.
struct FreeItem {
  enum class Kind : std::uint8_t { text, real8, int32, real4 };
  Kind kind;
  void* dest;
  std::size_t length;  ///< declared length of a text item

  static FreeItem text(std::span<char> s) noexcept { return {Kind::text, s.data(), s.size()}; }
  static FreeItem real8(double& d) noexcept { return {Kind::real8, &d, 8}; }
  static FreeItem int32(std::int32_t& i) noexcept { return {Kind::int32, &i, 4}; }
  static FreeItem real4(float& f) noexcept { return {Kind::real4, &f, 4}; }
};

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

/// A parsed format: an immutable list of edit descriptors.
class FixedFormat {
public:
  enum class Kind : std::uint8_t {
    text,       ///< A or Aw (width 0: the item's length)
    fixed,      ///< Fw.d
    general,    ///< Gw.d
    literal,    ///< quoted text written as it stands
    skip,       ///< nX
    scale,      ///< kP
    group_open, ///< r( ... the start of a repeated group
    group_close ///< )
  };
  struct Descriptor {
    Kind kind;
    int repeat;  ///< repeat count (1 when none); for scale: k; for skip: n
    int width;
    int digits;
    std::string literal;  ///< the text of a literal, doubled quotes undone
  };

  /// Parses a parenthesised format such as "(7G15.6)", "(7(1X,1PG14.7))" or
  /// "(' - file ',A,' read ok.')". Malformed formats are a programming error: they
  /// abort with a message naming the format.
  static FixedFormat parse(std::string_view text);

  const std::vector<Descriptor>& descriptors() const noexcept { return list_; }
  /// Index of the descriptor where the format restarts when items remain at the
  /// closing parenthesis: the start of the last outermost group, or 0.
  std::size_t reversion_point() const noexcept { return reversion_; }

private:
  std::vector<Descriptor> list_;
  std::size_t reversion_ = 0;
};

/// One item of a write statement.
struct OutItem {
  enum class Kind : std::uint8_t { text, real8, real4 };
  Kind kind;
  std::string_view text;
  double value;  ///< a 4-byte real widened exactly

  static OutItem of_text(std::string_view t) noexcept { return {Kind::text, t, 0.0}; }
  static OutItem of_real8(double d) noexcept { return {Kind::real8, {}, d}; }
  static OutItem of_real4(float f) noexcept { return {Kind::real4, {}, static_cast<double>(f)}; }
};

/// One write statement: lays the items out in records by `format` and appends them to
/// the unit (CR LF after each record of a file, the platform line end on the console).
/// Fields that do not fit are asterisks. Conditions: 47 read-only unit, 38 refused
/// write, 61 text under F or G.
void write_fixed(int unit, const FixedFormat& format, std::span<const OutItem> items,
                 StatusTarget status = nullptr);

// ---------------------------------------------------------------------------
// Unformatted stream reading

/// One item of a binary stream read. `real32s` stands for `count` consecutive real32
/// items whose destinations are `dest`, `dest + stride`, ... in list order.
struct StreamItem {
  enum class Kind : std::uint8_t { int32, real32, text, real32s };
  Kind kind;
  void* dest;
  std::size_t length;    ///< bytes of a text item; count of a real32s item
  std::ptrdiff_t stride; ///< element stride of a real32s item

  static StreamItem int32(std::int32_t& i) noexcept { return {Kind::int32, &i, 4, 1}; }
  static StreamItem real32(float& f) noexcept { return {Kind::real32, &f, 4, 1}; }
  static StreamItem text(std::span<char> s) noexcept { return {Kind::text, s.data(), s.size(), 1}; }
  static StreamItem real32s(float* first, std::size_t count, std::ptrdiff_t stride = 1) noexcept {
    return {Kind::real32s, first, count, stride};
  }
};

/// One unformatted read on a binary unit: fills the items from consecutive
/// little-endian bytes, bits unchanged. At end of file the item reached gets the bytes
/// that were left in its leading bytes, later items are untouched, the position is the
/// end of the file. Conditions: end of file 24 (-1), read refused 39.
void read_stream(int unit, std::span<const StreamItem> items, StatusTarget status = nullptr);

} // namespace recio

#include "field_layout.h"
#include "recio/detail/allocate.h"
#include "recio/console_set.h"
