// Free-format writing: 80-character records of text pieces, and the 24-character real field.
#include "batch/failure.h"
#include "core/field_layout.h"
#include "unit/report.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace recio {
namespace {

// A free-format record holds at most 80 characters: a blank and 79 of the text.
constexpr std::size_t piece_length = 79;

const FixedFormat& record_format() {
  static const FixedFormat format = FixedFormat::parse("(A)");
  return format;
}

} // namespace

namespace {

// Copies a piece of a record, at most a few dozen bytes, without a call: 16 bytes at a
// time, the last 16 overlapping the ones before.
inline void copy_piece(char* to, const char* from, std::size_t n) {
  if (n < 16) {
    for (std::size_t k = 0; k < n; ++k) to[k] = from[k];
    return;
  }
  for (std::size_t k = 0; k + 16 < n; k += 16) std::memcpy(to + k, from + k, 16);
  std::memcpy(to + n - 16, from + n - 16, 16);
}

} // namespace

void write_free(int unit, std::span<const char> text, StatusTarget status) {
  Unit& u = unit_or_fail(unit, msg::write_error);
  if (u.read_only()) return finish(stop_read_only(u), status, unit);
  // Each piece is a record "(A)" of its own: a blank, then the piece. An empty text is
  // one record of the blank alone.
  const std::size_t pieces = text.empty() ? 1 : (text.size() + piece_length - 1) / piece_length;
  const std::size_t last = text.size() - (pieces - 1) * piece_length;
  const char* from = text.data();
  std::size_t left = text.size();
  const OsError e =
      u.append_records(pieces, 1 + piece_length, 1 + last,
                       [&from, &left](char* at, std::size_t n, std::string_view line_end) {
                         // Through locals: the bytes written might, as far as the compiler can tell, be
                         // the pointers, which would make it reload them after every store.
                         const char* piece = from;
                         std::size_t rest = left;
                         const char* const end = line_end.data();
                         const std::size_t end_size = line_end.size();
                         for (std::size_t k = 0; k < n; ++k) {
                           const std::size_t length = std::min(rest, piece_length);
                           *at++ = ' ';
                           copy_piece(at, piece, length);
                           at += length;
                           piece += length;
                           rest -= length;
                           for (std::size_t b = 0; b < end_size; ++b) *at++ = end[b];
                         }
                         from = piece;
                         left = rest;
                       });
  if (e) [[unlikely]]
    return finish(stop_write_refused(u, e), status, unit);
  finish_ok(status);
}

void write_free(int unit, double value, StatusTarget status) {
  std::array<char, real24_width> field;
  layout_real24(field.data(), value);
  const OutItem item[] = {OutItem::of_text(std::string_view(field.data(), field.size()))};
  write_fixed(unit, record_format(), item, status);
}

} // namespace recio
