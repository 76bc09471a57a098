// The change of working directory a program's command line may ask for.
#pragma once

#include "os/os_calls.h"

#include <string>

namespace recio {

/// Makes `directory` the working directory; the refusal, if any (an empty name is
/// refused as a missing directory).
OsError change_directory(const std::string& directory) noexcept;

} // namespace recio
