// The failure path of the batch convention set and how a statement ends.
#pragma once

#include "batch/messages.h"
#include "unit/unit.h"
#include "recio/recio.h"

#include <string>

namespace recio {

/// The path that messages show for `unit`: its resolved path, "Internal List-Directed
/// Read" for reads from text, empty for a number that is not connected.
std::string path_for_unit(int unit);

/// Ends a statement: stores `status` into the target when one was given, otherwise a
/// non-zero status takes the failure path (-1 is reported as end of file, 24).
void finish(IoStatus status, StatusTarget target, int unit);

/// Unit for a statement: the connected unit or the failure path (`missing` message).
Unit& unit_or_fail(int number, int missing);

/// Any allocation the layer or a tool cannot get ends the run with message 41.
[[noreturn]] void out_of_storage();

} // namespace recio
