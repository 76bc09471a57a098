// Fixed-column write statements of the batch convention set.
#include "batch/failure.h"
#include "unit/record_sink.h"
#include "unit/report.h"

namespace recio {

void write_fixed(int unit, const FixedFormat& format, std::span<const OutItem> items,
                 StatusTarget status) {
  Unit& u = unit_or_fail(unit, msg::write_error);
  if (u.read_only()) return finish(stop_read_only(u), status, unit);
  // "(A)" with one text item is the record itself: the common case of copying lines.
  const auto& list = format.descriptors();
  if (items.size() == 1 && list.size() == 1 && items[0].kind == OutItem::Kind::text &&
      list[0].kind == FixedFormat::Kind::text && list[0].width == 0) {
    if (OsError e = u.append_record(items[0].text)) [[unlikely]]
      return finish(stop_write_refused(u, e), status, unit);
    return finish_ok(status);
  }
  RecordLayout layout(format, items, TieRule::to_even);
  UnitSink sink(u);
  if (Stop stop = write_records(layout, sink)) [[unlikely]]
    return finish(stop, status, unit);
  finish_ok(status);
}

} // namespace recio
