// Units: the table, record cutting on input, held-back output and the truncate rule.
#include "unit/unit.h"

#include <algorithm>
#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace recio {
namespace {

constexpr std::size_t input_buffer_size = 256 * 1024;
// A take of at least this many bytes reads what the buffer does not hold straight into
// its destination, sparing the copy out of the buffer.
constexpr std::size_t direct_take_size = 32 * 1024;

} // namespace

Unit::Unit(int number, std::string path, std::string name, FileForm form, OsFile file,
           OsError read_only, FileStatus status, bool created)
    : number_(number),
      path_(std::move(path)),
      name_(std::move(name)),
      form_(form),
      read_only_(read_only),
      status_(status),
      created_(created),
      pipe_pending_(status.kind == FileKind::pipe),
      file_(std::move(file)),
      file_end_(status.size) {}

std::unique_ptr<Unit> Unit::standard_stream(int number, int fd, std::string_view line_end,
                                            std::string path) {
  std::unique_ptr<Unit> u(new Unit());
  u->number_ = number;
  static constexpr const char* stream_names[] = {"standard input", "standard output",
                                                 "standard error"};
  u->name_ = fd >= 0 && fd <= 2 ? stream_names[fd] : path;
  u->path_ = std::move(path);
  u->console_ = true;
  u->line_end_ = line_end;
  u->truncate_pending_ = false;
  u->file_ = OsFile(fd);
  u->status_ = u->file_.status();
  return u;
}

OsError Unit::settle_pipe(bool reading) {
  pipe_pending_ = false;
  return file_.open_pipe_end(name_, reading);
}

Unit::~Unit() {
  if (console_) file_.release();
}

namespace {

// The first LF of [p, p + n), or nullptr. Lines are short: sixteen bytes at a time
// without a call, then the C library for what is left of a long one.
inline const void* find_line_feed(const char* p, std::size_t n) {
#if defined(__SSE2__)
  const __m128i lf = _mm_set1_epi8('\n');
  for (int k = 0; k < 8 && n >= 16; ++k, p += 16, n -= 16) {
    const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    if (const int hits = _mm_movemask_epi8(_mm_cmpeq_epi8(chunk, lf)); hits != 0)
      return p + std::countr_zero(static_cast<unsigned>(hits));
  }
#endif
  return std::memchr(p, '\n', n);
}

} // namespace

// Switching a unit from writing to reading: everything held back goes out first.
OsError Unit::end_writing() {
  if (out_.empty() && !cut_pending_) return write_error_;
  return flush();
}

// Switching from reading to writing: the read-ahead is dropped and the file
// repositioned to the logical position.
OsError Unit::end_reading() {
  if (in_begin_ == in_end_ && spill_.empty()) return {};
  in_begin_ = in_end_ = 0;
  spill_.clear();
  if (console_) return {};
  return file_.seek_start(position_);
}

// Reads more bytes after in_end_, compacting the buffer first.
ReadResult Unit::refill(OsError& error) {
  if (pipe_pending_) {
    if (OsError e = settle_pipe(true)) {
      error = e;
      return ReadResult::error;
    }
  }
  if (in_.empty()) in_.make(input_buffer_size + record_slack);
  if (in_begin_ > 0) {
    std::size_t keep = in_end_ - in_begin_;
    if (keep > 0) std::memmove(in_.data(), in_.data() + in_begin_, keep);
    in_begin_ = 0;
    in_end_ = keep;
  }
  OsResult r = file_.read(in_.data() + in_end_, input_buffer_size - in_end_);
  if (r.error) {
    error = r.error;
    return ReadResult::error;
  }
  in_end_ += r.count;
  std::memset(in_.data() + in_end_, ' ', record_slack);
  return r.count == 0 ? ReadResult::end : ReadResult::ok;
}

// The spilled record, now whole, with the slack after it.
std::string_view Unit::whole_spill() {
  const std::size_t size = spill_.size();
  spill_.append(record_slack, ' ');
  return std::string_view(spill_.data(), size);
}

