// Records of binary head files read by the batch set: the reader's conditions to a status target or the failure path.
#include "batch/failure.h"
#include "batch/head_records.h"

#include <string>

namespace recio {
namespace {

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
  const auto stopped = [&](const Stop& stop) {
    if (stop.reason == StopReason::header_mismatch)
      return finish(stop, status, unit, mismatch_text(record, head_layout_of(record)));
    finish(stop, status, unit);
  };
  if (take_head_record(u, record, stopped)) [[likely]]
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
