// Test builds only: refused system calls planned from the environment, and a call log.
#pragma once

#include "os/os_calls.h"

namespace recio {

/// Test builds of the programs link this file; it arms itself before the program starts.
/// Reads the fault plan of a test run and, when there is one, puts failing entries in
/// front of `calls`. RECIO_FAULT_PLAN lists refusals as "call:n:ERRNO" separated by
/// commas ("write:3:ENOSPC" refuses the third write with ENOSPC; the errno may also be
/// a number). RECIO_FAULT_TRACE names a file that receives one line per call made
/// through the table: "<call> <file> <result>", where <file> is the path given at the
/// open of the descriptor (or "fd:N" for one the program did not open itself) and
/// <result> is the call's return value or "-1 ERRNO", followed by " injected" for a
/// planned refusal. Without either variable the table is left as it is.
void arm_fault_plan_from_environment(OsCalls& calls) noexcept;

} // namespace recio
