// What the console convention set asks of the platform beyond files: terminals and standard streams.
#pragma once

#include <string_view>

namespace recio::console_set {

/// True when descriptor `fd` is a terminal.
bool is_terminal(int fd) noexcept;

/// Holds a standard stream that the parent left closed open on /dev/null for reading,
/// so that no file opened later takes its number; writes to it are then refused.
void occupy_closed_stream(int fd) noexcept;

/// Writes `text` to the process's terminal device, not to any of its (possibly
/// redirected) standard streams. False when the process has no terminal or the write
/// is refused.
bool write_to_terminal_device(std::string_view text) noexcept;

} // namespace recio::console_set