ReadResult Unit::next_record(std::string_view& rec, OsError& error) {
  if (OsError e = end_writing(); e && !console_) {
    error = e;
    return ReadResult::error;
  }
  if (eof_ && in_begin_ == in_end_) return ReadResult::end;
  spill_.clear();
  bool spilled = false;
  for (;;) {
    const char* begin = in_.data() + in_begin_;
    std::size_t avail = in_end_ - in_begin_;
    if (avail > 0) {
      const void* lf = find_line_feed(begin, avail);
      if (lf != nullptr) {
        std::size_t len = static_cast<std::size_t>(static_cast<const char*>(lf) - begin);
        if (spilled) {
          spill_.append(begin, len);
          rec = whole_spill();
        } else {
          rec = std::string_view(begin, len);
        }
        in_begin_ += len + 1;
        position_ += len + 1;
        ++records_read_;
        last_lf_ = true;
        return ReadResult::ok;
      }
      // No line end buffered: keep the piece when the buffer is full of this record.
      if (in_begin_ == 0 && in_end_ == input_buffer_size) {
        spill_.append(begin, avail);
        spilled = true;
        position_ += avail;
        in_begin_ = in_end_ = 0;
      }
    }
    ReadResult r = refill(error);
    if (r == ReadResult::error) return r;
    if (r == ReadResult::end) {
      std::size_t rest = in_end_ - in_begin_;
      if (rest == 0 && !spilled) {
        eof_ = true;
        return ReadResult::end;
      }
      // A last line without LF is a record.
      spill_.append(in_.data() + in_begin_, rest);
      position_ += rest;
      in_begin_ = in_end_ = 0;
      rec = whole_spill();
      ++records_read_;
      last_lf_ = false;
      return ReadResult::ok;
    }
  }
}

ReadResult Unit::peek_bytes(std::size_t want, std::string_view& bytes, OsError& error) {
  if (OsError e = end_writing(); e && !console_) {
    error = e;
    return ReadResult::error;
  }
  want = std::min(want, input_buffer_size);
  while (in_end_ - in_begin_ < want && !eof_) {
    ReadResult r = refill(error);
    if (r == ReadResult::error) return r;
    if (r == ReadResult::end) eof_ = true;
  }
  bytes = buffered();
  return bytes.size() >= want ? ReadResult::ok : ReadResult::end;
}

void Unit::consume_bytes(std::size_t count) noexcept {
  in_begin_ += count;
  position_ += count;
}

std::string_view Unit::buffered() const noexcept {
  return std::string_view(in_.data() + in_begin_, in_end_ - in_begin_);
}

ReadResult Unit::take_bytes(char* dest, std::size_t count, std::size_t& taken, OsError& error,
                            std::size_t room) {
  taken = 0;
  // The bytes the statements took from the buffer since the last direct read: what the
  // read-ahead of the next one should bring in.
  const std::uint64_t between = position_ - direct_end_;
  while (taken < count) {
    std::size_t avail = in_end_ - in_begin_;
    if (avail == 0) {
      if (eof_) return ReadResult::end;
      std::size_t need = count - taken;
      if (dest != nullptr && (need >= input_buffer_size || count >= direct_take_size)) {
        // A long item goes straight into its destination, the buffer being empty.
        if (OsError e = end_writing()) {
          error = e;
          return ReadResult::error;
        }
        if (pipe_pending_) {
          if (OsError e = settle_pipe(true)) {
            error = e;
            return ReadResult::error;
          }
        }
        const std::size_t ahead =
            static_cast<std::size_t>(std::min<std::uint64_t>({room, between, input_buffer_size}));
        OsResult r = file_.read(dest + taken, need + ahead);
        if (r.error) {
          error = r.error;
          return ReadResult::error;
        }
        if (r.count == 0) {
          eof_ = true;
          return ReadResult::end;
        }
        if (r.count > need) {
          // The read-ahead moves to the buffer; the room is scratch.
          if (in_.empty()) in_.make(input_buffer_size + record_slack);
          in_begin_ = 0;
          in_end_ = r.count - need;
          std::memcpy(in_.data(), dest + taken + need, in_end_);
          std::memset(in_.data() + in_end_, ' ', record_slack);
          r.count = need;
        }
        taken += r.count;
        position_ += r.count;
        direct_end_ = position_;
        continue;
      }
      std::string_view view;
      ReadResult r = peek_bytes(1, view, error);
      if (r == ReadResult::error) return r;
      if (view.empty()) return ReadResult::end;
      avail = view.size();
    }
    std::size_t n = std::min(avail, count - taken);
    if (dest != nullptr) std::memcpy(dest + taken, in_.data() + in_begin_, n);
    consume_bytes(n);
    taken += n;
  }
  return ReadResult::ok;
}

