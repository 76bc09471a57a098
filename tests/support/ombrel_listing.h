// Ombrel's listings and its console echo: the headers, a listing line, a whole listing, the echo of a line.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

namespace test_support::ombrel {

inline const std::string front_header =
    "  CELL-BY-CELL FLOW TERMS   FLOW FRONT FACE   ROW 42 COLUMN 12 LAYER 1";
inline const std::string right_header =
    "  CELL-BY-CELL FLOW TERMS   FLOW RIGHT FACE   ROW 42 COLUMN 12 LAYER 1";

/// A listing line of output time `time` with `value` from `column` on (the flow value
/// field is columns 56 to 75).
inline std::string listing_line(int time, const std::string& value, std::size_t column = 56) {
  char text[64];
  std::snprintf(text, sizeof text, "  TIME STEP %4d STRESS PERIOD %4d  CELL (42,12)", 1, time);
  std::string line(text);
  line.resize(column - 1, ' ');
  return line + value;
}

/// A header and one line per value, output times from 1, LF-ended.
inline std::string listing(const std::string& header, const std::vector<std::string>& values) {
  std::string bytes = header + "\n";
  for (std::size_t i = 0; i < values.size(); ++i)
    bytes += listing_line(static_cast<int>(i + 1), values[i]) + "\n";
  return bytes;
}

/// The console echo of one line: the line as the 400-byte text it is read into, written
/// as records of a blank and up to 79 characters (the last a blank and the last 5), LF-ended.
inline std::string echo_of(std::string line) {
  line.resize(400, ' ');
  std::string out;
  for (std::size_t start = 0; start < line.size(); start += 79)
    out += " " + line.substr(start, 79) + "\n";
  return out;
}

/// The 24-column field of a mean that is not a number.
inline const std::string nan_field = " NaN" + std::string(20, ' ');

} // namespace test_support::ombrel
