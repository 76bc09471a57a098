// Free-format writing: 80-character records of text pieces, and the 24-character real field.
#include "core/field_layout.h"
#include "recio/recio.h"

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
  std::array<char, piece_length + 1> record;
  record[0] = ' ';
  std::size_t start = 0;
  do {
    const std::size_t n = std::min(text.size() - start, piece_length);
    std::copy_n(text.begin() + static_cast<std::ptrdiff_t>(start), n, record.begin() + 1);
    const OutItem item[] = {OutItem::of_text(std::string_view(record.data(), n + 1))};
    write_fixed(unit, record_format(), item, status);
    if (status != nullptr && *status != 0) return;
    start += n;
  } while (start < text.size());
}

void write_free(int unit, double value, StatusTarget status) {
  std::array<char, real24_width> field;
  layout_real24(field.data(), value);
  const OutItem item[] = {OutItem::of_text(std::string_view(field.data(), field.size()))};
  write_fixed(unit, record_format(), item, status);
}

} // namespace recio
