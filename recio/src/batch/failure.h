// The failure path of the batch convention set and how a statement ends.
#pragma once

#include "batch/messages.h"
#include "recio/recio.h"
#include "unit/unit.h"

#include <string>

namespace recio {

/// The path that messages show for `unit`: its resolved path, "Internal List-Directed
/// Read" for reads from text, empty for a number that is not connected.
std::string path_for_unit(int unit);

/// What a statement that stopped knows of its cause, for the line that ends a failure
/// report.
struct Cause {
  OsError refusal;                   ///< the refused system call, if one stopped it
  const FreeResult* value = nullptr; ///< a free-format statement's outcome
  std::string_view where;            ///< where the text of a read from text came from

  static Cause refused(const OsError& e) noexcept { return {e, nullptr, {}}; }
  static Cause read(const FreeResult& r, const OsError& e) noexcept { return {e, &r, {}}; }
  static Cause text(const FreeResult& r, std::string_view where) noexcept {
    return {{}, &r, where};
  }
};

/// Ends a statement: stores `status` into the target when one was given, otherwise a
/// non-zero status takes the failure path (-1 is reported as end of file, 24). A
/// condition is remembered with its cause, so that a failure the program reports for it
/// later (`report_failure` with the same unit and message) can say what happened.
/// `finish` for a status other than 0.
void finish_condition(IoStatus status, StatusTarget target, int unit, const Cause& cause);

inline void finish(IoStatus status, StatusTarget target, int unit, const Cause& cause = {}) {
  if (status == 0) [[likely]] {
    if (target != nullptr) *target = 0;
    return;
  }
  finish_condition(status, target, unit, cause);
}

/// The failure path with the context line given here rather than found.
[[noreturn]] void report_failure_because(int message, int unit, std::string_view context,
                                         std::string_view detail = {});

/// Unit for a statement: the connected unit or the failure path (`missing` message).
inline Unit& unit_or_fail(int number, int missing) {
  Unit* u = unit_table().find(number);
  if (u == nullptr) [[unlikely]]
    report_failure(missing, number);
  return *u;
}

/// Any allocation the layer or a tool cannot get ends the run with message 41.
[[noreturn]] void out_of_storage();

} // namespace recio
