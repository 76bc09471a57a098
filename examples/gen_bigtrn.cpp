// Writes a sample binary head file of the model for kestrovan: one record per saved time step.
//
// Usage: recio-gen-bigtrn [--help] [--] <output-file> [records]
//
// Each record is 86,988 bytes, least significant byte first: the header (time step,
// stress period, time in the period, total time, the label "            HEAD",
// 209 columns, 104 rows, layer 1), then the 104 x 209 heads in metres, row by row.
// Stress period 1 is a steady state of one step; every later period lasts 30 days in
// two steps, so record 685 (the default run has 700) is time step 2 of period 343.
// The heads slope from about 118 m in the west to 86 m in the east, with a
// recharge mound in the north, a pumping cone near row 60, column 150, a seasonal
// swing and a slow decline over the years. Output is the same on every run.
#include "generator_options.h"
#include "head_records.h"

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// The name the program is installed under (the build tree keeps it too).
constexpr char program[] = "recio-gen-bigtrn";

constexpr int nrow = 104;
constexpr int ncol = 209;
constexpr double pi = 3.14159265358979323846;
constexpr double period_days = 30.0;

// Head in metres at (row, col) after `days` of simulated time.
double head(int row, int col, double days) {
  const double r = row, c = col;
  const double years = days / 365.25;
  double h = 118.0 - 32.0 * (c - 1.0) / (ncol - 1.0); // regional slope
  h += 4.0 * std::exp(-((r - 20.0) * (r - 20.0) / 300.0 + (c - 70.0) * (c - 70.0) / 900.0));
  const double d2 = (r - 60.0) * (r - 60.0) + (c - 150.0) * (c - 150.0);
  h -= (2.5 + 0.08 * years) * std::exp(-d2 / 120.0);                      // pumping cone deepens
  h += 0.6 * std::sin(2.0 * pi * days / 365.25) * (0.5 + 0.5 * r / nrow); // seasons
  h -= 0.05 * years;                                                      // slow decline
  h += 0.15 * std::sin(r / 7.0) * std::cos(c / 11.0);                     // texture
  return h;
}

// The first part of --help; generator::read_options adds the options and exit statuses.
constexpr char usage[] =
    "Usage: recio-gen-bigtrn [OPTION]... OUTPUT-FILE [RECORDS]\n"
    "\n"
    "Writes a sample binary head file for kestrovan to OUTPUT-FILE: RECORDS records (700\n"
    "when omitted) of 86,988 bytes, one per saved time step, least significant byte first.\n"
    "Record 685 is time step 2 of stress period 343, the step kestrovan reports.\n";

} // namespace

int main(int argc, char** argv) {
  if (int status = generator::read_options(argc, argv, program, usage); status >= 0) return status;
  const int operands = argc - optind;
  if (operands < 1) return generator::refuse(program, "missing OUTPUT-FILE");
  if (operands > 2)
    return generator::refuse(program, std::string("extra operand '") + argv[optind + 2] + "'");
  const char* const path = argv[optind];
  long records = 700;
  if (operands == 2) {
    const char* text = argv[optind + 1];
    char* end = nullptr;
    errno = 0;
    records = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || errno != 0 || records < 0)
      return generator::refuse(program,
                               std::string("RECORDS '") + text + "' is not a count of records");
  }
  std::FILE* out = std::fopen(path, "wb");
  if (out == nullptr) {
    std::perror(path);
    return 1;
  }
  std::string rec(head_records::record_size(4, nrow, ncol), '\0');
  double total = 0.0;
  for (long n = 1; n <= records; ++n) {
    const std::int32_t period = n == 1 ? 1 : static_cast<std::int32_t>(n / 2 + 1);
    const std::int32_t step = n == 1 ? 1 : static_cast<std::int32_t>(n % 2 + 1);
    const double step_length = n == 1 ? 1.0 : period_days / 2.0;
    total += step_length;
    const double in_period = n == 1 ? 1.0 : step * step_length;
    head_records::Header h;
    h.step = step;
    h.period = period;
    h.period_time = in_period;
    h.total_time = total;
    h.columns = ncol;
    h.rows = nrow;
    head_records::write(rec.data(), h, 4, nrow, ncol, [&](std::size_t row, std::size_t col) {
      return static_cast<float>(head(static_cast<int>(row), static_cast<int>(col), total));
    });
    if (std::fwrite(rec.data(), 1, rec.size(), out) != rec.size()) {
      std::perror(path);
      return 1;
    }
  }
  if (std::fclose(out) != 0) {
    std::perror(path);
    return 1;
  }
  return 0;
}
