// Internal helpers of the failure path shared by the statements.
#pragma once

#include "unit_table.h"

#include <string>

namespace recio {

/// The path that messages show for `unit`: its resolved path, "Internal List-Directed
/// Read" for reads from text, empty for a number that is not connected.
std::string path_for_unit(int unit);

/// Writes bytes to a standard stream, bypassing the unit buffers (best effort).
void write_fd(int fd, std::string_view text) noexcept;
inline void write_stderr(std::string_view text) noexcept { write_fd(2, text); }

/// Closes every unit without reporting anything: the last step before exiting on a
/// failure. Held-back output is written where the file still takes it.
void close_all_units_quietly() noexcept;

/// Ends a statement: stores `status` into the target when one was given, otherwise a
/// non-zero status takes the failure path (-1 is reported as end of file, 24).
void finish(IoStatus status, StatusTarget target, int unit);

/// Message of a refused open in the first convention set.
int open_refusal_message(int error, bool directory) noexcept;

/// From now on an allocation that cannot be satisfied takes the failure path with
/// message 41 instead of throwing; a little memory is set aside for that path.
void fail_on_allocation_failure() noexcept;

/// Unit for a statement: the connected unit or the failure path (`missing` message).
Unit& unit_or_fail(int number, int missing);

} // namespace recio
