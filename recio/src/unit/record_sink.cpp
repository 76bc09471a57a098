// How the records of a write statement reach a unit.
#include "unit/record_sink.h"

#include "core/float_fields.h"
#include "unit/report.h"

#include <algorithm>

namespace recio {

// Takes the records that a RecordLayout makes of a write statement to a unit, one at a time
// through the sink or, for rows of reals, laid straight into the unit's output. The format is
// checked before a layout is built from it, and the first failure ends the statement as a Stop. A
// line stays open only after the last record of a sink that does not advance; a console hook is
// told so and replaces both append calls.
OsError UnitSink::put(std::string_view record, bool last) {
  const bool ends_line = !last || advance_;
  if (console_ != nullptr) return console_(unit_, record, ends_line);
  return ends_line ? unit_.append_record(record) : unit_.append_open_record(record);
}

namespace {

// Rows of 4-byte reals laid out in place in the unit's held-back output, the last one
// holding what is left.
OsError lay_rows_in_place(Unit& unit, RecordLayout& layout) {
  const std::size_t per_row = layout.row_fields();
  const std::size_t values = layout.values_left();
  // Rounds up so that a short last row counts: 23 values at 10 per row give (23 + 9) / 10 = 3
  // rows, the last with 23 - 2 * 10 = 3.
  const std::size_t rows = (values + per_row - 1) / per_row;
  const std::size_t last = values - (rows - 1) * per_row;
  return unit.append_records(rows, per_row * g14_7_slot, last * g14_7_slot,
                             [&layout, per_row](char* at, std::size_t n, std::string_view end) {
                               // The limit is asked of the layout at each call, so n full rows
                               // never claim more values than it still holds.
                               layout.lay_rows(at, std::min(n * per_row, layout.values_left()),
                                               end);
                             });
}

// The records of a layout into the sink, one at a time.
std::optional<Stop> write_records(const FixedFormat& format, RecordLayout& layout, UnitSink& sink) {
  for (;;) {
    std::string_view record;
    const LayoutStep step = layout.next(record);
    if (step == LayoutStep::item_error) [[unlikely]]
      return stop_at_item(format, layout.error());
    if (OsError e = sink.put(record, step == LayoutStep::last_record)) [[unlikely]]
      return stop_write_refused(sink.unit(), e);
    if (step == LayoutStep::last_record) return std::nullopt;
  }
}

} // namespace

std::optional<Stop> write_laid_out(const FixedFormat& format, std::span<const OutItem> items,
                                   TieRule tie, UnitSink& sink) {
  if (!format.ok()) [[unlikely]]
    return stop_malformed_format(format);
  RecordLayout layout(format, items, tie);
  return write_records(format, layout, sink);
}

std::optional<Stop> write_statement(const FixedFormat& format, std::span<const float> reals,
                                    TieRule tie, UnitSink& sink) {
  if (!format.ok()) [[unlikely]]
    return stop_malformed_format(format);
  RecordLayout layout(format, reals, tie);
  // The in-place path goes round put(), so it is open only to a sink without a console hook whose
  // last line is ended too.
  if (layout.in_rows() && sink.plain()) {
    if (OsError e = lay_rows_in_place(sink.unit(), layout)) [[unlikely]]
      return stop_write_refused(sink.unit(), e);
    return std::nullopt;
  }
  return write_records(format, layout, sink);
}

} // namespace recio
