// Small text helpers both convention sets use on names and option words.
#pragma once

#include <cctype>
#include <string_view>

namespace recio {

/// The text without its trailing blanks; leading blanks stay.
constexpr std::string_view without_trailing_blanks(std::string_view s) noexcept {
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

/// The text without its leading and trailing blanks.
constexpr std::string_view trim_blanks(std::string_view s) noexcept {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  return without_trailing_blanks(s);
}

/// Whether `text`, trailing blanks ignored, spells the lower-case `word` in any letter case.
inline bool equals_word(std::string_view text, std::string_view word) noexcept {
  text = without_trailing_blanks(text);
  if (text.size() != word.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(text[i])) != word[i]) return false;
  return true;
}

} // namespace recio
