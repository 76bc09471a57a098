// Records of binary head files taken from a unit: the header in one piece, then a layer of heads straight into the array.
#pragma once

#include "recio/recio.h"
#include "unit/report.h"
#include "unit/stop.h"
#include "unit/unit.h"

#include <bit>
#include <cstddef>

namespace recio {

/// How `record` reads a file: the size of its reals, its grid and layers (an extent
/// below 1 counts as 0).
template <typename Real> HeadLayout head_layout_of(const HeadRecord<Real>& record) noexcept {
  const auto extent = [](std::int32_t e) {
    return e < 1 ? std::size_t{0} : static_cast<std::size_t>(e);
  };
  return {sizeof(Real), extent(record.rows), extent(record.columns), extent(record.layers)};
}

static_assert(std::endian::native == std::endian::little,
              "head files are stored least significant byte first");

// The header is taken as one run of bytes into HeadHeader, whose members lie where the
// file's fields do.
static_assert(sizeof(HeadHeader<float>) == 44 && offsetof(HeadHeader<float>, label) == 16 &&
              offsetof(HeadHeader<float>, layer) == 40);
static_assert(offsetof(HeadHeader<double>, period_time) == 8 &&
              offsetof(HeadHeader<double>, label) == 24 &&
              offsetof(HeadHeader<double>, layer) == 48);

/// The next record of a binary head file on `unit` into `record`, as read_head_record
/// reads it. True when the record was read; otherwise false, after `stopped` was handed
/// why the read stopped, with the words of the last line of a failure report:
/// end_of_file at the record's first byte (nothing changed), record_cut for a file that
/// ends inside the record, read_refused, or header_mismatch for a header that does not
/// fit the array (after the header, before any head).
// Inlined into the statements: a read of the model's grid takes a few hundred records in
// a run, and the one call of the statement is all it should cost.
template <typename Real, typename Stopped>
[[gnu::always_inline]] inline bool take_head_record(Unit& u, HeadRecord<Real>& record,
                                                    Stopped&& stopped) {
  const HeadLayout layout = head_layout_of(record);
  const std::uint64_t start = u.position();
  OsError error;
  std::size_t taken = 0;
  ReadResult r =
      u.take_bytes(reinterpret_cast<char*>(&record.header), layout.header_bytes(), taken, error);
  if (r != ReadResult::ok) [[unlikely]] {
    if (r == ReadResult::error)
      stopped(stop_read_refused(u, error));
    else if (taken == 0) // only an end before the first byte of a record ends the records
      stopped(stop_at_end(u));
    else
      stopped(stop_inside_head_record(u, layout, start));
    return false;
  }

  const HeadHeader<Real>& h = record.header;
  const bool layer_fits = h.layer >= 1 && static_cast<std::size_t>(h.layer) <= layout.layers;
  if (!layer_fits ||
      (record.counts_checked && (h.column_count != record.columns || h.row_count != record.rows)))
      [[unlikely]] {
    const HeadFields fields{h.step,         h.period,    {h.label, sizeof h.label},
                            h.column_count, h.row_count, h.layer};
    stopped(stop_head_mismatch(u, layout, start, fields));
    return false;
  }

  const std::size_t block = layout.rows * layout.columns;
  const auto layer = static_cast<std::size_t>(h.layer);
  // Only the last block is followed by the program's scratch room.
  const std::size_t room = layer == layout.layers ? record.room : 0;
  r = u.take_bytes(reinterpret_cast<char*>(record.heads + (layer - 1) * block),
                   block * sizeof(Real), taken, error, room);
  if (r != ReadResult::ok) [[unlikely]] {
    if (r == ReadResult::error)
      stopped(stop_read_refused(u, error));
    else
      stopped(stop_inside_head_record(u, layout, start));
    return false;
  }
  return true;
}

} // namespace recio
