// The console convention set: carriage-control console records, handed-back outcomes, own diagnostics.
#pragma once

#include "recio/items.h"
#include "recio/where.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace recio::console_set {

// The conventions of an interactive console program. Units 5 (standard input), 6 (standard
// output) and 0 (standard error) are connected from the start. Records written on unit 6
// begin with a carriage-control character that stands for the line movement before the
// record; an advancing record leaves its line end owed until the next record or the end
// of the run. A condition that a statement does not hand back to the tool ends the run
// with a diagnostic on standard error, every unit closed as at a normal end, and exit
// status 8, 12 or 16 by severity.
//
// Every operation takes the place in the tool that called it (filled in by default); a
// diagnostic names it in its " Error occurs at" line.
//
// The operations share their names with those of the batch convention set; a program uses
// one set or the other, never both.

/// What a read or an open hands back for the conditions the tool handles itself.
enum class IoOutcome : std::uint8_t {
  ok,   ///< the statement completed
  end,  ///< end of file
  error ///< a bad value (read) or a missing file (open)
};

/// The conditions a statement hands back instead of ending the run.
struct Handles {
  bool end = false;   ///< end of file gives IoOutcome::end
  bool error = false; ///< 105 at open, 171/173/176/182/185 at read give IoOutcome::error
};

inline constexpr int error_unit = 0;  ///< standard error: diagnostics only
inline constexpr int input_unit = 5;  ///< standard input
inline constexpr int output_unit = 6; ///< standard output, with carriage control

/// The command line: "-C DIR" (--directory=DIR) runs the job in DIR; "--help" prints
/// `info.help` and "--version" the program's name and version (the kit's, unless `info`
/// gives its own, with its copyright and licence) on standard output, status 0; "--"
/// ends the options. A program that takes operands (`info.takes_operands`) gets them in
/// `operands`, in order; for one that takes none, and for every malformed option, one
/// usage line on standard error, status 2, and no file touched. Returns -1 when the job
/// should run.
int handle_command_line(int argc, char** argv, const ToolInfo& info,
                        std::vector<std::string>* operands = nullptr);

/// Connects units 5, 6 and 0, runs the tool's main routine, closes every unit still
/// connected (an owed console line end is written) and returns the routine's result as
/// the exit status. A diagnostic inside never returns here.
int run_program(int (*main_routine)(), Where where = Where::current());

/// Says what the dialogue asks for next, in the program's words ("the input file"), until
/// an open succeeds. Standard input ending before the name is given then says which name
/// it was; and when standard input is not a terminal (the names come from a script), each
/// name an open hands back as `error` is said at once on standard error with "asking
/// again for" these words, before the next line is taken as the name.
void asking_for(std::string_view what);

/// A name as the dialogue shows it: its control bytes (0x00 to 0x1F, 0x7F) as \xNN, every
/// other byte as it is.
std::string shown_name(std::string_view name);

/// Connects `unit` to the file named by `name` without its trailing blanks (leading
/// blanks are part of the name). A blank name makes the layer ask for one on standard
/// input ("Please enter file name", " UNIT n:") until it gets a usable answer; standard
/// input at its end gives diagnostic 21. `old` demands an existing file; `unknown`
/// creates a missing one empty. Read-write, or read-only when writing is refused.
/// A missing file under `old` (105) gives IoOutcome::error when handled, leaving the
/// unit unconnected; when standard input is not a terminal the name and the system's
/// reason are said on standard error. Never handled: a malformed name 102 (a NUL byte
/// too), a directory 72, any other refusal 22.
IoOutcome open_unit(int unit, std::string_view name, OpenStatus status, Handles handles = {},
                    Where where = Where::current());

/// Writes held-back output, closes the file and frees the number; nothing happens for a
/// number that is not connected. A file that received at least one record now holds just
/// the records written through the unit. A refused write or close: diagnostic 22.
void close_unit(int unit, Where where = Where::current());

