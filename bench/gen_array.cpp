// Writes a formatted real-array file for timing quellbarn: two counts, then rows of mixed free-format values.
//
// Usage: gen_array <output-file> <ncol> <nrow>
//
// The file holds the header "ncol nrow", then nrow rows of ncol values, ten values to a
// line, each row starting on a new line. The values come from a fixed pseudo-random
// sequence, so that a given size always gives the same bytes, and are written in the
// forms the array files use: plain decimals, E and D exponents, an exponent without a
// letter ("1.5-3"), whole numbers, ".5" and "5.", and now and then more significant
// digits than a 4-byte real keeps. Separators are mostly blanks, sometimes a comma or
// a tab. 3000 x 3000 gives about 83 MB.
#include "sequence.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

using bench::Sequence;

// One value in one of the free-format forms; returns its length.
int format_value(Sequence& seq, char* out, std::size_t room) {
  const std::uint64_t pick = seq.next();
  const bool negative = (pick & 1) != 0;
  const char* sign = negative ? "-" : "";
  const double mantissa = 1.0 + 8.999 * seq.unit();
  const int exponent = static_cast<int>((pick >> 8) % 9) - 4;
  switch ((pick >> 4) % 10) {
  case 0:
  case 1:
  case 2: return std::snprintf(out, room, "%s%.6f", sign, mantissa * std::pow(10.0, exponent % 3));
  case 3: return std::snprintf(out, room, "%s%.4fE%+03d", sign, mantissa, exponent * 3);
  case 4: return std::snprintf(out, room, "%s%.3fD%d", sign, mantissa, exponent);
  case 5: return std::snprintf(out, room, "%.2f%+d", mantissa, exponent);
  case 6: return std::snprintf(out, room, "%s%d", sign, static_cast<int>(mantissa * 1000.0));
  case 7: return std::snprintf(out, room, "%s.%04d", sign, static_cast<int>(mantissa * 1000.0));
  case 8: return std::snprintf(out, room, "%d.", static_cast<int>(mantissa * 100.0));
  default: return std::snprintf(out, room, "%s%.11f", sign, mantissa);
  }
}

} // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: gen_array <output-file> <ncol> <nrow>\n");
    return 2;
  }
  const long ncol = std::strtol(argv[2], nullptr, 10);
  const long nrow = std::strtol(argv[3], nullptr, 10);
  std::FILE* f = std::fopen(argv[1], "wb");
  if (f == nullptr || ncol < 0 || nrow < 0) {
    std::perror(argv[1]);
    return 1;
  }
  static char buffer[1 << 20];
  std::setvbuf(f, buffer, _IOFBF, sizeof buffer);
  std::fprintf(f, "%ld %ld\n", ncol, nrow);

  Sequence seq{0x5EED0A11A7ULL + static_cast<std::uint64_t>(ncol) * 31 +
               static_cast<std::uint64_t>(nrow)};
  std::string line;
  char value[64];
  for (long i = 0; i < nrow; ++i) {
    for (long j = 0; j < ncol; ++j) {
      if (j % 10 != 0) {
        const std::uint64_t s = seq.next() % 16;
        line += s == 0 ? ", " : s == 1 ? "\t" : " ";
      }
      const int n = format_value(seq, value, sizeof value);
      line.append(value, static_cast<std::size_t>(n));
      if (j % 10 == 9 || j + 1 == ncol) {
        line += '\n';
        std::fwrite(line.data(), 1, line.size(), f);
        line.clear();
      }
    }
    // A row without values still has its record.
    if (ncol == 0) std::fputc('\n', f);
  }
  if (std::fclose(f) != 0) {
    std::perror(argv[1]);
    return 1;
  }
  return 0;
}
