// Unformatted reads of binary units: consecutive little-endian items, bits unchanged.
#include "failure.h"
#include "messages.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace recio {
namespace {

static_assert(std::endian::native == std::endian::little,
              "stream items are stored least significant byte first");

// Fills one item of `size` bytes at `dest`; at end of file the bytes that were left go
// into its leading bytes and the rest keep their content.
ReadResult fill_item(Unit& u, char* dest, std::size_t size, int& error) {
  std::size_t taken = 0;
  return take_bytes(u, dest, size, taken, error);
}

// `count` real32 items with strided destinations, decoded straight from the buffer.
ReadResult fill_reals(Unit& u, float* dest, std::size_t count, std::ptrdiff_t stride, int& error) {
  constexpr std::size_t chunk_items = 16 * 1024;
  std::size_t done = 0;
  while (done < count) {
    std::size_t want = std::min(count - done, chunk_items);
    std::string_view bytes;
    ReadResult r = peek_bytes(u, want * 4, bytes, error);
    if (r == ReadResult::error) {
      // A refused read: the bytes read before it still go to their items, as they do
      // when the items come one by one, and the statement stops there.
      bytes = std::string_view(u.in.data() + u.in_begin, u.in_end - u.in_begin);
    }
    std::size_t whole = std::min(want, bytes.size() / 4);
    const char* src = bytes.data();
    float* out = dest + static_cast<std::ptrdiff_t>(done) * stride;
    if (stride == 1) {
      std::memcpy(out, src, whole * 4);
    } else {
      for (std::size_t k = 0; k < whole; ++k) {
        std::memcpy(out, src + 4 * k, 4);
        out += stride;
      }
    }
    consume_bytes(u, whole * 4);
    done += whole;
    if (whole < want) {
      // The file ends inside this group: a partial item takes the bytes left.
      std::size_t rest = bytes.size() - whole * 4;
      if (rest > 0) {
        std::memcpy(dest + static_cast<std::ptrdiff_t>(done) * stride, src + whole * 4, rest);
        consume_bytes(u, rest);
      }
      return r == ReadResult::error ? r : ReadResult::end;
    }
  }
  return ReadResult::ok;
}

} // namespace

void read_stream(int unit, std::span<const StreamItem> items, StatusTarget status) {
  Unit& u = unit_or_fail(unit, msg::read_error);
  int error = 0;
  for (const StreamItem& item : items) {
    ReadResult r = ReadResult::ok;
    switch (item.kind) {
    case StreamItem::Kind::int32:
    case StreamItem::Kind::real32:
      r = fill_item(u, static_cast<char*>(item.dest), 4, error);
      break;
    case StreamItem::Kind::text:
      r = fill_item(u, static_cast<char*>(item.dest), item.length, error);
      break;
    case StreamItem::Kind::real32s:
      r = fill_reals(u, static_cast<float*>(item.dest), item.length, item.stride, error);
      break;
    }
    if (r == ReadResult::end) return finish(-1, status, unit);
    if (r == ReadResult::error) return finish(msg::read_error, status, unit);
  }
  finish(0, status, unit);
}

} // namespace recio
