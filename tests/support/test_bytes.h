// Bytes and patterns the tests build and compare with: little-endian words, lines, records, failure regexes.
#pragma once

#include "support/tool_run.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace test_support {

/// Four bytes of `v`, least significant first.
inline std::string le32(std::uint32_t v) {
  std::string s(4, '\0');
  for (int i = 0; i < 4; ++i) s[static_cast<std::size_t>(i)] = static_cast<char>(v >> (8 * i));
  return s;
}

/// The four bytes of a 4-byte real as a little-endian file holds them.
inline std::string le_float(float f) {
  std::uint32_t bits = 0;
  std::memcpy(&bits, &f, 4);
  return le32(bits);
}

/// `s` with control bytes and blanks shown, so that a mismatch in a record is visible:
/// <CR>, <LF>, '_' for a blank and <XX> in hexadecimal for other control and non-ASCII bytes.
inline std::string visible(std::string_view s) {
  std::string v;
  for (const char ch : s) {
    const auto c = static_cast<unsigned char>(ch);
    if (c == '\r')
      v += "<CR>";
    else if (c == '\n')
      v += "<LF>";
    else if (c == ' ')
      v += '_';
    else if (c < 0x20 || c >= 0x7f) {
      static const char hex[] = "0123456789ABCDEF";
      v += "<";
      v += hex[c >> 4];
      v += hex[c & 15];
      v += ">";
    } else
      v += static_cast<char>(c);
  }
  return v;
}

/// The lines of `text` without their LF; a last line without LF is a line too.
inline std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t nl = text.find('\n', pos);
    if (nl == std::string::npos) nl = text.size();
    lines.push_back(text.substr(pos, nl - pos));
    pos = nl + 1;
  }
  return lines;
}

/// The records one after the other, each followed by `end`; the last one too unless
/// `final_end` is false.
inline std::string join_lines(const std::vector<std::string>& records, std::string_view end = "\n",
                              bool final_end = true) {
  std::string bytes;
  for (std::size_t i = 0; i < records.size(); ++i) {
    bytes += records[i];
    if (final_end || i + 1 < records.size()) bytes += end;
  }
  return bytes;
}

/// `s` as a regular expression that matches exactly `s`: a backslash before each
/// character that has a meaning in a pattern.
inline std::string escape_regex(std::string_view s) {
  std::string out;
  for (char c : s) {
    if (c != '\0' && std::strchr(".[]()*+?{}|^$\\", c) != nullptr) out += '\\';
    out += c;
  }
  return out;
}

/// What a severe failure writes first on standard error: the message line and the
/// trace header after it.
inline std::string failure_head_pattern(const std::string& message_line) {
  return "^" + escape_regex(message_line) + "\n" + escape_regex(tool_run::trace_header) + "\n";
}

/// What a severe failure writes on standard error: the message line (and, for a check
/// text with its own line end, an empty line), the trace header and at least one frame
/// line: image in 17 columns, the address as 8 upper-case hexadecimal digits, routine in
/// 17 columns, line right-justified in 10.
inline std::string failure_pattern(const std::string& message_line, bool empty_line = false) {
  return "^" + escape_regex(message_line) + "\n" + (empty_line ? "\n" : "") +
         escape_regex(tool_run::trace_header) +
         "\n[^\n]{17}  [0-9A-F]{8}  [^\n]{17}  [ 0-9A-Za-z]{9}[0-9A-Za-z]  [^\n]*\n";
}

} // namespace test_support
