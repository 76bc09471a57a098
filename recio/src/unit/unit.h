// Units: numbered connections to files and standard streams, with their buffers, and the
// process-wide table of them.
#pragma once

#include "os/os_file.h"
#include "recio/items.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace recio {

/// Outcome of taking one record or some bytes from a unit.
enum class ReadResult : std::uint8_t { ok, end, error };

/// Bytes held back for output: a growable run of bytes whose end the writer fills in
/// place.
class HeldBytes {
public:
  bool empty() const noexcept { return size_ == 0; }
  std::size_t size() const noexcept { return size_; }
  const char* data() const noexcept { return data_.get(); }
  void clear() noexcept { size_ = 0; }
  /// Space for `n` more bytes at the end, which the caller fills, and `slack` bytes
  /// after them that the caller may use as scratch.
  char* extend(std::size_t n, std::size_t slack = 0) {
    if (n + slack > capacity_ - size_) [[unlikely]]
      grow(n + slack);
    char* at = data_.get() + size_;
    size_ += n;
    return at;
  }
  void append(std::string_view bytes) {
    if (!bytes.empty()) std::memcpy(extend(bytes.size()), bytes.data(), bytes.size());
  }

private:
  void grow(std::size_t n);

  std::unique_ptr<char[]> data_;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

/// Room for the bytes read ahead of the statements: made on the first read and left
/// uncleared, so that a short file touches only the pages its bytes fill.
class ReadAhead {
public:
  bool empty() const noexcept { return !data_; }
  char* data() noexcept { return data_.get(); }
  const char* data() const noexcept { return data_.get(); }
  void make(std::size_t size) { data_.reset(new char[size]); }

private:
  std::unique_ptr<char[]> data_;
};

/// One connected unit. Reading and writing go through buffers; `position()` is the
/// logical byte offset of the next transfer whatever the buffers hold. A refused write
/// is sticky: every later output statement and the close report it.
class Unit {
public:
  /// A unit on an open file. `name` is the file name as the program gave it, by which
  /// the file is reached, `path` the resolved one that messages show; `read_only` the
  /// refusal that made the open fall back to reading only (none when the file is
  /// writable); `kind` what the file is; `created` whether the open created it.
  Unit(int number, std::string path, std::string name, FileForm form, OsFile file,
       OsError read_only, FileStatus status, bool created = false);
  /// A unit on standard stream `fd`: never cut, never closed; records end with `line_end`.
  static std::unique_ptr<Unit> standard_stream(int number, int fd, std::string_view line_end,
                                               std::string path);
  Unit(const Unit&) = delete;
  Unit& operator=(const Unit&) = delete;
  /// Closes the file if still open; a standard stream is left open.
  ~Unit();

  int number() const noexcept { return number_; }
  /// Which unit object this is: no two units of a run have the same serial, whatever
  /// their numbers.
  std::uint64_t serial() const noexcept { return serial_; }
  const std::string& path() const noexcept { return path_; }
  /// The file name as the program gave it, for messages a user reads.
  const std::string& name() const noexcept { return name_; }
  FileForm form() const noexcept { return form_; }
  bool read_only() const noexcept { return static_cast<bool>(read_only_); }
  /// Why the unit could only be opened for reading.
  const OsError& read_only_reason() const noexcept { return read_only_; }
  /// What the unit's file is and which (a standard stream's too).
  const FileStatus& file_status() const noexcept { return status_; }
  /// Whether the file did not exist before its open created it.
  bool created_by_open() const noexcept { return created_; }
  bool is_console() const noexcept { return console_; }
  std::uint64_t position() const noexcept { return position_; }
  /// Records taken since open or rewind: the number of the last record read (1 is the
  /// first line of the file).
  std::uint64_t records_read() const noexcept { return records_read_; }
  /// Whether the last record taken ended with a line feed (a last line may not).
  bool last_record_ended_by_lf() const noexcept { return last_lf_; }
  /// The first refused write, seek or cut of the output, if any.
  const OsError& write_error() const noexcept { return write_error_; }

  // Input --------------------------------------------------------------------------

  /// Bytes after the end of every record from next_record that may be read: scanners
  /// read a window of characters at a time. What they hold has no meaning.
  static constexpr std::size_t record_slack = 16;

  /// Takes the next record (bytes up to LF, without the LF; CRs are the caller's
  /// business: a CR just before the LF belongs to the line end, a final CR of a last
  /// line without LF to the record). `rec` stays valid until the next operation on the unit. At end of file
  /// the unit stays at its end until rewound. `record_slack` bytes after the record
  /// may be read.
  ReadResult next_record(std::string_view& rec, OsError& error);

