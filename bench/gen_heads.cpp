// Writes a head file of any number of records for timing kestrovan (700 records ~ 61 MB).
//
// Usage: gen_heads <output-file> <records>
//
// Records are laid out as the model writes them (86,988 bytes each: a 44-byte header,
// then 104 x 209 single-precision heads, least significant byte first). Stress period
// 1 has one step, later periods two, so record 685 is time step 2 of period 343. The
// heads are a fixed smooth field shifted by a small amount per record, so that the
// generator itself stays fast for files of several hundred megabytes.
#include "head_records.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr int nrow = 104;
constexpr int ncol = 209;

} // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: gen_heads <output-file> <records>\n");
    return 2;
  }
  const long records = std::strtol(argv[2], nullptr, 10);
  if (records < 0) {
    std::fprintf(stderr, "gen_heads: record count must not be negative\n");
    return 2;
  }
  std::vector<double> base(static_cast<std::size_t>(nrow * ncol));
  for (int r = 0; r < nrow; ++r)
    for (int c = 0; c < ncol; ++c)
      base[static_cast<std::size_t>(r * ncol + c)] =
          118.0 - 32.0 * c / (ncol - 1.0) + 0.2 * std::sin(r / 7.0) * std::cos(c / 11.0);

  std::FILE* out = std::fopen(argv[1], "wb");
  if (out == nullptr) {
    std::perror(argv[1]);
    return 1;
  }
  std::string rec(head_records::record_size(4, nrow, ncol), '\0');
  double total = 0.0;
  for (long n = 1; n <= records; ++n) {
    head_records::Header h;
    h.period = static_cast<std::int32_t>(n == 1 ? 1 : n / 2 + 1);
    h.step = static_cast<std::int32_t>(n == 1 ? 1 : n % 2 + 1);
    total += n == 1 ? 1.0 : 15.0;
    h.period_time = n == 1 ? 1.0 : 15.0 * h.step;
    h.total_time = total;
    h.columns = ncol;
    h.rows = nrow;
    const double shift = -0.0001 * total + 0.5 * std::sin(total / 58.0);
    head_records::write(rec.data(), h, 4, nrow, ncol, [&](std::size_t row, std::size_t col) {
      return base[(row - 1) * static_cast<std::size_t>(ncol) + (col - 1)] + shift;
    });
    if (std::fwrite(rec.data(), 1, rec.size(), out) != rec.size()) {
      std::perror(argv[1]);
      return 1;
    }
  }
  if (std::fclose(out) != 0) {
    std::perror(argv[1]);
    return 1;
  }
  return 0;
}
