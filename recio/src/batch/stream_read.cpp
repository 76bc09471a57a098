// Unformatted reads of binary units: consecutive little-endian items, bits unchanged.
#include "batch/failure.h"
#include "unit/report.h"

#include <algorithm>
#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace recio {
namespace {

static_assert(std::endian::native == std::endian::little,
              "stream items are stored least significant byte first");

// Fills one item of `size` bytes at `dest`; at end of file the bytes that were left go
// into its leading bytes and the rest keep their content.
ReadResult fill_item(Unit& u, char* dest, std::size_t size, OsError& error) {
  std::size_t taken = 0;
  return u.take_bytes(dest, size, taken, error);
}

// `count` real items of `size` bytes (4 or 8) with strided destinations, decoded
// straight from the buffer; consecutive ones are taken as one run of bytes (`room` bytes
// of scratch after them).
template <std::size_t size> ReadResult fill_reals(Unit& u, char* dest, std::size_t count,
                                                  std::ptrdiff_t stride, std::size_t room,
                                                  OsError& error) {
  if (stride == 1) {
    std::size_t taken = 0;
    return u.take_bytes(dest, count * size, taken, error, room);
  }
  const std::ptrdiff_t step = stride * static_cast<std::ptrdiff_t>(size);
  constexpr std::size_t chunk_items = 64 * 1024 / size;
  std::size_t done = 0;
  while (done < count) {
    std::size_t want = std::min(count - done, chunk_items);
    std::string_view bytes;
    ReadResult r = u.peek_bytes(want * size, bytes, error);
    if (r == ReadResult::error) {
      // A refused read: the bytes read before it still go to their items, as they do
      // when the items come one by one, and the statement stops there.
      bytes = u.buffered();
    }
    std::size_t whole = std::min(want, bytes.size() / size);
    const char* src = bytes.data();
    char* out = dest + static_cast<std::ptrdiff_t>(done) * step;
    for (std::size_t k = 0; k < whole; ++k) {
      std::memcpy(out, src + size * k, size);
      out += step;
    }
    u.consume_bytes(whole * size);
    done += whole;
    if (whole < want) {
      // The file ends inside this group: a partial item takes the bytes left.
      std::size_t rest = bytes.size() - whole * size;
      if (rest > 0) {
        std::memcpy(dest + static_cast<std::ptrdiff_t>(done) * step, src + whole * size, rest);
        u.consume_bytes(rest);
      }
      return r == ReadResult::error ? r : ReadResult::end;
    }
  }
  return ReadResult::ok;
}

// The items from `i` on that form a grid: real32 groups of the same count and stride
// whose first destinations are consecutive floats, with a stride wide enough that no
// two of them meet. Such items fill a block of a column-major array from row-major
// bytes (a layer of heads into an array whose first subscript varies fastest).
std::size_t grid_rows(std::span<const StreamItem> items, std::size_t i) {
  const StreamItem& a = items[i];
  if (a.kind != StreamItem::Kind::real32s || a.stride < 2) return 1;
  std::size_t m = 1;
  while (i + m < items.size() && static_cast<std::ptrdiff_t>(m) < a.stride) {
    const StreamItem& b = items[i + m];
    if (b.kind != StreamItem::Kind::real32s || b.length != a.length || b.stride != a.stride ||
        static_cast<float*>(b.dest) != static_cast<float*>(a.dest) + m)
      break;
    ++m;
  }
  return m;
}

// One value of group `r`, index `c`, into its destination.
inline void put_value(const char* src, float* base, std::size_t r, std::size_t c, std::size_t count,
                      std::ptrdiff_t stride) {
  std::memcpy(base + static_cast<std::ptrdiff_t>(c) * stride + static_cast<std::ptrdiff_t>(r),
              src + 4 * (r * count + c), 4);
}

// Transposes `rows` groups of `count` values (consecutive in `src`) into their
// destinations, four by four: four values of four groups are loaded as rows and stored
// as columns, so that reads and writes both stay within a few cache lines.
void fill_grid(const char* src, float* base, std::size_t rows, std::size_t count,
               std::ptrdiff_t stride) {
  std::size_t r0 = 0;
#if defined(__SSE2__)
  for (; r0 + 4 <= rows; r0 += 4) {
    std::size_t c0 = 0;
    for (; c0 + 4 <= count; c0 += 4) {
      const char* p = src + 4 * (r0 * count + c0);
      __m128 a = _mm_loadu_ps(reinterpret_cast<const float*>(p));
      __m128 b = _mm_loadu_ps(reinterpret_cast<const float*>(p + 4 * count));
      __m128 c = _mm_loadu_ps(reinterpret_cast<const float*>(p + 8 * count));
      __m128 d = _mm_loadu_ps(reinterpret_cast<const float*>(p + 12 * count));
      _MM_TRANSPOSE4_PS(a, b, c, d);
      float* out =
          base + static_cast<std::ptrdiff_t>(c0) * stride + static_cast<std::ptrdiff_t>(r0);
      _mm_storeu_ps(out, a);
      _mm_storeu_ps(out + stride, b);
      _mm_storeu_ps(out + 2 * stride, c);
      _mm_storeu_ps(out + 3 * stride, d);
    }
    for (; c0 < count; ++c0)
      for (std::size_t r = r0; r < r0 + 4; ++r) put_value(src, base, r, c0, count, stride);
  }
#endif
  for (; r0 < rows; ++r0)
    for (std::size_t c = 0; c < count; ++c) put_value(src, base, r0, c, count, stride);
}

// The bytes a refused read left buffered, given to the grid's items in list order as
// separate items would receive them: whole values, then the leading bytes of the next.
void fill_grid_partly(Unit& u, float* base, std::size_t rows, std::size_t count,
                      std::ptrdiff_t stride) {
  std::string_view bytes = u.buffered();
  std::size_t values = std::min(bytes.size() / 4, rows * count);
  for (std::size_t n = 0; n < values; ++n) {
    std::size_t r = n / count, c = n % count;
    std::memcpy(base + static_cast<std::ptrdiff_t>(c) * stride + static_cast<std::ptrdiff_t>(r),
                bytes.data() + 4 * n, 4);
  }
  std::size_t used = values * 4;
  if (values < rows * count && bytes.size() > used) {
    std::size_t r = values / count, c = values % count;
    std::memcpy(base + static_cast<std::ptrdiff_t>(c) * stride + static_cast<std::ptrdiff_t>(r),
                bytes.data() + used, bytes.size() - used);
    used = bytes.size();
  }
  u.consume_bytes(used);
}

} // namespace

