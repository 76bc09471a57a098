// The command line of a program of its own: operands handed back in order, its own version.
#include "unit/program.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using recio::ToolInfo;

constexpr ToolInfo headcell{"headcell",
                            "Usage: headcell [OPTION]... ROW COL\n",
                            "1.4.2",
                            "Copyright (C) 2027 A. Modeller.",
                            "License: BSD-2-Clause.\n",
                            true};

// The status and what standard output and standard error received.
struct Answer {
  int status;
  std::string out;
  std::string err;
  std::vector<std::string> operands;
};

Answer answer(const ToolInfo& info, std::vector<std::string> args, bool want_operands = true) {
  std::vector<char*> argv;
  std::string program(info.name);
  argv.push_back(program.data());
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  Answer got;
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  got.status = recio::answer_command_line(static_cast<int>(argv.size() - 1), argv.data(), info,
                                          want_operands ? &got.operands : nullptr);
  got.out = testing::internal::GetCapturedStdout();
  got.err = testing::internal::GetCapturedStderr();
  return got;
}

TEST(ProgramCommandLine, OperandsComeBackInOrderAfterTheOptions) {
  const struct {
    std::vector<std::string> args;
    std::vector<std::string> operands;
  } cases[] = {
      {{"42", "12"}, {"42", "12"}},
      {{"-C", ".", "42", "12"}, {"42", "12"}},
      {{"42", "--directory=.", "12"}, {"42", "12"}},
      {{"--", "-3", "--help"}, {"-3", "--help"}},
      {{}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    const Answer got = answer(headcell, c.args);
    EXPECT_EQ(got.status, -1);
    EXPECT_EQ(got.operands, c.operands);
    EXPECT_EQ(got.out, "");
    EXPECT_EQ(got.err, "");
  }
}

TEST(ProgramCommandLine, VersionIsTheProgramsOwn) {
  const Answer got = answer(headcell, {"--version", "7"});
  EXPECT_EQ(got.status, 0);
  EXPECT_EQ(got.out, "headcell 1.4.2\nCopyright (C) 2027 A. Modeller.\nLicense: BSD-2-Clause.\n");
  EXPECT_TRUE(got.operands.empty());
}

// A program that takes no operands, or that asks for none to be handed back, refuses
// them as a usage error; a malformed option is refused whatever the program takes.
TEST(ProgramCommandLine, OperandsThatAreNotTakenAreAUsageError) {
  constexpr ToolInfo none{"plain", "Usage: plain\n"};
  const std::string refusal =
      "plain: extra operand '7' (the job takes no arguments)\n"
      "Try 'plain --help' for more information.\n";
  EXPECT_EQ(answer(none, {"7"}).status, 2);
  EXPECT_EQ(answer(none, {"7"}).err, refusal);
  EXPECT_EQ(answer(headcell, {"7"}, false).status, 2);
  const Answer bad = answer(headcell, {"-x", "7"});
  EXPECT_EQ(bad.status, 2);
  EXPECT_EQ(bad.err,
            "headcell: invalid option -- 'x'\n"
            "Try 'headcell --help' for more information.\n");
  EXPECT_TRUE(bad.operands.empty());
}

} // namespace
