// The formats the programs of the kit compile: every constant format text in their sources is a format.
#include <recio/items.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The string literal that begins at `at` (its opening quote), escapes undone.
std::string literal_at(const std::string& source, std::size_t at) {
  std::string text;
  for (std::size_t i = at + 1; i < source.size() && source[i] != '"'; ++i) {
    if (source[i] == '\\' && i + 1 < source.size()) ++i;
    text += source[i];
  }
  return text;
}

// Every format text a program's source hands to FixedFormat::parse, a call whose argument
// may begin on the next line.
std::vector<std::string> formats_in(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::stringstream all;
  all << in.rdbuf();
  const std::string source = all.str();
  std::vector<std::string> found;
  const std::string call = "FixedFormat::parse(";
  for (std::size_t at = source.find(call); at != std::string::npos;
       at = source.find(call, at + 1)) {
    const std::size_t quote = source.find_first_not_of(" \n", at + call.size());
    if (quote != std::string::npos && source[quote] == '"')
      found.push_back(literal_at(source, quote));
  }
  return found;
}

TEST(ProgramFormats, EveryConstantFormatOfTheProgramsCompiles) {
  std::size_t formats = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(
           std::filesystem::path(RECIO_SOURCE_DIR) / "tools")) {
    if (entry.path().extension() != ".cpp") continue;
    for (const std::string& text : formats_in(entry.path())) {
      SCOPED_TRACE(entry.path().filename().string() + ": " + text);
      ++formats;
      const recio::FixedFormat f = recio::FixedFormat::parse(text);
      EXPECT_TRUE(f.ok()) << recio::format_fault_name(f.error().fault) << " at column "
                          << f.error().column;
    }
  }
  // The three batch tools' formats and quellbarn's six.
  EXPECT_GE(formats, 9u);
}

} // namespace