void read_stream(int unit, std::span<const StreamItem> items, StatusTarget status) {
  Unit& u = unit_or_fail(unit, msg::read_error);
  OsError error;
  for (std::size_t i = 0; i < items.size(); ++i) {
    const StreamItem& item = items[i];
    ReadResult r = ReadResult::ok;
    if (std::size_t rows = grid_rows(items, i); rows > 1) {
      // A whole grid that is already buffered goes in one transposing copy; near the
      // end of the file the items are filled one by one as usual.
      std::string_view bytes;
      const std::size_t need = rows * item.length * 4;
      r = u.peek_bytes(need, bytes, error);
      if (r == ReadResult::ok && bytes.size() >= need) {
        fill_grid(bytes.data(), static_cast<float*>(item.dest), rows, item.length, item.stride);
        u.consume_bytes(need);
        i += rows - 1;
        continue;
      }
      if (r == ReadResult::error) {
        fill_grid_partly(u, static_cast<float*>(item.dest), rows, item.length, item.stride);
        return finish(stop_read_refused(u, error), status, unit);
      }
    }
    switch (item.kind) {
    case StreamItem::Kind::int32:
    case StreamItem::Kind::real32: r = fill_item(u, static_cast<char*>(item.dest), 4, error); break;
    case StreamItem::Kind::real64: r = fill_item(u, static_cast<char*>(item.dest), 8, error); break;
    case StreamItem::Kind::text:
      r = fill_item(u, static_cast<char*>(item.dest), item.length, error);
      break;
    case StreamItem::Kind::real32s:
      r = fill_reals<4>(u, static_cast<char*>(item.dest), item.length, item.stride, item.room,
                        error);
      break;
    case StreamItem::Kind::real64s:
      r = fill_reals<8>(u, static_cast<char*>(item.dest), item.length, item.stride, item.room,
                        error);
      break;
    }
    if (r == ReadResult::end) return finish(stop_at_end(u), status, unit);
    if (r == ReadResult::error) return finish(stop_read_refused(u, error), status, unit);
  }
  finish_ok(status);
}

} // namespace recio