  /// Copies up to `count` bytes from the position into `dest`, reports how many were
  /// taken. End of file is `taken < count` with ReadResult::end. A long take reads the
  /// part that is not buffered straight into `dest`; when the caller's storage goes on
  /// for `room` bytes after `dest + count`, that read also brings in what the statements
  /// between the last two long takes used, as read-ahead, so that the next long take
  /// again finds the buffer empty. The room holds no particular content afterwards.
  ReadResult take_bytes(char* dest, std::size_t count, std::size_t& taken, OsError& error,
                        std::size_t room = 0);

  /// Lends a view of at least `want` buffered bytes (fewer only at end of file or on a
  /// refused read), without consuming them; `consume_bytes` then takes them.
  ReadResult peek_bytes(std::size_t want, std::string_view& bytes, OsError& error);
  void consume_bytes(std::size_t count) noexcept;
  /// The bytes read ahead and not yet consumed.
  std::string_view buffered() const noexcept;

  // Output -------------------------------------------------------------------------

  /// Appends one record and the unit's line end to the held-back output.
  OsError append_record(std::string_view bytes);
  /// Appends `count` records laid out in place, of `length` bytes each but the last,
  /// which has `last_length`: `lay(at, n, line_end)` writes the next n of them from `at`
  /// on, each followed by `line_end`, and may use output_scratch bytes after them as
  /// scratch. The held-back output, the file and the outcome are those of append_record
  /// for each record in turn.
  template <typename Lay>
  OsError append_records(std::size_t count, std::size_t length, std::size_t last_length, Lay&& lay);
  static constexpr std::size_t output_scratch = 16;
  /// Appends the bytes of a record whose line stays open (a prompt); on a file they
  /// count as written output for the truncate rule.
  OsError append_open_record(std::string_view bytes);
  /// Appends bytes outside any record (console line movements, questions).
  OsError append_bytes(std::string_view bytes);
  /// Writes held-back output. A regular file whose first record since open or rewind is
  /// among it is first cut where that record goes, so that the older content stays
  /// whole until this output reaches the file. When the file refuses the output part
  /// way (a full disk, a file-size limit), a regular file is cut back to the end of the
  /// last whole record it took.
  OsError flush();
  /// Held-back output of at least this many bytes is written at the end of a statement's
  /// record.
  static constexpr std::size_t output_flush_size = 256 * 1024;

  // Position and connection ---------------------------------------------------------

  /// Repositions to the start: held-back output written, buffers dropped, end of file
  /// forgotten, the next record written cuts the file after itself.
  OsError rewind();
  /// Writes held-back output and closes the file (a standard stream stays open).
  /// Returns the first refusal.
  OsError close();

private:
  Unit() = default;
  // The truncate rule: the first record written after open or rewind cuts the file
  // after itself; later records extend it. The file is cut where that record goes just
  // before the held-back output that holds it is written, which leaves the same content
  // and keeps the older one whole until then: a run stopped before its first write (a
  // signal, a refused cut) leaves the file as it found it.
  void claim_truncation() noexcept {
    // Only a regular file can be cut: a device, a pipe or a terminal takes the records
    // as a stream.
    if (truncate_pending_ && !console_ && status_.kind == FileKind::regular) [[unlikely]] {
      truncate_pending_ = false;
      cut_pending_ = true;
      cut_at_ = position_;
    }
  }
  /// Makes the unit ready to take output; returns its sticky write error, if any.
  OsError begin_output() {
    if (in_begin_ == in_end_ && spill_.empty() && !pipe_pending_) [[likely]]
      return write_error_;
    return begin_output_after_reading();
  }
  OsError begin_output_after_reading();
  /// Whether a refused write can cut the file back to a record end: only a regular
  /// file is cut, so only its record ends are kept.
  bool record_ends_kept() const noexcept { return !console_ && status_.kind == FileKind::regular; }
  OsError end_writing();
  OsError end_reading();
  ReadResult refill(OsError& error);
  std::string_view whole_spill();
  // A named pipe's open only checks it; its first transfer opens it for that direction
  // alone (and waits for the other end), so that a reader sees the end of the data when
  // the last writer closes, and a writer is no reader of its own output.
  OsError settle_pipe(bool reading);

  static inline std::uint64_t units_made_ = 0;
  std::uint64_t serial_ = ++units_made_;
  int number_ = 0;
  std::string path_;
  std::string name_;
  FileForm form_ = FileForm::formatted;
  OsError read_only_;
  FileStatus status_;
  bool created_ = false;
  bool pipe_pending_ = false;
  bool console_ = false;
  std::string_view line_end_ = "\r\n";
  OsFile file_;