void HeldBytes::grow(std::size_t n) {
  // Room at once for what is held back before a flush and a long record after it: the
  // output then never moves, and pages of the room are touched only as bytes fill them.
  constexpr std::size_t first_capacity = Unit::output_flush_size + 64 * 1024;
  std::size_t capacity = capacity_ == 0 ? first_capacity : 2 * capacity_;
  if (capacity - size_ < n) capacity = size_ + n;
  std::unique_ptr<char[]> bigger(new char[capacity]);
  if (size_ > 0) std::memcpy(bigger.get(), data_.get(), size_);
  data_ = std::move(bigger);
  capacity_ = capacity;
}

// The output after reading: the read-ahead dropped and the file repositioned, a named
// pipe opened for writing.
OsError Unit::begin_output_after_reading() {
  if (OsError e = end_reading(); e && !write_error_) write_error_ = e;
  if (pipe_pending_ && !write_error_) write_error_ = settle_pipe(false);
  return write_error_;
}

OsError Unit::append_bytes(std::string_view bytes) {
  if (OsError e = begin_output()) return e;
  out_.append(bytes);
  position_ += bytes.size();
  if (out_.size() >= output_flush_size) return flush();
  return {};
}

OsError Unit::append_open_record(std::string_view bytes) {
  claim_truncation();
  return append_bytes(bytes);
}

OsError Unit::append_record(std::string_view bytes) {
  claim_truncation();
  if (OsError e = begin_output()) [[unlikely]]
    return e;
  const std::size_t n = bytes.size() + line_end_.size();
  char* at = out_.extend(n);
  if (!bytes.empty()) std::memcpy(at, bytes.data(), bytes.size());
  at += bytes.size();
  // The line end is a character or two.
  for (char c : line_end_) *at++ = c;
  if (record_ends_kept()) record_ends_.push_back(out_.size());
  position_ += n;
  if (out_.size() >= output_flush_size) return flush();
  return {};
}

OsError Unit::flush() {
  if (write_error_) {
    out_.clear();
    record_ends_.clear();
    return write_error_;
  }
  if (cut_pending_) {
    // A refused cut writes nothing: the file keeps its older content whole. A file open
    // for reading only is not cut: the write is refused, and that refusal is the one to
    // report.
    cut_pending_ = false;
    if (!read_only() && cut_at_ < file_end_) {
      if (OsError e = file_.truncate_at(cut_at_)) {
        write_error_ = e;
        out_.clear();
        record_ends_.clear();
        return e;
      }
      file_end_ = cut_at_;
    }
  }
  if (!out_.empty()) {
    const std::uint64_t base = position_ - out_.size();
    OsResult r = file_.write_all(out_.data(), out_.size());
    file_end_ = std::max(file_end_, base + r.count);
    if (r.error) {
      write_error_ = r.error;
      if (r.count > 0 && record_ends_kept()) {
        // The file took part of the output: it keeps the whole records of it. A file
        // that refuses this cut too stays as the refusal left it.
        const auto after = std::upper_bound(record_ends_.begin(), record_ends_.end(), r.count);
        const std::size_t whole = after == record_ends_.begin() ? 0 : *(after - 1);
        if (whole < r.count && !file_.truncate_at(base + whole)) file_end_ = base + whole;
      }
    }
    out_.clear();
    record_ends_.clear();
    if (r.error) return write_error_;
  }
  return {};
}

