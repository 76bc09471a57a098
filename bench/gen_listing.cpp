// Writes a front-face and a right-face flow listing of any number of output times for timing ombrel.
//
// Usage: gen_listing <directory> <output-times>
//
// Writes <directory>/flowfrontface.dat and <directory>/flowrightface.dat, LF line ends,
// laid out like the model's cell-by-cell flow listing: a 71-character header line,
// then one 75-character line per output time,
//
//   "  TIME STEP" I5 " STRESS PERIOD" I5 "  CELL (42,12)  FLOW" value
//
// with the flow value right-justified in columns 56 to 75 as d.ddddddE+xx. Each stress
// period holds the same number of steps, two, or more when that keeps the period number
// within its five columns (three for 200,000 output times). The flows are a seasonal
// swing around -11 m3/d through the front face and 4 m3/d through the right face, with
// a small pseudo-random texture from a fixed sequence, so that a given count always
// gives the same bytes.
#include "sequence.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

constexpr double pi = 3.14159265358979323846;

using bench::Sequence;

// One listing; `mean` and `swing` give the flow, `seed` its texture. False on a write error.
bool write_listing(const std::string& path, const char* face, double mean, double swing,
                   std::uint64_t seed, long times, long steps_per_period) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) {
    std::perror(path.c_str());
    return false;
  }
  static char buffer[1 << 20];
  std::setvbuf(f, buffer, _IOFBF, sizeof buffer);
  std::fprintf(f, "  CELL-BY-CELL FLOW   %-10s   CELL (42,12)  LAYER  1   UNITS: M3/D\n", face);
  Sequence seq{seed};
  for (long n = 0; n < times; ++n) {
    const long period = n / steps_per_period + 1;
    const long step = n % steps_per_period + 1;
    const double years = static_cast<double>(n) / 24.0;
    const double flow = mean + swing * std::sin(2.0 * pi * years) - 0.01 * years / (1.0 + years) +
                        0.05 * (seq.unit() - 0.5);
    std::fprintf(f, "  TIME STEP%5ld STRESS PERIOD%5ld  CELL (42,12)  FLOW%20.6E\n", step, period,
                 flow);
  }
  if (std::fclose(f) != 0) {
    std::perror(path.c_str());
    return false;
  }
  return true;
}

} // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: gen_listing <directory> <output-times>\n");
    return 2;
  }
  const long times = std::strtol(argv[2], nullptr, 10);
  if (times < 0) {
    std::fprintf(stderr, "gen_listing: the number of output times must not be negative\n");
    return 2;
  }
  // Period numbers have five columns: at most 99,999 periods.
  const long steps_per_period = times <= 2 * 99999 ? 2 : (times + 99998) / 99999;
  const std::string dir = argv[1];
  const bool ok =
      write_listing(dir + "/flowfrontface.dat", "FRONT FACE", -11.0, 2.0,
                    0xF10F0017ULL + static_cast<std::uint64_t>(times), times, steps_per_period) &&
      write_listing(dir + "/flowrightface.dat", "RIGHT FACE", 4.0, 0.6,
                    0x41647ACEULL + static_cast<std::uint64_t>(times), times, steps_per_period);
  return ok ? 0 : 1;
}
