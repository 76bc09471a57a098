// The failure path of the batch convention set and how a statement ends.
#pragma once

#include "batch/messages.h"
#include "recio/recio.h"
#include "unit/stop.h"
#include "unit/unit.h"

#include <string>

namespace recio {

/// The path that messages show for `unit`: its resolved path, "Internal List-Directed
/// Read" for reads from text, empty for a number that is not connected.
std::string path_for_unit(int unit);

/// A statement that completed: 0 into the target, when one was given.
inline void finish_ok(StatusTarget target) noexcept {
  if (target != nullptr) *target = 0;
}

/// Ends a statement that stopped. With a target, it receives -1 at end of file and the
/// message number otherwise, and the stop's words are kept for a failure the program
/// reports for it later (`report_failure` with the same unit and message). Without one,
/// the failure path, its last line the stop's words. For a message that takes its text
/// from the statement (the check text of 408), `detail` fills it, on the failure path
/// now or in the report the program makes later for the condition handed back.
void finish(const Stop& stop, StatusTarget target, int unit, std::string_view detail = {});

/// The failure path of a statement on `unit` that stopped with no target to hand it to.
[[noreturn]] void fail(const Stop& stop, int unit, std::string_view detail = {});

/// The text of message 408 for subscript `position` (1 for the first) of array `array`
/// whose value lies outside [lower, upper], with its line end.
std::string subscript_text(std::string_view array, int position, std::int64_t value,
                           std::int64_t lower, std::int64_t upper);

[[noreturn]] void fail_unit_missing(int number, int message);

/// Unit for a statement: the connected unit or the failure path (`missing` message).
inline Unit& unit_or_fail(int number, int missing) {
  Unit* u = unit_table().find(number);
  if (u == nullptr) [[unlikely]]
    fail_unit_missing(number, missing);
  return *u;
}

/// Any allocation the layer or a tool cannot get ends the run with message 41.
[[noreturn]] void out_of_storage();

} // namespace recio
