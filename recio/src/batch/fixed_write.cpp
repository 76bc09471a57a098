// Fixed-column write statements of the batch convention set.
#include "batch/failure.h"
#include "unit/record_sink.h"
#include "unit/report.h"

namespace recio {

// Writes items to a connected, writable unit through write_statement. A refusal or stop ends in
// finish; an unconnected unit takes the failure path even with a status target.
void write_fixed(int unit, const FixedFormat& format, std::span<const OutItem> items,
                 StatusTarget status) {
  Unit& u = unit_or_fail(unit, msg::write_error);
  if (u.read_only()) return finish(stop_read_only(u), status, unit);
  UnitSink sink(u);
  if (const auto stop = write_statement(format, items, TieRule::to_even, sink)) [[unlikely]]
    return finish(*stop, status, unit);
  finish_ok(status);
}

} // namespace recio