OsError Unit::rewind() {
  if (OsError e = flush()) return e;
  if (OsError e = file_.seek_start(0)) return e;
  in_begin_ = in_end_ = 0;
  spill_.clear();
  eof_ = false;
  position_ = 0;
  direct_end_ = 0;
  records_read_ = 0;
  truncate_pending_ = true;
  return {};
}

OsError Unit::close() {
  OsError first = flush();
  if (console_) {
    file_.release();
    return first;
  }
  OsError closed = file_.close();
  return first ? first : closed;
}

Unit* UnitTable::find_anew(int number) noexcept {
  for (auto& u : units_)
    if (u->number() == number) {
      before_last_ = last_;
      last_ = u.get();
      return last_;
    }
  return nullptr;
}

Unit& UnitTable::add(std::unique_ptr<Unit> unit) {
  units_.push_back(std::move(unit));
  return *units_.back();
}

void UnitTable::remove(int number) noexcept {
  auto it = std::find_if(units_.begin(), units_.end(),
                         [&](const auto& u) { return u->number() == number; });
  if (it == units_.end()) return;
  if (it->get() == last_) last_ = nullptr;
  if (it->get() == before_last_) before_last_ = nullptr;
  units_.erase(it);
}

std::vector<int> UnitTable::numbers() const {
  std::vector<int> n;
  n.reserve(units_.size());
  for (const auto& u : units_) n.push_back(u->number());
  std::sort(n.begin(), n.end());
  return n;
}

constinit UnitTable detail::the_unit_table;

Unit& connect_standard_stream(int number, int fd, std::string_view line_end, std::string path) {
  return unit_table().add(Unit::standard_stream(number, fd, line_end, std::move(path)));
}

OpenAttempt open_file_unit(int number, const std::string& path, const std::string& name,
                           Disposition disposition, FileForm form) {
  OpenAttempt attempt;
  // The file is reached by its name, relative to the working directory: the path, made
  // for messages, may pass through a directory the run may not search.
  // A named pipe is not opened yet: its first transfer opens the one end it needs. A
  // descriptor for reading and writing would be a reader and a writer of the pipe, so
  // that the other side never saw it go (nor its reader the end of the data).
  const FileStatus named = OsFile::status_of_path(name);
  if (named.kind == FileKind::pipe) {
    unit_table().add(std::make_unique<Unit>(number, path, name, form, OsFile(), OsError{}, named));
    return attempt;
  }
  OsFile file;
  OsError read_only;
  attempt.error = OsFile::open(name, disposition, file, read_only);
  if (attempt.error.code == EISDIR) attempt.directory = true;
  if (attempt.error) return attempt;
  FileStatus status = file.status();
  if (status.kind == FileKind::directory) {
    attempt.directory = true;
    attempt.error = {OsOp::open, EISDIR};
    return attempt;
  }
  // One file, one unit: a regular file that another unit is connected to is not opened
  // again, whatever name or link reached it, so that no unit cuts or overwrites what
  // another reads or writes.
  if (status.kind == FileKind::regular) {
    for (int other : unit_table().numbers()) {
      const Unit* u = unit_table().find(other);
      if (u->file_status().kind == FileKind::regular && u->file_status().same_file(status)) {
        attempt.error = {OsOp::open, EBUSY};
        attempt.connected = u;
        return attempt;
      }
    }
  }
  // A file whose kind cannot be told is taken for a regular one: the cut after the first
  // record then keeps what was there before.
  if (status.kind == FileKind::unknown) status.kind = FileKind::regular;

  const bool created =
      named.kind == FileKind::missing && disposition == Disposition::open_or_create;
  unit_table().add(std::make_unique<Unit>(number, path, name, form, std::move(file), read_only,
                                          status, created));
  return attempt;
}

void close_all_units_quietly() noexcept {
  for (int number : unit_table().numbers()) {
    if (Unit* u = unit_table().find(number)) (void)u->close();
    unit_table().remove(number);
  }
}

} // namespace recio