/// One whole-record read: the next line into `text`, cut or blank-padded to its length;
/// one line is consumed. End of file: diagnostic 21. Refused read: diagnostic 22.
void read_record(int unit, std::span<char> text, Where where = Where::current());

/// One free-format read of integer and 4-byte real items. Starts with the next record
/// and drops the rest of the last record used. Blanks are space and tab; commas, null
/// values, the slash and repeat counts "r*v" and "r*" as usual. Bad values (171 integer
/// out of range, 173 malformed, 176 real out of range, 182 quoted value, 185 bad repeat
/// count) give IoOutcome::error when handled: earlier items keep their new values and the
/// rest of the record is dropped. End of file gives IoOutcome::end when handled, having
/// consumed every record. Anything not handled, and a refused read (22), is a diagnostic.
IoOutcome read_free(int unit, std::span<const FreeItem> items, Handles handles = {},
                    Where where = Where::current());

/// The same read whose items are the elements of `reals` in order (an array section).
IoOutcome read_free(int unit, std::span<float> reals, Handles handles = {},
                    Where where = Where::current());

/// The item list of a write whose format holds only literal text, such as a prompt.
inline constexpr std::span<const OutItem> no_items{};

/// One fixed-column write. On unit 6 each record goes through carriage control; with
/// `advance` false the last record is written without ending its line (a prompt). On a
/// file each record ends with CR LF (the last one not when `advance` is false). G fields
/// under scale factor 1 round exact halfway values away from zero. A refused write:
/// diagnostic 22.
void write_fixed(int unit, const FixedFormat& format, std::span<const OutItem> items,
                 bool advance = true, Where where = Where::current());

/// The same write whose items are the elements of `reals` in order (an array section).
void write_fixed(int unit, const FixedFormat& format, std::span<const float> reals,
                 bool advance = true, Where where = Where::current());

/// A free-format write without items: one record holding a single blank, which the
/// console shows as an empty line once the next record begins.
void write_free(int unit, Where where = Where::current());

/// A two-dimensional array of 4-byte reals with lower bounds 1, created at run time.
/// Element (j, i) lies at offset (j - 1) + (i - 1) * extent1: j varies fastest.
class RealArray2 {
public:
  RealArray2() = default;

  [[nodiscard]] bool allocated() const noexcept { return allocated_; }
  [[nodiscard]] std::int64_t extent1() const noexcept { return extent1_; }
  [[nodiscard]] std::int64_t extent2() const noexcept { return extent2_; }

  /// Element (j, i), both 1-based; the caller keeps them within the extents.
  float& operator()(std::int64_t j, std::int64_t i) noexcept {
    return data_.get()[(j - 1) + (i - 1) * extent1_];
  }

  /// The elements (1, i) ... (extent1, i): one row of values of the array file.
  [[nodiscard]] std::span<float> section(std::int64_t i) noexcept {
    return {data_.get() + (i - 1) * extent1_, static_cast<std::size_t>(extent1_)};
  }

private:
  friend void allocate_array(RealArray2&, std::int32_t, std::int32_t);
  friend void release_array(RealArray2&) noexcept;

  struct FreeMemory {
    void operator()(float* p) const noexcept { std::free(p); }
  };
  std::unique_ptr<float[], FreeMemory> data_;
  std::int64_t extent1_ = 0;
  std::int64_t extent2_ = 0;
  bool allocated_ = false;
};

/// Creates `array` with extents (extent1, extent2); a zero or negative extent gives an
/// array without elements that still counts as allocated. The elements start as zero.
/// When the byte size extent1 * extent2 * 4 cannot be obtained (or does not fit the
/// allocator's size type), message 912 goes to the process's terminal (standard error
/// when it has none) and the run ends with exit status 16; no smaller array is made.
void allocate_array(RealArray2& array, std::int32_t extent1, std::int32_t extent2);

/// Releases an allocated array; it is no longer allocated afterwards.
void release_array(RealArray2& array) noexcept;

} // namespace recio::console_set
