// Free-format writing: 80-character records of text pieces, and the 24-character real field.
#include "free_write.h"

#include <recio/recio.h>

#include <array>
#include <string>

namespace {

// A free-format record holds at most 80 characters: a blank and 79 of the text.
constexpr std::size_t piece_length = 79;

const recio::FixedFormat& record_format() {
  static const recio::FixedFormat format = recio::FixedFormat::parse("(A)");
  return format;
}

} // namespace

void write_free(int unit, std::span<const char> text) {
  std::array<char, piece_length + 1> record;
  record[0] = ' ';
  std::size_t start = 0;
  do {
    std::size_t n = text.size() - start < piece_length ? text.size() - start : piece_length;
    std::copy(text.begin() + static_cast<std::ptrdiff_t>(start),
              text.begin() + static_cast<std::ptrdiff_t>(start + n), record.begin() + 1);
    const recio::OutItem item[] = {recio::OutItem::of_text(std::string_view(record.data(), n + 1))};
    recio::write_fixed(unit, record_format(), item);
    start += n;
  } while (start < text.size());
}

void write_free(int unit, double value) {
  std::array<char, recio::real24_width> field;
  recio::layout_real24(field.data(), value);
  const recio::OutItem item[] = {recio::OutItem::of_text(std::string_view(field.data(), field.size()))};
  recio::write_fixed(unit, record_format(), item);
}
