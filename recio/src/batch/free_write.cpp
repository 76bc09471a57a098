// Free-format writing: 80-character records of text pieces, and the 24-character real field.
#include "batch/failure.h"
#include "core/field_layout.h"
#include "unit/report.h"

#include <algorithm>
#include <array>

namespace recio {
namespace {

// A free-format record holds at most 80 characters: a blank and 79 of the text.
constexpr std::size_t piece_length = 79;

const FixedFormat& record_format() {
  static const FixedFormat format = FixedFormat::parse("(A)");
  return format;
}

} // namespace

void write_free(int unit, std::span<const char> text, StatusTarget status) {
  Unit& u = unit_or_fail(unit, msg::write_error);
  if (u.read_only()) return finish(stop_read_only(u), status, unit);
  // Each piece is a record "(A)" of its own: a blank, then the piece.
  const OsError e = u.append_pieces(' ', std::string_view(text.data(), text.size()), piece_length);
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
