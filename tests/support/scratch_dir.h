// A test fixture that runs every test in a scratch directory of its own, entered as the working directory.
#pragma once

#include "support/tool_run.h"

#include "os/os_file.h"

#include <recio/recio.h>

#include <gtest/gtest.h>

#include <climits>
#include <string>

#include <unistd.h>

namespace test_support {

/// The working directory, or an empty string when it cannot be found.
inline std::string current_dir() {
  char buf[PATH_MAX];
  return ::getcwd(buf, sizeof buf) != nullptr ? std::string(buf) : std::string();
}

/// Every test runs in a fresh scratch directory, which is the working directory
/// meanwhile, so that relative names resolve there. After the test the system calls are
/// the real ones again, every unit is closed and the former working directory is back;
/// the directory goes with the fixture.
class ScratchDirTest : public ::testing::Test {
protected:
  void SetUp() override {
    old_dir_ = current_dir();
    ASSERT_EQ(::chdir(dir_.path().c_str()), 0);
    cwd_ = current_dir();
  }
  void TearDown() override {
    recio::reset_os_calls();
    recio::close_all_units();
    EXPECT_EQ(::chdir(old_dir_.c_str()), 0);
  }

  /// The path a message shows for the relative name `name`.
  std::string abs(const std::string& name) const { return cwd_ + "/" + name; }
  /// The scratch directory.
  const tool_run::TempDir& dir() const { return dir_; }

private:
  tool_run::TempDir dir_;
  std::string old_dir_;
  std::string cwd_;
};

} // namespace test_support
