// The tools' command line: --help, --version, and refusal of anything else.
#include "support/tool_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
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

// The environments a command line is read in: as it comes, and with the variable that
// makes some option parsers stop at the first operand. The line is read the same in both.
struct Environment {
  const char* name;
  void (*set)(); ///< run in the child before exec
};
const Environment environments[] = {
    {"", [] { ::unsetenv("POSIXLY_CORRECT"); }},
    {"POSIXLY_CORRECT=1 ", [] { ::setenv("POSIXLY_CORRECT", "1", 1); }},
};

// The help text wins wherever --help stands, and so does --version over everything but
// --help: both answer on standard output with status 0 and touch no file.
TEST(CommandLine, HelpDescribesTheJobOnStandardOutput) {
  const std::vector<std::vector<std::string>> asking = {{"--help"},
                                                        {"--help", "extra"},
                                                        {"extra", "--help"},
                                                        {"--he"},
                                                        {"--version", "--help"},
                                                        {"--verbose", "--help"},
                                                        {"-C", "nowhere", "--help"},
                                                        {"-C", "", "--help"}};
  for (const std::string& tool : tools) {
    for (const Environment& env : environments) {
      for (const auto& args : asking) {
        SCOPED_TRACE(env.name + tool + " " + args.front() + " ... (" + std::to_string(args.size()) +
                     ")");
        TempDir dir;
        fill_run_directory(dir);
        const auto before = contents(dir);
        const auto r = tool_run::run(tool_run::tool_path(tool), dir.path(), "in.dat\nout.dat\n",
                                     args, env.set);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.out.rfind("Usage: " + tool + " [OPTION]...\n", 0), 0u) << r.out;
        EXPECT_NE(r.out.find("Exit status"), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("  -C, --directory=DIR"), std::string::npos) << r.out;
        // It ends with where to report bugs.
        const std::string last = tool_run::lines_after_last_newline(r.out);
        EXPECT_EQ(last.rfind("Report bugs to ", 0), 0u) << r.out;
        EXPECT_EQ(contents(dir), before);
      }
    }
  }
}

TEST(CommandLine, VersionNamesTheToolTheKitVersionCopyrightAndLicence) {
  const std::regex version_text(
      "^[a-z]+ \\(recio tools\\) [0-9]+\\.[0-9]+\\.[0-9]+\nCopyright \\(C\\) [0-9]{4} .+\n"
      "License MIT: .+\n$");
  for (const std::string& tool : tools) {
    for (const Environment& env : environments)
      for (const std::vector<std::string>& args :
           {std::vector<std::string>{"--version"}, {"extra", "--version"}, {"--vers"}}) {
        SCOPED_TRACE(env.name + tool + " " + args.front());
        TempDir dir;
        const auto r = tool_run::run(tool_run::tool_path(tool), dir.path(), "", args, env.set);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, "");
        EXPECT_TRUE(std::regex_match(r.out, version_text)) << r.out;
        EXPECT_EQ(r.out.rfind(tool + " ", 0), 0u) << r.out;
        EXPECT_TRUE(contents(dir).empty());
      }
  }
}

// A usage error names what was wrong and where to read more, with status 2, and touches no
// file.
TEST(CommandLine, AUsageErrorNamesTheArgumentAndStatusIsTwo) {
  struct Case {
    std::vector<std::string> args;
    std::string why;
  };
  const std::vector<Case> refused = {
      {{"-h"}, "invalid option -- 'h'"},
      {{"--verbose"}, "unrecognized option '--verbose'"},
      {{"--help=x"}, "option '--help' doesn't allow an argument"},
      {{"flowfrontface.dat"}, "extra operand 'flowfrontface.dat' (the job takes no arguments)"},
      {{""}, "extra operand '' (the job takes no arguments)"},
      {{"--", "--help"}, "extra operand '--help' (the job takes no arguments)"},
      {{"-C"}, "option requires an argument -- 'C'"},
      {{"--directory"}, "option '--directory' requires an argument"},
      {{"--he=x"}, "option '--he' doesn't allow an argument"},
      {{"-xC", "."}, "invalid option -- 'x'"},
      {{"-C", "no such directory"}, "cannot run in 'no such directory': No such file or directory"},
      {{"-Cnowhere"}, "cannot run in 'nowhere': No such file or directory"},
      {{"--dir", "nowhere"}, "cannot run in 'nowhere': No such file or directory"},
      // An empty directory is no directory: a script whose variable is empty does not run
      // the job where it was started.
      {{"-C", ""}, "cannot run in '': No such file or directory"},
      {{"--directory="}, "cannot run in '': No such file or directory"},
      {{"-C", ".", "-C", ""}, "cannot run in '': No such file or directory"},
      // The arguments a usage error quotes show their control bytes escaped: the error
      // stays two lines.
      {{"-C", "x\x1B]0;t\a\nTry"},
       "cannot run in 'x\\x1B]0;t\\x07\\x0ATry': No such file or directory"},
      {{"a\nb\x7F"}, "extra operand 'a\\x0Ab\\x7F' (the job takes no arguments)"},
      // An operand before the options does not end them.
      {{"extra", "-C", "."}, "extra operand 'extra' (the job takes no arguments)"},
  };
  for (const std::string& tool : tools) {
    for (const Environment& env : environments)
      for (const Case& c : refused) {
        SCOPED_TRACE(env.name + tool + " with '" + c.args[0] + "'");
        TempDir dir;
        fill_run_directory(dir);
        const auto before = contents(dir);
        const auto r = tool_run::run(tool_run::tool_path(tool), dir.path(), "in.dat\nout.dat\n",
                                     c.args, env.set);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err,
                  tool + ": " + c.why + "\nTry '" + tool + " --help' for more information.\n");
        EXPECT_EQ(contents(dir), before);
      }
  }
}

