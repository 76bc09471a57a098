// Units: the table, record cutting on input, held-back output and the truncate rule.
#include "unit_table.h"

#include <algorithm>
#include <cstring>

namespace recio {
namespace {

// A record longer than this 262144-byte buffer is pieced together in `spill`; peek_bytes can lend
// no more than this at once.
constexpr std::size_t input_buffer_size = 256 * 1024;
constexpr std::size_t output_flush_size = 256 * 1024;

// Switching a unit from writing to reading: everything held back goes out first.
int end_writing(Unit& u) {
  // A pending cut counts as held-back work even with `out` empty. With neither left, the sticky
  // write error is still passed on.
  if (u.out.empty() && !u.cut_pending) return u.write_errno;
  return flush_unit(u);
}

// Switching from reading to writing: the read-ahead is dropped and the file
// repositioned to the logical position.
int end_reading(Unit& u) {
  // With nothing buffered, the file offset already equals `position`. Otherwise the file has been
  // read ahead: after reading 100 bytes and taking a 10-byte line, it stands at 100 and must go
  // back to 10.
  if (u.in_begin == u.in_end && u.spill.empty()) return 0;
  u.in_begin = u.in_end = 0;
  u.spill.clear();
  // A console's `position` counts bytes read and written alike, so it is no offset to seek to.
  if (u.console) return 0;
  return u.file.seek_start(u.position);
}

// Reads more bytes after in_end, compacting the buffer first. Returns the count read.
ReadResult refill(Unit& u, std::size_t& got, int& error) {
  got = 0;
  if (u.in.size() < input_buffer_size) u.in.resize(input_buffer_size);
  // Moving the unread bytes to the front invalidates views lent earlier. With in_begin 200 and
  // in_end 256, 56 bytes move to offset 0.
  if (u.in_begin > 0) {
    std::size_t keep = u.in_end - u.in_begin;
    if (keep > 0) std::memmove(u.in.data(), u.in.data() + u.in_begin, keep);
    u.in_begin = 0;
    u.in_end = keep;
  }
  // Callers must leave room after in_end, because a zero-length read returns 0 and would pass for
  // end of file.
  OsResult r = u.file.read(u.in.data() + u.in_end, u.in.size() - u.in_end);
  if (r.error != 0) {
    error = r.error;
    return ReadResult::error;
  }
  got = r.count;
  u.in_end += r.count;
  return r.count == 0 ? ReadResult::end : ReadResult::ok;
}

} // namespace

Unit* UnitTable::find(int number) noexcept {
  for (auto& u : units_)
    if (u->number == number) return u.get();
  return nullptr;
}

Unit& UnitTable::add(std::unique_ptr<Unit> unit) {
  // Units are held by pointer, so references to them survive growth of the vector and removal of
  // other units.
  units_.push_back(std::move(unit));
  return *units_.back();
}

void UnitTable::remove(int number) noexcept {
  auto it = std::find_if(units_.begin(), units_.end(),
                         [&](const auto& u) { return u->number == number; });
  if (it == units_.end()) return;
  // Releasing the descriptor first keeps the standard stream open when the Unit is destroyed.
  if ((*it)->console) (*it)->file.release();
  units_.erase(it);
}

std::vector<int> UnitTable::numbers() const {
  // The result is a copy, so close_all_units can remove units while it walks the numbers.
  std::vector<int> n;
  n.reserve(units_.size());
  for (const auto& u : units_) n.push_back(u->number);
  std::sort(n.begin(), n.end());
  return n;
}

UnitTable& unit_table() noexcept {
  static UnitTable table;
  return table;
}

Unit& connect_console(int number, int fd, std::string_view line_end, std::string path) {
  auto u = std::make_unique<Unit>();
  u->number = number;
  u->path = std::move(path);
  u->console = true;
  // Only a view is stored, so the caller's characters must outlive the unit; run_program passes a
  // literal.
  u->line_end = line_end;
  u->truncate_pending = false;
  u->file = OsFile(fd);
  return unit_table().add(std::move(u));
}

OpenAttempt open_file_unit(int number, const std::string& path, Disposition disposition,
                           FileForm form) {
  OpenAttempt attempt;
  OsFile file;
  bool read_only = false;
  attempt.error = OsFile::open(path, disposition, file, read_only);
  if (attempt.error == EISDIR) attempt.directory = true;
  if (attempt.error != 0) return attempt;
  // A directory can be opened for reading without an error, so a successful open is checked too
  // and given the same EISDIR result.
  if (file.is_directory()) {
    attempt.directory = true;
    attempt.error = EISDIR;
    return attempt;
  }
  auto u = std::make_unique<Unit>();
  u->number = number;
  u->path = path;
  u->form = form;
  u->read_only = read_only;
  u->file = std::move(file);
  // The unit enters the table only after every check has passed, so a refused open leaves the
  // table unchanged.
  unit_table().add(std::move(u));
  return attempt;
}

ReadResult next_record(Unit& u, std::string_view& rec, int& error) {
  // Held-back output must reach the file before the read moves its offset. On a console a refused
  // write does not stop input.
  if (int e = end_writing(u); e != 0 && !u.console) {
    error = e;
    return ReadResult::error;
  }
  // peek_bytes may set eof while bytes are still buffered; those are served first.
  if (u.eof && u.in_begin == u.in_end) return ReadResult::end;
  u.spill.clear();
  bool spilled = false;
  for (;;) {
    const char* begin = u.in.data() + u.in_begin;
    std::size_t avail = u.in_end - u.in_begin;
    if (avail > 0) {
      const void* lf = std::memchr(begin, '\n', avail);
      if (lf != nullptr) {
        std::size_t len = static_cast<std::size_t>(static_cast<const char*>(lf) - begin);
        if (spilled) {
          u.spill.append(begin, len);
          rec = u.spill;
        } else {
          rec = std::string_view(begin, len);
        }
        // The LF is consumed but not returned: for "AB\r\nCD", len is 3, `rec` is "AB\r" and both
        // offsets advance by 4.
        u.in_begin += len + 1;
        u.position += len + 1;
        return ReadResult::ok;
      }
      // No line end buffered: keep the piece when the buffer is full of this record.
      if (u.in_begin == 0 && u.in_end == u.in.size()) {
        u.spill.append(begin, avail);
        spilled = true;
        // Spilled bytes are counted here, so the final piece adds only its own length. A
        // 300000-byte record starting a full buffer adds 262144 now, then 37856 plus 1 for the LF.
        u.position += avail;
        u.in_begin = u.in_end = 0;
      }
    }
    std::size_t got = 0;
    ReadResult r = refill(u, got, error);
    if (r == ReadResult::error) return r;
    if (r == ReadResult::end) {
      std::size_t rest = u.in_end - u.in_begin;
      // An empty rest after a spill is still a record, one that ended exactly with the buffer.
      if (rest == 0 && !spilled) {
        u.eof = true;
        return ReadResult::end;
      }
      // A last line without LF is a record.
      u.spill.append(u.in.data() + u.in_begin, rest);
      u.position += rest;
      u.in_begin = u.in_end = 0;
      rec = u.spill;
      return ReadResult::ok;
    }
  }
}

ReadResult peek_bytes(Unit& u, std::size_t want, std::string_view& bytes, int& error) {
  if (int e = end_writing(u); e != 0 && !u.console) {
    error = e;
    return ReadResult::error;
  }
  // The cap ensures that refill has room on each pass of the loop, which repeats because one read
  // may return less than asked.
  want = std::min(want, input_buffer_size);
  while (u.in_end - u.in_begin < want && !u.eof) {
    std::size_t got = 0;
    ReadResult r = refill(u, got, error);
    if (r == ReadResult::error) return r;
    if (r == ReadResult::end) u.eof = true;
  }
  bytes = std::string_view(u.in.data() + u.in_begin, u.in_end - u.in_begin);
  return bytes.size() >= want ? ReadResult::ok : ReadResult::end;
}

void consume_bytes(Unit& u, std::size_t count) noexcept {
  // There is no bounds check: `count` must not exceed the bytes currently buffered.
  u.in_begin += count;
  u.position += count;
}

ReadResult take_bytes(Unit& u, char* dest, std::size_t count, std::size_t& taken, int& error) {
  taken = 0;
  while (taken < count) {
    std::size_t avail = u.in_end - u.in_begin;
    if (avail == 0) {
      if (u.eof) return ReadResult::end;
      std::size_t need = count - taken;
      // The buffer is empty here, so reading past it keeps the byte order. Of 300000 bytes wanted
      // with 1000 buffered, those are copied first and the other 299000 are read directly.
      if (need >= input_buffer_size && dest != nullptr) {
        // A long item goes straight into its destination.
        if (int e = end_writing(u); e != 0) {
          error = e;
          return ReadResult::error;
        }
        OsResult r = u.file.read(dest + taken, need);
        if (r.error != 0) {
          error = r.error;
          return ReadResult::error;
        }
        if (r.count == 0) {
          u.eof = true;
          return ReadResult::end;
        }
        taken += r.count;
        u.position += r.count;
        continue;
      }
      std::string_view view;
      // Asking for one byte accepts whatever a single read delivers, so a short item does not wait
      // for a full buffer.
      ReadResult r = peek_bytes(u, 1, view, error);
      if (r == ReadResult::error) return r;
      if (view.empty()) return ReadResult::end;
      avail = view.size();
    }
    std::size_t n = std::min(avail, count - taken);
    if (dest != nullptr) std::memcpy(dest + taken, u.in.data() + u.in_begin, n);
    consume_bytes(u, n);
    taken += n;
  }
  return ReadResult::ok;
}

// Makes the unit ready to take output; returns its sticky write error, or 0.
static int begin_output(Unit& u) {
  // The read-ahead is dropped even when an error is already recorded, but the earlier error is
  // kept.
  if (int e = end_reading(u); e != 0 && u.write_errno == 0) {
    u.write_errno = e;
    u.write_op = OsOp::lseek;
  }
  return u.write_errno;
}

int append_bytes(Unit& u, std::string_view bytes) {
  if (int e = begin_output(u); e != 0) return e;
  u.out.append(bytes);
  u.position += bytes.size();
  if (u.out.size() >= output_flush_size) return flush_unit(u);
  return 0;
}

int append_record(Unit& u, std::string_view bytes) {
  if (u.truncate_pending && !u.console) {
    // The file ends after this record; later records extend it. Cutting once the
    // held-back output is written leaves the same content.
    u.truncate_pending = false;
    // After a rewind of a 100-byte file, writing "abc" with CR LF puts `position` at 5, and the
    // flush cuts there. If "de" follows before the flush, the cut falls at 9.
    u.cut_pending = true;
  }
  if (int e = begin_output(u); e != 0) return e;
  u.out.append(bytes);
  u.out.append(u.line_end);
  // `position` must include this record before any flush, since the flush cuts at that offset.
  u.position += bytes.size() + u.line_end.size();
  if (u.out.size() >= output_flush_size) return flush_unit(u);
  return 0;
}

int flush_unit(Unit& u) {
  // After one refusal nothing more is written; later output is discarded and the same errno
  // returned.
  if (u.write_errno != 0) {
    u.out.clear();
    return u.write_errno;
  }
  if (!u.out.empty()) {
    OsResult r = u.file.write_all(u.out.data(), u.out.size());
    u.out.clear();
    if (r.error != 0) {
      u.write_errno = r.error;
      u.write_op = OsOp::write;
      return r.error;
    }
  }
  if (u.cut_pending) {
    u.cut_pending = false;
    // All output has been written by now, so `position` is the end of the last record.
    if (int e = u.file.truncate_at(u.position); e != 0) {
      u.write_errno = e;
      u.write_op = OsOp::ftruncate;
      return e;
    }
  }
  return 0;
}

int rewind_file_unit(Unit& u, OsOp& op) {
  // The flush must precede the reset of `position`, or a pending cut would empty the file.
  if (int e = flush_unit(u); e != 0) {
    op = u.write_op;
    return e;
  }
  if (int e = u.file.seek_start(0); e != 0) {
    op = OsOp::lseek;
    return e;
  }
  u.in_begin = u.in_end = 0;
  u.spill.clear();
  u.eof = false;
  u.position = 0;
  u.truncate_pending = true;
  return 0;
}

int close_file_unit(Unit& u, OsOp& op) {
  int first = flush_unit(u);
  op = u.write_op;
  if (u.console) {
    u.file.release();
    return first;
  }
  // The file is closed even after a failed flush, and a close error is reported only if the flush
  // succeeded.
  int closed = u.file.close();
  if (first == 0 && closed != 0) {
    first = closed;
    op = OsOp::close;
  }
  return first;
}

} // namespace recio
