// The command line as the system's option parser reads it.
#pragma once

#include "os/os_calls.h"

#include <string>
#include <vector>

namespace recio {

/// What a program's command line asked for.
struct Options {
  bool help = false;     ///< --help
  bool version = false;  ///< --version
  std::string directory; ///< -C DIR, --directory=DIR (the last one given); empty if none
  std::vector<std::string> operands; ///< arguments that are not options
  std::string error;                 ///< the first malformed option, in words; empty if none
};

/// Reads the options of every program of the kit with the system's getopt_long: `-C DIR`
/// and `--directory=DIR`, `--help` and `--version` anywhere on the line, `--` to end the
/// options. Nothing is printed.
Options read_options(int argc, char** argv);

/// Makes `directory` the working directory; the refusal, if any.
OsError change_directory(const std::string& directory) noexcept;

} // namespace recio
