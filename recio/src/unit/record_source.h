// The records of a unit for the statements that read text: one source for both convention sets.
#pragma once

#include "core/free_scan.h"
#include "unit/unit.h"

#include <cstdint>

namespace recio {

/// Which carriage returns at the end of a record ended by a line feed belong to the
/// line end. A last line without a line feed keeps every one of its own.
enum class CrRule : std::uint8_t {
  one_before_lf, ///< one CR just before the LF (whole-record reads, the console set)
  all_before_lf  ///< every CR before the LF (the batch set's free-format reads)
};

/// The next record of `unit` without its line end, with Unit::record_slack readable
/// bytes after it; `error` receives a refused read.
inline SourceResult next_text_record(Unit& unit, CrRule cr, std::string_view& rec, OsError& error) {
  switch (unit.next_record(rec, error)) {
  case ReadResult::ok: break;
  case ReadResult::end: return SourceResult::end;
  case ReadResult::error: return SourceResult::refused;
  }
  if (unit.last_record_ended_by_lf() && !rec.empty() && rec.back() == '\r') [[unlikely]] {
    rec.remove_suffix(1);
    if (cr == CrRule::all_before_lf)
      while (!rec.empty() && rec.back() == '\r') rec.remove_suffix(1);
  }
  return SourceResult::record;
}

/// The records of a unit for a statement, as next_text_record hands them out. A refused
/// read is kept for the statement's report.
class UnitRecords final : public RecordSource {
public:
  UnitRecords(Unit& unit, CrRule cr) noexcept : unit_(unit), cr_(cr) {}

  SourceResult next(std::string_view& rec) override {
    return next_text_record(unit_, cr_, rec, error_);
  }
  std::size_t slack() const noexcept override { return Unit::record_slack; }

  /// The refused read, after SourceResult::refused.
  const OsError& error() const noexcept { return error_; }

private:
  Unit& unit_;
  CrRule cr_;
  OsError error_;
};

} // namespace recio
