// How the records of a write statement reach a unit.
#include "unit/record_sink.h"

#include "unit/report.h"

namespace recio {

OsError UnitSink::put(std::string_view record, bool last) {
  const bool ends_line = !last || advance_;
  if (console_ != nullptr) return console_(unit_, record, ends_line);
  return ends_line ? unit_.append_record(record) : unit_.append_open_record(record);
}

Stop write_records(RecordLayout& layout, UnitSink& sink) {
  for (;;) {
    std::string_view record;
    const LayoutStep step = layout.next(record);
    if (step == LayoutStep::item_mismatch) return {StopReason::item_mismatch, {}, {}, {}};
    if (OsError e = sink.put(record, step == LayoutStep::last_record)) [[unlikely]]
      return stop_write_refused(sink.unit(), e);
    if (step == LayoutStep::last_record) return {};
  }
}

} // namespace recio
