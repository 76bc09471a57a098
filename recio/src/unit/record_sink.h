// How the records of a write statement reach a unit: one sink for both convention sets.
#pragma once

#include "core/fixed_format.h"
#include "unit/stop.h"
#include "unit/unit.h"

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

private:
  Unit& unit_;
  bool advance_;
  ConsoleRecord console_;
};

/// The records of `layout` into `sink` until the statement ends. Stops at an item that
/// does not suit its descriptor and at the first refused record (the records before it
/// stay with the unit).
Stop write_records(RecordLayout& layout, UnitSink& sink);

} // namespace recio
