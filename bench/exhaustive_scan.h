// The scanner sweep of the exhaustive check: every binary32 value written as tokens and read back.
#pragma once

#include <cstdint>

namespace exhaustive {

/// What the scanner sweep counted.
struct ScanCounts {
  std::uint64_t patterns = 0;   ///< bit patterns swept
  std::uint64_t tokens = 0;     ///< tokens written
  std::uint64_t reads = 0;      ///< readings of a token compared with its expected value
  std::uint64_t mismatches = 0; ///< readings that differ (value, refusal or stop)
  std::uint64_t ties = 0;       ///< tokens exactly halfway between two floats
  std::uint64_t by_stage[4] =
      {}; ///< the row reading: values decided by run, window, plain, grammar
  std::uint64_t grammar_alone = 0; ///< tokens also read by the grammar alone (1 pattern in 64)
};

/// Every bit pattern from first to last (inclusive) as a 4-byte real, written as decimal
/// tokens: its shortest and 9-digit forms in several spellings (E, D and Q exponents, the
/// sign-exponent form, a leading point, fixed form), and the points halfway to its upper
/// neighbour cut to 10 significant digits (just below, just above, and with a digit beyond
/// the tenth, which is dropped). Each token is read by scan_real4, by the plain reader, by
/// the driver (window, then plain reader), and in a record of all the pattern's tokens by
/// the run decoder with the driver and the grammar after it, as a statement reads a row.
/// Expected: the pattern itself for its own forms (the exact round trip), and for the cut
/// halfway points the neighbour the exact decimal expansion (tests/oracle) puts them
/// nearest to, ties to even, or the overflow refusal beyond the largest float.
ScanCounts sweep_scan(std::uint64_t first, std::uint64_t last, unsigned threads,
                      std::uint64_t max_print);

} // namespace exhaustive
