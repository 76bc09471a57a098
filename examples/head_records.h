// The bytes of one record of a binary head file: its header and its heads, least significant byte first.
//
// A record is the header — time step and stress period (4-byte integers), time in the
// period and total time (reals), a 16-character label, column count, row count and layer
// (4-byte integers) — followed by the heads of the grid row by row, each row column by
// column. Reals are 4 bytes (a 44-byte header) or 8 bytes (a 52-byte header), the same
// for the times and the heads; there are no record markers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <type_traits>

namespace head_records {

/// The header fields as written. The counts say what the header claims; the heads that
/// follow are as many as the grid given to `write` has, whatever the counts say.
struct Header {
  std::int32_t step = 1;
  std::int32_t period = 1;
  double period_time = 1.0;
  double total_time = 1.0;
  std::string_view label = "            HEAD"; ///< cut or blank-padded to 16 characters
  std::int32_t columns = 209;
  std::int32_t rows = 104;
  std::int32_t layer = 1;
};

/// Bytes of a header with reals of `real_bytes` (4 or 8).
constexpr std::size_t header_size(std::size_t real_bytes) { return 36 + 2 * real_bytes; }

/// Bytes of a record of `rows` x `columns` heads.
constexpr std::size_t record_size(std::size_t real_bytes, std::size_t rows, std::size_t columns) {
  return header_size(real_bytes) + real_bytes * rows * columns;
}

/// The bytes of `v` (4 or 8 of them), least significant first, at `at`; returns the
/// place after them.
template <typename T> char* put(char* at, T v) {
  static_assert(sizeof(T) == 4 || sizeof(T) == 8);
  using Bits = std::conditional_t<sizeof(T) == 8, std::uint64_t, std::uint32_t>;
  Bits bits = 0;
  std::memcpy(&bits, &v, sizeof(T));
  for (std::size_t i = 0; i < sizeof(T); ++i) at[i] = static_cast<char>(bits >> (8 * i));
  return at + sizeof(T);
}

/// A real as the record holds it: 4 or 8 bytes. A value of the record's own precision
/// keeps its bits.
template <typename Real> char* put_real(char* at, std::size_t real_bytes, Real v) {
  if (real_bytes == 8) return put(at, static_cast<double>(v));
  return put(at, static_cast<float>(v));
}

/// Writes the record of header `h` and `rows` x `columns` heads into the
/// record_size(real_bytes, rows, columns) bytes at `at`. `head(row, column)`, both
/// counted from 1, gives each head (a float or a double).
template <typename HeadAt> void write(char* at, const Header& h, std::size_t real_bytes,
                                      std::size_t rows, std::size_t columns, HeadAt&& head) {
  at = put(at, h.step);
  at = put(at, h.period);
  at = put_real(at, real_bytes, h.period_time);
  at = put_real(at, real_bytes, h.total_time);
  for (std::size_t i = 0; i < 16; ++i) *at++ = i < h.label.size() ? h.label[i] : ' ';
  at = put(at, h.columns);
  at = put(at, h.rows);
  at = put(at, h.layer);
  for (std::size_t r = 1; r <= rows; ++r)
    for (std::size_t c = 1; c <= columns; ++c) at = put_real(at, real_bytes, head(r, c));
}

/// The record as a string of bytes.
template <typename HeadAt> std::string bytes(const Header& h, std::size_t real_bytes,
                                             std::size_t rows, std::size_t columns, HeadAt&& head) {
  std::string r(record_size(real_bytes, rows, columns), '\0');
  write(r.data(), h, real_bytes, rows, columns, head);
  return r;
}

} // namespace head_records
