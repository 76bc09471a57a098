// A tool run in a scratch directory: the path a relative name resolves to, and running as the unprivileged user.
#pragma once

#include "support/tool_run.h"

#include <filesystem>
#include <string>

#include <grp.h>
#include <unistd.h>

namespace test_support {

/// The path a tool resolves the relative name `name` to in `dir`, as its messages show it.
inline std::string abs_path(const tool_run::TempDir& dir, const std::string& name) {
  return (std::filesystem::canonical(dir.path()) / name).string();
}

/// For a child before exec: lowers it to user and group 65534 when it runs as root, so
/// that permission bits apply; a child that cannot be lowered exits with status 126.
inline void become_unprivileged() {
  if (::geteuid() != 0) return;
  if (::setgroups(0, nullptr) != 0 || ::setresgid(65534, 65534, 65534) != 0 ||
      ::setresuid(65534, 65534, 65534) != 0)
    ::_exit(126);
}

} // namespace test_support
