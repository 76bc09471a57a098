// The programs read no environment variable: the fault plan of the test builds is not in them.
#include "support/tool_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace {

using tool_run::TempDir;

std::string file_bytes(const std::filesystem::path& path) {
  std::ifstream f(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

// Every file of a run directory with its bytes.
std::vector<std::pair<std::string, std::string>> contents(const TempDir& dir) {
  std::vector<std::pair<std::string, std::string>> files;
  for (const auto& e : std::filesystem::directory_iterator(dir.path()))
    files.emplace_back(e.path().filename().string(), file_bytes(e.path()));
  std::sort(files.begin(), files.end());
  return files;
}

struct Job {
  std::string tool;
  std::string input; ///< standard input
  std::vector<std::pair<std::string, std::string>> files;
};

std::string example(const std::string& name) {
  return file_bytes(std::filesystem::path(RECIO_SOURCE_DIR) / "examples" / name);
}

// One head record, the chosen time step (step 2 of stress period 343), heads all 0.
std::string chosen_step_record() {
  std::string record(44 + 4 * 104 * 209, '\0');
  const auto put = [&](std::size_t at, std::uint32_t v) {
    for (int b = 0; b < 4; ++b)
      record[at + static_cast<std::size_t>(b)] = static_cast<char>((v >> (8 * b)) & 0xFF);
  };
  put(0, 2);
  put(4, 343);
  put(32, 209);
  put(36, 104);
  put(40, 1);
  return record;
}

std::vector<Job> jobs() {
  return {
      {"ombrel",
       "",
       {{"flowfrontface.dat", example("flowfrontface.dat")},
        {"flowrightface.dat", example("flowrightface.dat")}}},
      {"pellarin",
       "",
       {{"TValues.dat", example("TValues.dat")}, {"hcond2.ref", example("hcond2.ref")}}},
      {"kestrovan",
       "",
       {{"bigtrn.hds", chosen_step_record()}, {"Kestrovan.out", "earlier result\r\n"}}},
      {"quellbarn", "in.dat\nout.dat\n", {{"in.dat", "3 1\n1.0 2.0 3.0\n"}}},
  };
}

struct RunOutcome {
  tool_run::Result result;
  std::vector<std::pair<std::string, std::string>> files;
};

RunOutcome run_job(const std::string& program, const Job& job, const TempDir& dir) {
  for (const auto& [name, bytes] : job.files) dir.write(name, bytes);
  RunOutcome r;
  r.result = tool_run::run(program, dir.path(), job.input, {});
  r.files = contents(dir);
  return r;
}

// A plan that would refuse the first open, read and write of a program built with the
// fault plan, and a call log it would create.
class FaultVariables {
public:
  explicit FaultVariables(const std::string& trace) {
    ::setenv("RECIO_FAULT_PLAN", "open:1:ENOENT,read:1:EIO,write:1:ENOSPC", 1);
    ::setenv("RECIO_FAULT_TRACE", trace.c_str(), 1);
  }
  ~FaultVariables() {
    ::unsetenv("RECIO_FAULT_PLAN");
    ::unsetenv("RECIO_FAULT_TRACE");
  }
  FaultVariables(const FaultVariables&) = delete;
  FaultVariables& operator=(const FaultVariables&) = delete;
};

TEST(Environment, ProgramsIgnoreTheFaultPlanVariables) {
  for (const Job& job : jobs()) {
    SCOPED_TRACE(job.tool);
    const std::string program = tool_run::tool_path(job.tool);
    TempDir plain_dir;
    const RunOutcome plain = run_job(program, job, plain_dir);
    EXPECT_EQ(plain.result.status, 0) << plain.result.err;

    TempDir logs;
    TempDir planned_dir;
    const std::filesystem::path trace = logs / "calls.log";
    RunOutcome planned;
    {
      FaultVariables vars(trace.string());
      planned = run_job(program, job, planned_dir);
    }
    EXPECT_EQ(planned.result.status, plain.result.status);
    EXPECT_EQ(planned.result.out, plain.result.out);
    EXPECT_EQ(planned.result.err, plain.result.err);
    EXPECT_EQ(planned.files, plain.files);
    EXPECT_FALSE(std::filesystem::exists(trace)) << "the program wrote a call log";

    // Nothing of the plan is in the program at all.
    const std::string image = file_bytes(program);
    EXPECT_EQ(image.find("RECIO_FAULT_PLAN"), std::string::npos);
    EXPECT_EQ(image.find("RECIO_FAULT_TRACE"), std::string::npos);
  }
}

// The same variables do change a program built with the fault plan, so the test above
// would see a program that read them.
TEST(Environment, TheFaultBuildOfAProgramReadsThem) {
  const std::filesystem::path fault_build =
      std::filesystem::path(RECIO_TOOLS_DIR).parent_path() / "tools-fault" / "ombrel";
  if (!std::filesystem::exists(fault_build))
    GTEST_SKIP() << "the programs were not also built with the fault plan";
  const Job job = jobs().front();
  TempDir logs;
  TempDir dir;
  const std::filesystem::path trace = logs / "calls.log";
  RunOutcome planned;
  {
    FaultVariables vars(trace.string());
    planned = run_job(fault_build.string(), job, dir);
  }
  EXPECT_NE(planned.result.status, 0);
  EXPECT_TRUE(std::filesystem::exists(trace));
}

} // namespace