// -C DIR runs the job in DIR, as if started there: the files are read and written there
// and messages name them there.
TEST(CommandLine, DirectoryOptionRunsTheJobThere) {
  const std::string sample = std::string(RECIO_SOURCE_DIR) + "/examples/";
  for (const std::vector<std::string>& form :
       {std::vector<std::string>{"-C"}, {"--directory"}, {}}) {
    TempDir elsewhere;
    TempDir run;
    for (const char* name : {"TValues.dat", "hcond2.ref"}) {
      std::ifstream in(sample + name, std::ios::binary);
      run.write(name, std::string(std::istreambuf_iterator<char>(in), {}));
    }
    std::vector<std::string> args = form;
    if (form.empty())
      args = {"--directory=" + run.path().string()};
    else
      args.push_back(run.path().string());
    SCOPED_TRACE(args.front());
    const auto r = tool_run::run(tool_run::tool_path("pellarin"), elsewhere.path(), "", args);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(run.read("hcond3.ref").size(), 418026u);
    EXPECT_TRUE(contents(elsewhere).empty());
  }
  // A failure in DIR names the file there.
  TempDir elsewhere;
  TempDir run;
  const auto r =
      tool_run::run(tool_run::tool_path("kestrovan"), elsewhere.path(), "", {"-C", run.path()});
  EXPECT_EQ(r.status, 29);
  EXPECT_EQ(tool_run::first_line(r.err), "recio: severe (29): file not found, unit 2, file " +
                                             (run.path() / "bigtrn.hds").string());
}

// A directory whose name holds an escape sequence, a carriage return and a line end: the
// message line shows them escaped, and no line of standard error is forged by them,
// whether the directory is given with -C or is the one the tool starts in.
TEST(CommandLine, ControlBytesOfADirectoryAreShownEscaped) {
  TempDir outer;
  const std::string name = "run\x1B[31m\r\nrecio: severe (0): fake";
  const std::filesystem::path run = outer / name;
  std::filesystem::create_directory(run);
  const std::string shown = std::filesystem::canonical(outer.path()).string() +
                            "/run\\x1B[31m\\x0D\\x0Arecio: severe (0): fake/bigtrn.hds";
  for (const bool with_option : {true, false}) {
    SCOPED_TRACE(with_option ? "-C DIR" : "started in DIR");
    const auto r = with_option ? tool_run::run(tool_run::tool_path("kestrovan"), outer.path(), "",
                                               {"-C", run.string()})
                               : tool_run::run(tool_run::tool_path("kestrovan"), run, "");
    EXPECT_EQ(r.status, 29);
    EXPECT_EQ(tool_run::first_line(r.err),
              "recio: severe (29): file not found, unit 2, file " + shown);
    EXPECT_EQ(tool_run::lines_after_last_newline(r.err),
              "kestrovan: open bigtrn.hds: No such file or directory");
    EXPECT_EQ(r.err.find('\x1B'), std::string::npos);
    EXPECT_EQ(r.err.find('\r'), std::string::npos);
    EXPECT_EQ(r.err.find("\nrecio: severe (0)"), std::string::npos);
  }
}

} // namespace
