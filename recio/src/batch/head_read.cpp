// Records of binary head files: the header in one piece, then a layer of heads straight into the program's array.
#include "batch/failure.h"
#include "unit/report.h"

#include <bit>
#include <cstddef>
#include <string>

namespace recio {
namespace {

static_assert(std::endian::native == std::endian::little,
              "head files are stored least significant byte first");

// The header is taken as one run of bytes into HeadHeader, whose members lie where the
// file's fields do.
static_assert(sizeof(HeadHeader<float>) == 44 && offsetof(HeadHeader<float>, label) == 16 &&
              offsetof(HeadHeader<float>, layer) == 40);
static_assert(offsetof(HeadHeader<double>, period_time) == 8 &&
              offsetof(HeadHeader<double>, label) == 24 &&
              offsetof(HeadHeader<double>, layer) == 48);

std::size_t extent(std::int32_t e) noexcept { return e < 1 ? 0 : static_cast<std::size_t>(e); }

// The text of message 408 for a header that does not fit the array: the layer's
// subscript check, or the two grids.
template <typename Real>
std::string mismatch_text(const HeadRecord<Real>& record, const HeadLayout& layout) {
  const HeadHeader<Real>& h = record.header;
  if (h.layer < 1 || static_cast<std::size_t>(h.layer) > layout.layers)
    return subscript_text(record.array, 3, h.layer, 1, static_cast<std::int64_t>(layout.layers));
  return "the grid of the head record, " + std::to_string(h.row_count) + " x " +
         std::to_string(h.column_count) + ", is not that of the array " +
         std::string(record.array) + ", " + std::to_string(layout.rows) + " x " +
         std::to_string(layout.columns) + "\n";
}

template <typename Real> void read_record(int unit, HeadRecord<Real>& record, StatusTarget status) {
  Unit& u = unit_or_fail(unit, msg::read_error);
  const HeadLayout layout{sizeof(Real), extent(record.rows), extent(record.columns),
                          extent(record.layers)};
  const std::uint64_t start = u.position();
  OsError error;
  std::size_t taken = 0;
  ReadResult r =
      u.take_bytes(reinterpret_cast<char*>(&record.header), layout.header_bytes(), taken, error);
  if (r != ReadResult::ok) [[unlikely]] {
    if (r == ReadResult::error) return finish(stop_read_refused(u, error), status, unit);
    // Only an end before the first byte of a record is the end of the records.
    if (taken == 0) return finish(stop_at_end(u), status, unit);
    return finish(stop_inside_head_record(u, layout, start), status, unit);
  }

  const HeadHeader<Real>& h = record.header;
  const bool layer_fits = h.layer >= 1 && static_cast<std::size_t>(h.layer) <= layout.layers;
  if (!layer_fits ||
      (record.counts_checked && (h.column_count != record.columns || h.row_count != record.rows)))
      [[unlikely]] {
    const HeadFields fields{h.step,         h.period,    {h.label, sizeof h.label},
                            h.column_count, h.row_count, h.layer};
    return finish(stop_head_mismatch(u, layout, start, fields), status, unit,
                  mismatch_text(record, layout));
  }

  const std::size_t block = layout.rows * layout.columns;
  const auto layer = static_cast<std::size_t>(h.layer);
  // Only the last block is followed by the program's scratch room.
  const std::size_t room = layer == layout.layers ? record.room : 0;
  r = u.take_bytes(reinterpret_cast<char*>(record.heads + (layer - 1) * block),
                   block * sizeof(Real), taken, error, room);
  if (r != ReadResult::ok) [[unlikely]] {
    if (r == ReadResult::error) return finish(stop_read_refused(u, error), status, unit);
    return finish(stop_inside_head_record(u, layout, start), status, unit);
  }
  finish_ok(status);
}

} // namespace

void read_head_record(int unit, HeadRecord<float>& record, StatusTarget status) {
  read_record(unit, record, status);
}

void read_head_record(int unit, HeadRecord<double>& record, StatusTarget status) {
  read_record(unit, record, status);
}

} // namespace recio
