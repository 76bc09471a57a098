// How the records of a write statement reach a unit: one sink for both convention sets.
#pragma once

#include "core/record_layout.h"
#include "unit/report.h"
#include "unit/stop.h"
#include "unit/unit.h"

#include <optional>
#include <span>
#include <string_view>

namespace recio {

/// Takes the records of one write statement to a unit, in order. Each record ends its
/// line (CR LF on a file, the console's line end on a standard stream), except the last
/// of a statement that does not advance, whose line stays open (a prompt).
class UnitSink {
public:
  /// A convention set's own way of writing a record on its console unit (carriage
  /// control): the record and whether it ends its line.
  using ConsoleRecord = OsError (*)(Unit& unit, std::string_view record, bool ends_line);

  /// `console`, when given, writes every record of the statement in place of the plain
  /// record rules.
  explicit UnitSink(Unit& unit, bool advance = true, ConsoleRecord console = nullptr) noexcept
      : unit_(unit), advance_(advance), console_(console) {}

  /// One record; `last` when it ends the statement. The unit's refusal, if any.
  OsError put(std::string_view record, bool last);

  Unit& unit() const noexcept { return unit_; }
  /// Whether every record ends its line by the unit's own rule, with no console hook:
  /// records may then be laid straight into the unit's held-back output.
  bool plain() const noexcept { return console_ == nullptr && advance_; }

private:
  Unit& unit_;
  bool advance_;
  ConsoleRecord console_;
};

/// One write statement: the records `format` makes of `items`, into `sink`, until the
/// statement ends; `tie` decides exact halfway values. Nothing when it completes;
/// otherwise why it stopped: before any record at a format that is not one, at an item
/// its descriptor cannot take, at the first refused record (the records before it stay
/// with the unit).
std::optional<Stop> write_laid_out(const FixedFormat& format, std::span<const OutItem> items,
                                   TieRule tie, UnitSink& sink);

/// write_laid_out, with "(A)" of one text item, the common case of copying lines, taken
/// as the record itself.
inline std::optional<Stop> write_statement(const FixedFormat& format,
                                           std::span<const OutItem> items, TieRule tie,
                                           UnitSink& sink) {
  if (format.shape() == FixedFormat::Shape::copy_record && items.size() == 1 &&
      items[0].kind == OutItem::Kind::text) [[likely]] {
    if (OsError e = sink.put(items[0].text, true)) [[unlikely]]
      return stop_write_refused(sink.unit(), e);
    return std::nullopt;
  }
  return write_laid_out(format, items, tie, sink);
}

/// The same statement whose items are the consecutive 4-byte reals of `reals`. Rows of
/// the rows shape go straight into the unit's held-back output when the sink allows.
std::optional<Stop> write_statement(const FixedFormat& format, std::span<const float> reals,
                                    TieRule tie, UnitSink& sink);

} // namespace recio
