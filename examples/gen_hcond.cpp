// Writes the sample layer array of hydraulic conductivity (m/d) that pellarin patches.
//
// Usage: recio-gen-hcond [--help] [--] <output-file>
//
// The grid has 104 rows and 209 columns. Each row is written as a block of 30
// records, seven values to a record and six in the last, laid out like a model's
// array writer with "(1X,7G15.6)", with CR LF line ends. The field is a smooth sandy
// background with a gravel channel meandering down the grid and a clay lens in the
// south-east; every value lies between 0.5 and 80.
#include "generator_options.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// The name the program is installed under (the build tree keeps it too).
constexpr char program[] = "recio-gen-hcond";

constexpr int nrow = 104;
constexpr int ncol = 209;
constexpr double pi = 3.14159265358979323846;

double conductivity(int row, int col) {
  const double r = row, c = col;
  // Background sand: 10^(0.55 ... 1.45), varying gently in both directions.
  double log_k = 1.0 + 0.30 * std::sin(2.0 * pi * 1.5 * c / ncol) * std::cos(2.0 * pi * r / nrow) +
                 0.15 * (r / nrow - 0.5);
  double k = std::pow(10.0, log_k);
  // Gravel channel: a band about six columns wide around a meandering centre line.
  const double centre = 40.0 + 25.0 * std::sin(r / 15.0) + 0.3 * r;
  const double off = std::fabs(c - centre) / 6.0;
  if (off < 1.5) k += (78.0 - k) * std::exp(-off * off);
  // Clay lens: an ellipse around row 80, column 155.
  const double er = (r - 80.0) / 11.0, ec = (c - 155.0) / 24.0;
  const double e = er * er + ec * ec;
  if (e < 1.0) k = 0.6 + (k - 0.6) * e * e;
  if (k < 0.5) k = 0.5;
  if (k > 80.0) k = 80.0;
  return k;
}

// G15.6 of a value in [0.1, 999999.5): six significant digits in fixed form, right-
// justified in 11 columns, then 4 blanks.
std::string g15_6(double v) {
  char sci[32];
  std::snprintf(sci, sizeof sci, "%.5e", v); // d.ddddde+XX, rounded to 6 digits
  const std::string digits = std::string(1, sci[0]) + std::string(sci + 2, 5);
  const int exponent = std::atoi(sci + 8) + 1; // 0.D1...D6 x 10^exponent
  std::string fixed;
  if (exponent <= 0)
    fixed = "0." + digits;
  else
    fixed = digits.substr(0, static_cast<std::size_t>(exponent)) + "." +
            digits.substr(static_cast<std::size_t>(exponent));
  return std::string(11 - fixed.size(), ' ') + fixed + "    ";
}

// The first part of --help; generator::read_options adds the options and exit statuses.
constexpr char usage[] =
    "Usage: recio-gen-hcond [OPTION]... OUTPUT-FILE\n"
    "\n"
    "Writes a sample layer array of hydraulic conductivity (m/d) for pellarin to\n"
    "OUTPUT-FILE: 104 rows of 209 values, each row a block of 30 records of seven\n"
    "15-column fields (six in the last), CR LF line ends; 3120 records in all.\n";

} // namespace

int main(int argc, char** argv) {
  if (int status = generator::read_options(argc, argv, program, usage); status >= 0) return status;
  if (argc - optind < 1) return generator::refuse(program, "missing OUTPUT-FILE");
  if (argc - optind > 1)
    return generator::refuse(program, std::string("extra operand '") + argv[optind + 1] + "'");
  const char* const path = argv[optind];
  std::FILE* out = std::fopen(path, "wb");
  if (out == nullptr) {
    std::perror(path);
    return 1;
  }
  for (int row = 1; row <= nrow; ++row) {
    for (int first = 1; first <= ncol; first += 7) {
      std::string record = " ";
      for (int col = first; col < first + 7 && col <= ncol; ++col)
        record += g15_6(conductivity(row, col));
      record += "\r\n";
      if (std::fwrite(record.data(), 1, record.size(), out) != record.size()) {
        std::perror(path);
        return 1;
      }
    }
  }
  if (std::fclose(out) != 0) {
    std::perror(path);
    return 1;
  }
  return 0;
}
