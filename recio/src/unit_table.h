// Units: numbered connections to files and console streams, with their buffers.
#pragma once

#include "os_file.h"
#include "recio/recio.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace recio {

/// One connected unit. Reading and writing go through buffers; `position` is the
/// logical byte offset of the next transfer whatever the buffers hold.
struct Unit {
  int number = 0;
  std::string path;  ///< as resolved at open; shown in messages
  FileForm form = FileForm::formatted;
  bool read_only = false;
  bool console = false;           ///< a standard stream: never truncated, never closed
  std::string_view line_end = "\r\n";  ///< bytes that end each written record
  OsFile file;

  bool truncate_pending = true;   ///< the next record written cuts the file after itself
  bool cut_pending = false;       ///< cut the file at the end of the flushed output
  bool eof = false;               ///< a read has met the end of the file
  std::uint64_t position = 0;     ///< logical offset of the next transfer

  // Input: bytes [in_begin, in_end) of `in` come from the file at `position`.
  std::vector<char> in;
  std::size_t in_begin = 0;
  std::size_t in_end = 0;
  std::string spill;  ///< a record that crosses the end of the buffer

  // Output held back: to be written at offset position - out.size().
  std::string out;
  int write_errno = 0;  ///< first refused write, reported at the statement or at close
  OsOp write_op = OsOp::write;
};

/// Outcome of taking one record or some bytes from a unit.
enum class ReadResult : std::uint8_t { ok, end, error };

/// The process-wide table of connected units.
class UnitTable {
public:
  /// The unit connected to `number`, or nullptr.
  Unit* find(int number) noexcept;
  /// Adds a unit; the number must not be connected.
  Unit& add(std::unique_ptr<Unit> unit);
  /// Removes the unit (its file object closes if still open).
  void remove(int number) noexcept;
  /// Connected numbers in ascending order.
  std::vector<int> numbers() const;

private:
  std::vector<std::unique_ptr<Unit>> units_;
};

UnitTable& unit_table() noexcept;

/// Connects a standard stream (0, 1 or 2) as unit `number`.
Unit& connect_console(int number, int fd, std::string_view line_end, std::string path);

/// Outcome of an open attempt before any message is chosen.
struct OpenAttempt {
  int error = 0;          ///< errno of the refusal, or 0
  bool directory = false; ///< the name names a directory
};

/// Opens `path` and connects a new unit `number` on success. Refusals are handed back.
OpenAttempt open_file_unit(int number, const std::string& path, Disposition disposition,
                           FileForm form);

/// Takes the next record (bytes up to LF, without the LF; CRs are the caller's
/// business). `rec` stays valid until the next operation on the unit. At end of file
/// the unit's eof flag is set. `error` receives the errno of a refused read.
ReadResult next_record(Unit& unit, std::string_view& rec, int& error);

/// Copies up to `count` bytes from the unit's position into `dest` (null: skip), reports
/// how many were taken. End of file is `taken < count` with ReadResult::end.
ReadResult take_bytes(Unit& unit, char* dest, std::size_t count, std::size_t& taken, int& error);

/// Lends a view of at least `want` buffered bytes (fewer only at end of file), without
/// consuming them; `consume_bytes` then takes them.
ReadResult peek_bytes(Unit& unit, std::size_t want, std::string_view& bytes, int& error);
void consume_bytes(Unit& unit, std::size_t count) noexcept;

/// Appends one record and its line end to the unit's held-back output; applies the
/// truncate-on-next-write rule. Returns the errno of a refused flush, or 0.
int append_record(Unit& unit, std::string_view bytes);
/// Appends bytes without ending the record (prompts on the console).
int append_bytes(Unit& unit, std::string_view bytes);

/// Writes held-back output (and cuts the file where a record asked for it). Returns
/// the unit's first refused write, or 0.
int flush_unit(Unit& unit);

/// Repositions to the start: held-back output written, buffers dropped, eof cleared,
/// truncate-on-next-write set. Returns the errno of a refused write or seek; `op` names it.
int rewind_file_unit(Unit& unit, OsOp& op);

/// Writes held-back output and closes the file; the unit stays in the table. Returns
/// the errno of the first refusal and the call that made it.
int close_file_unit(Unit& unit, OsOp& op);

} // namespace recio