  bool truncate_pending_ = true;
  bool cut_pending_ = false;
  std::uint64_t cut_at_ = 0; ///< where the first record since open or rewind goes
  /// The end of the file as far as this unit knows: its size at open, moved by every
  /// write and cut since. A cut at or beyond it would remove nothing and is not made: a
  /// file cut to no bytes is written back at its close by some file systems.
  std::uint64_t file_end_ = 0;
  bool eof_ = false;
  std::uint64_t position_ = 0;
  std::uint64_t records_read_ = 0;
  bool last_lf_ = true;
  /// The position where the last read straight into a destination ended.
  std::uint64_t direct_end_ = 0;

  // Input: bytes [in_begin_, in_end_) of in_ come from the file at position_. in_ holds
  // record_slack bytes more than are ever read into it; those after in_end_ are blanks.
  ReadAhead in_;
  std::size_t in_begin_ = 0;
  std::size_t in_end_ = 0;
  /// A record that crosses the end of the buffer; once whole, followed by record_slack
  /// bytes.
  std::string spill_;

  // Output held back: to be written at offset position_ - out_.size(). record_ends_
  // holds where in out_ each whole record ends, so that a write refused part way can
  // leave the file at the end of a whole record.
  HeldBytes out_;
  std::vector<std::size_t> record_ends_;
  OsError write_error_;
};

template <typename Lay> OsError Unit::append_records(std::size_t count, std::size_t length,
                                                     std::size_t last_length, Lay&& lay) {
  if (count == 0) return {};
  claim_truncation();
  if (OsError e = begin_output()) [[unlikely]]
    return e;
  const std::string_view line_end = line_end_;
  const std::size_t record = length + line_end.size();
  const std::size_t shorter = length - last_length;
  const bool keep_record_ends = record_ends_kept();
  while (count > 0) {
    // The records up to the one that brings the held-back output to the flush size go
    // in at once; the output is then written as append_record would after that record.
    const std::size_t held = out_.size();
    std::size_t n = held < output_flush_size ? (output_flush_size - held + record - 1) / record : 1;
    if (n > count) n = count;
    const std::size_t bytes = n * record - (n == count ? shorter : 0);
    lay(out_.extend(bytes, output_scratch), n, line_end);
    if (keep_record_ends) {
      for (std::size_t k = 1; k < n; ++k) record_ends_.push_back(held + k * record);
      record_ends_.push_back(held + bytes);
    }
    position_ += bytes;
    count -= n;
    if (out_.size() >= output_flush_size)
      if (OsError e = flush()) return e;
  }
  return {};
}

/// The process-wide table of connected units.
class UnitTable {
public:
  /// The unit connected to `number`, or nullptr.
  Unit* find(int number) noexcept {
    // Statements mostly go to one of the two units the ones before went to (a line read
    // from a file and echoed on the console).
    if (last_ != nullptr && last_->number() == number) return last_;
    if (before_last_ != nullptr && before_last_->number() == number) {
      std::swap(last_, before_last_);
      return last_;
    }
    return find_anew(number);
  }
  /// Adds a unit; the number must not be connected.
  Unit& add(std::unique_ptr<Unit> unit);
  /// Removes the unit (its file closes if still open).
  void remove(int number) noexcept;
  /// Connected numbers in ascending order.
  std::vector<int> numbers() const;

private:
  Unit* find_anew(int number) noexcept;

  std::vector<std::unique_ptr<Unit>> units_;
  Unit* last_ = nullptr;        ///< the unit found last, while it is connected
  Unit* before_last_ = nullptr; ///< the one found before it, while it is connected
};

namespace detail {
extern constinit UnitTable the_unit_table;
}

inline UnitTable& unit_table() noexcept { return detail::the_unit_table; }

/// Connects standard stream `fd` (0, 1 or 2) as unit `number`.
Unit& connect_standard_stream(int number, int fd, std::string_view line_end, std::string path);

/// Outcome of an open attempt before any message is chosen.
struct OpenAttempt {
  OsError error;          ///< the refusal, or none
  bool directory = false; ///< the name names a directory
  /// The unit already connected to the same file (by device and inode, whatever name
  /// reached it), which refused the open; 0 when none did.
  const Unit* connected = nullptr;
};

/// Opens the file `name` (as the program gave it, relative to the working directory) and
/// connects a new unit `number` on success, whose path in messages is `path`. Refusals
/// are handed back.
OpenAttempt open_file_unit(int number, const std::string& path, const std::string& name,
                           Disposition disposition, FileForm form);

/// Closes every unit without reporting anything: the last step of a run that ends on a
/// failure. Held-back output is written where the file still takes it.
void close_all_units_quietly() noexcept;

} // namespace recio
