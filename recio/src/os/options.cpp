// The change of working directory a command line may ask for, through the system-call table.
#include "os/options.h"

namespace recio {

OsError change_directory(const std::string& directory) noexcept {
  if (retry_after_signal([&] { return os_calls().chdir(directory.c_str()); }) != 0)
    return OsError::from_errno(OsOp::chdir);
  return {};
}

} // namespace recio
