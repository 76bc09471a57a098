// The standard streams and the terminal: closed streams held, terminal tests, direct writes.
#pragma once

#include <string_view>

namespace recio {

/// True when descriptor `fd` is a terminal.
bool is_terminal(int fd) noexcept;

/// Holds a standard stream (0, 1 or 2) that the parent left closed open on /dev/null,
/// so that no file opened later takes its number: standard input for reading, standard
/// output and error for writing (what is written to them is discarded).
void occupy_closed_stream(int fd) noexcept;

/// A write that would take a file past the process's file-size limit fails with EFBIG,
/// which the statements report, instead of ending the process by SIGXFSZ.
void refuse_writes_past_file_size_limit() noexcept;

/// Writes `text` to the process's terminal device, not to any of its (possibly
/// redirected) standard streams. False when the process has no terminal or the write
/// is refused.
bool write_to_terminal_device(std::string_view text) noexcept;

/// Writes bytes straight to a standard stream, past every unit buffer and past the
/// call table, so that a failure message gets out even when the table refuses writes
/// (best effort: a stream that refuses it loses it).
void write_fd(int fd, std::string_view text) noexcept;
inline void write_stderr(std::string_view text) noexcept { write_fd(2, text); }

} // namespace recio
