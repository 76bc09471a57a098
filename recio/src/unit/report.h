// The words a failure report ends with: which file, record and value, or which refusal,
// caused it. Both convention sets add such a line after the text they must print.
#pragma once

#include "core/free_scan.h"
#include "os/os_calls.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace recio {

/// The program's name as it gives it on its command line; "recio" until then.
std::string_view program_name() noexcept;
void set_program_name(std::string_view name);

/// A value's text as a message shows it: in double quotes, at most 60 characters (then
/// "..." after the closing quote), bytes outside printable ASCII as \t, \r, \n or \xNN,
/// a quote or backslash escaped with a backslash.
std::string quoted_value(std::string_view text);

/// What is wrong with the value that stopped a free-format statement, in words:
/// "\"3.89x346E+00\" is not a number". Empty at end of file or a refused read.
std::string describe_value(const FreeResult& result);

/// A refused system call on a file: "write hcond3.ref: No space left on device".
std::string describe_refusal(const OsError& error, std::string_view name);

/// The records a unit has given so far, for a read that met the end of its file:
/// "flowrightface.dat ends after record 4" or "flowrightface.dat is empty".
std::string describe_end(std::string_view name, std::uint64_t records_read);

/// The record a refused read was to take after `records_read` records: "at record 5".
std::string describe_place(std::uint64_t records_read);

/// The context line itself: "<program>: <text>" and a line end; empty for empty text.
std::string context_line(std::string_view text);

} // namespace recio
