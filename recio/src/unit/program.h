// Program start and the command line, the same for every program of the kit.
#pragma once

#include "recio/items.h"

#include <cstdint>
#include <string>
#include <vector>

namespace recio {

/// What every program does before its main routine: memory is set aside for the
/// failure path, and standard streams that the parent closed are held on /dev/null so
/// that no file the program opens takes their numbers; a file-size limit makes writes
/// fail instead of ending the process. From then on an allocation that
/// cannot be satisfied gives the reserve back and calls `out_of_storage`, which ends
/// the run with the convention set's own message; it never returns.
void start_program(void (*out_of_storage)()) noexcept;

/// The byte size of the last allocation that could not be satisfied; 0 when none failed
/// or the size is not known (a build whose sanitizer allocates for the program).
std::uint64_t refused_storage_request() noexcept;

/// The programs of the kit take no arguments for their job. "--help" prints `info.help`
/// and "--version" the program name and version on standard output (status 0); anything
/// else prints one usage line on standard error (status 2) and touches no file. Returns
/// -1 when the job should run. A program that takes operands (`info.takes_operands`) gets them in `operands`, in
/// order, after -C, --help, --version and "--" are taken out.
int answer_command_line(int argc, char** argv, const ToolInfo& info,
                        std::vector<std::string>* operands = nullptr);

} // namespace recio
