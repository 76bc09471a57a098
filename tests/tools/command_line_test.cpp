// The tools' command line: --help, --version, and refusal of anything else.
#include "tools/tool_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

namespace {

using tool_run::TempDir;

const std::vector<std::string> tools = {"ombrel", "pellarin", "kestrovan", "quellbarn"};

// Every file of a run directory with its bytes, to see that a run touched nothing.
std::vector<std::pair<std::string, std::string>> contents(const TempDir& dir) {
  std::vector<std::pair<std::string, std::string>> files;
  for (const auto& e : std::filesystem::directory_iterator(dir.path()))
    files.emplace_back(e.path().filename().string(), dir.read(e.path().filename().string()));
  std::sort(files.begin(), files.end());
  return files;
}

// A run directory holding a file of every name the tools use, so that any open or
// write would show.
void fill_run_directory(const TempDir& dir) {
  for (const char* name :
       {"flowfrontface.dat", "flowrightface.dat", "Ombrel_Report.out", "TValues.dat", "hcond2.ref",
        "hcond3.ref", "bigtrn.hds", "Kestrovan.out", "in.dat", "out.dat"})
    dir.write(name, std::string("earlier content of ") + name + "\n");
}

TEST(CommandLine, HelpDescribesTheJobOnStandardOutput) {
  for (const std::string& tool : tools) {
    SCOPED_TRACE(tool);
    TempDir dir;
    fill_run_directory(dir);
    const auto before = contents(dir);
    const auto r =
        tool_run::run(tool_run::tool_path(tool), dir.path(), "in.dat\nout.dat\n", {"--help"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out.rfind("Usage: " + tool + " [--help | --version]\n", 0), 0u) << r.out;
    EXPECT_NE(r.out.find("Exit status"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.back(), '\n');
    EXPECT_EQ(contents(dir), before);
  }
}

TEST(CommandLine, VersionNamesTheToolAndTheKitVersion) {
  const std::regex version_line("^[a-z]+ \\(recio tools\\) [0-9]+\\.[0-9]+\\.[0-9]+\n$");
  for (const std::string& tool : tools) {
    SCOPED_TRACE(tool);
    TempDir dir;
    const auto r = tool_run::run(tool_run::tool_path(tool), dir.path(), "", {"--version"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(std::regex_match(r.out, version_line)) << r.out;
    EXPECT_EQ(r.out.rfind(tool + " ", 0), 0u) << r.out;
    EXPECT_TRUE(contents(dir).empty());
  }
}

TEST(CommandLine, AnyOtherArgumentIsOneUsageLineAndStatusTwo) {
  const std::vector<std::vector<std::string>> refused = {
      {"-h"}, {"--verbose"}, {"flowfrontface.dat"}, {"--help", "extra"}, {"--version", "--help"},
      {""}};
  for (const std::string& tool : tools) {
    for (const auto& args : refused) {
      SCOPED_TRACE(tool + " with " + std::to_string(args.size()) + " argument(s), first '" +
                   args[0] + "'");
      TempDir dir;
      fill_run_directory(dir);
      const auto before = contents(dir);
      const auto r =
          tool_run::run(tool_run::tool_path(tool), dir.path(), "in.dat\nout.dat\n", args);
      EXPECT_EQ(r.status, 2);
      EXPECT_EQ(r.out, "");
      EXPECT_EQ(r.err, "usage: " + tool + " [--help | --version]  (the job takes no arguments)\n");
      EXPECT_EQ(contents(dir), before);
    }
  }
}

} // namespace
