// The scanner sweep: each binary32 value's decimal tokens through every stage of the number reader.
#include "exhaustive_scan.h"

#include "core/number_scan.h"
#include "oracle/exact_decimal.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <charconv>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace exhaustive {
namespace {

using recio::ScanError;
using recio::ScanStage;

// What a token must give: a bit pattern, or the overflow refusal.
struct Expected {
  // Read only when overflow is false; for a NaN, same() uses nothing of it but the sign.
  std::uint32_t bits = 0;
  bool overflow = false;
};

struct Token {
  std::string text;
  Expected want;
};

std::mutex print_mutex;
// Counts every reported mismatch, printed or not, so the limit can be tested without taking the
// mutex.
std::atomic<std::uint64_t> printed{0};
// Set by sweep_scan before any worker starts and only read after that, so it needs no atomic.
std::uint64_t print_limit = 50;

void report(std::uint32_t pattern, const char* reader, const std::string& token,
            const std::string& got, const Expected& want) {
  if (printed.fetch_add(1) >= print_limit) return;
  const std::lock_guard<std::mutex> lock(print_mutex);
  // The temporary string behind c_str() lives until the end of this full expression, so its
  // pointer stays valid for the whole printf call.
  std::printf("MISMATCH scan bits=0x%08" PRIx32 " %s \"%s\": got %s, expected %s\n", pattern,
              reader, token.c_str(), got.c_str(),
              want.overflow ? "overflow"
                            : ("0x" +
                               [&] {
                                 char b[16];
                                 std::snprintf(b, sizeof b, "%08" PRIx32, want.bits);
                                 return std::string(b);
                               }())
                                  .c_str());
  std::fflush(stdout);
}

std::string shown(float v) {
  char b[32];
  std::snprintf(b, sizeof b, "0x%08" PRIx32, std::bit_cast<std::uint32_t>(v));
  return b;
}

// Compares bit patterns rather than values, so -0 and +0 differ. No value can satisfy an expected
// overflow.
bool same(float v, const Expected& want) {
  if (want.overflow) return false;
  const std::uint32_t bits = std::bit_cast<std::uint32_t>(v);
  // A NaN's payload is ignored, but its sign must match.
  if (std::isnan(std::bit_cast<float>(want.bits)))
    return std::isnan(v) && (bits >> 31) == (want.bits >> 31);
  return bits == want.bits;
}

// The digits of a decimal and its exponent: value = 0.digits x 10^exponent.
struct Digits {
  std::string digits;
  int exponent = 0;
};

// std::to_chars's scientific form "d.ddde+XX" taken apart.
Digits scientific(float x, int precision) {
  char b[64];
  const auto r = precision < 0
                     ? std::to_chars(b, b + sizeof b, x, std::chars_format::scientific)
                     : std::to_chars(b, b + sizeof b, x, std::chars_format::scientific, precision);
  const std::string text(b, r.ptr);
  const std::size_t e = text.find('e');
  Digits d;
  for (std::size_t i = 0; i < e; ++i)
    if (text[i] != '.') d.digits += text[i];
  // Moving the point in front of the first digit raises the exponent by one: 150 prints as 1.5e+02
  // and becomes digits "15", exponent 3.
  d.exponent = std::stoi(text.substr(e + 1)) + 1;
  return d;
}

// The plus matters where no exponent letter is written, since the sign alone then separates the
// exponent from the digits.
std::string exponent_text(int e, bool plus) {
  return (e < 0 ? "-" : plus ? "+" : "") + std::to_string(e < 0 ? -e : e);
}

// The tokens of one finite magnitude (sign `s`): its own forms, then the cut halfway points.
void finite_tokens(float magnitude, const std::string& s, std::uint32_t sign_bit,
                   std::vector<Token>& out, std::uint64_t& ties) {
  // The magnitude carries no sign, so the token's sign is put back into the expected bits here.
  const Expected self{std::bit_cast<std::uint32_t>(magnitude) | sign_bit, false};
  const Digits shortest = scientific(magnitude, -1);
  // Nine significant digits are enough to identify any binary32 value, so these tokens must also
  // give the same bits.
  const Digits nine = scientific(magnitude, 8);
  const auto point_form = [](const Digits& d) {
    return d.digits.substr(0, 1) + (d.digits.size() > 1 ? "." + d.digits.substr(1) : "");
  };
  const std::string sh = point_form(shortest);
  const int e = shortest.exponent - 1; // for the form d.ddd
  char padded[16];
  std::snprintf(padded, sizeof padded, "%c%02d", e < 0 ? '-' : '+', e < 0 ? -e : e);
  out.push_back({s + sh + "E" + padded, self});
  out.push_back({s + sh + "D" + exponent_text(e, false), self});
  out.push_back({s + sh + exponent_text(e, true), self});
  // With the point in front of all digits the exponent is shortest.exponent, not e: 150 is 1.5D2
  // above but .15q3 here.
  out.push_back({s + "." + shortest.digits + "q" + exponent_text(shortest.exponent, false), self});
  // The bounds keep the zero padding short. Worked cases: digits "15" with exponent -2 give
  // 0.0015, "125" with 2 gives 12.5, and "15" with 3 gives 150. with a bare point.
  if (shortest.exponent >= -8 && shortest.exponent <= 10) {
    // Fixed form: "0.000ddd", "ddd.ddd", "ddd00." as the value's place requires.
    std::string fixed;
    const int whole = shortest.exponent;
    const std::string& d = shortest.digits;
    if (whole <= 0)
      fixed = "0." + std::string(static_cast<std::size_t>(-whole), '0') + d;
    else if (static_cast<std::size_t>(whole) >= d.size())
      fixed = d + std::string(static_cast<std::size_t>(whole) - d.size(), '0') + ".";
    else
      fixed = d.substr(0, static_cast<std::size_t>(whole)) + "." +
              d.substr(static_cast<std::size_t>(whole));
    out.push_back({s + fixed, self});
  }
  const int e9 = nine.exponent - 1;
  out.push_back({s + point_form(nine) + "e" + exponent_text(e9, true), self});
  out.push_back({s + "." + nine.digits + exponent_text(nine.exponent, true), self});
  // All nine digits stand before the implied point, hence exponent - 9: 150 becomes 150000000E-6.
  out.push_back({s + nine.digits + "E" + exponent_text(nine.exponent - 9, false), self});

  // The point halfway to the upper neighbour, exact in a double, cut to 10 digits: below
  // it (or on it, a tie), and one unit of the tenth digit above.
  const float up = std::nextafter(magnitude, std::numeric_limits<float>::infinity());
  // Above the largest finite value the next step would be 2^128, so the midpoint is then the bound
  // at which rounding overflows. Infinity would make the average useless.
  const double upper = std::isinf(up) ? 0x1p128 : static_cast<double>(up);
  const double mid = (static_cast<double>(magnitude) + upper) / 2;
  // Its first 16 digits correctly rounded begin with the first 10 cut, unless the six
  // after them are zeros (a tie, or a carry from nines); then the exact expansion decides.
  char b[40];
  // Precision 15 gives one digit, a point and 15 more, so b[0] and b + 2 to b + 10 hold the first
  // ten digits and b + 11 to b + 16 the last six.
  const auto r = std::to_chars(b, b + sizeof b, mid, std::chars_format::scientific, 15);
  std::string ten = std::string(1, b[0]) + std::string(b + 2, 9);
  bool tie = false;
  const char* const e_at = std::find(b, r.ptr, 'e');
  // The ten digits are used as an integer, so the printed exponent drops by nine.
  int scale = std::stoi(std::string(e_at + 1, static_cast<const char*>(r.ptr))) - 9;
  if (std::string_view(b + 11, 6) == "000000") {
    const recio::oracle::Decimal exact = recio::oracle::exact_decimal(mid);
    ten = exact.digits.substr(0, 10);
    // Ten digits or fewer means that the cut loses nothing and the token lies exactly on the
    // midpoint.
    tie = exact.digits.size() <= 10;
    // Padding keeps the scale right for short expansions: 8388608.5 has digits "83886085" and
    // exponent 7, and becomes 8388608500E-3.
    ten.resize(10, '0');
    scale = exact.exponent - 10;
  }
  const Expected above = std::isinf(up)
                             ? Expected{0, true}
                             : Expected{std::bit_cast<std::uint32_t>(up) | sign_bit, false};
  Expected below = self;
  if (tie) {
    ++ties;
    // Neighbouring patterns differ in their lowest bit, so an odd one sends the tie up: 8388608.5
    // stays at 8388608, while 8388609.5 goes to 8388610.
    if ((self.bits & 1) != 0) below = above; // the even neighbour
  }
  out.push_back({s + ten + "E" + exponent_text(scale, false), below});
  // The cut drops less than one unit of the tenth digit, so adding one passes the midpoint. That
  // unit is far smaller than the gap between floats, so the result still rounds to the upper
  // neighbour. A carry to eleven digits keeps its value.
  out.push_back(
      {s + std::to_string(std::stoull(ten) + 1) + "E" + exponent_text(scale, false), above});
  // A digit beyond the tenth is dropped, not rounded: the same as the cut alone.
  out.push_back({s + ten + "9" + exponent_text(scale - 1, true), below});
}

void tokens_of(std::uint32_t b, std::vector<Token>& out, std::uint64_t& ties) {
  out.clear();
  const float v = std::bit_cast<float>(b);
  const std::uint32_t sign_bit = b & 0x80000000u;
  const std::string s = sign_bit != 0 ? "-" : "";
  if (std::isnan(v)) {
    // All NaN patterns of one sign share this token and this quiet pattern, because the text
    // carries no payload.
    out.push_back({s + "NaN", {0x7fc00000u | sign_bit, false}});
  } else if (std::isinf(v)) {
    out.push_back({s + "INF", {b, false}});
    out.push_back({(sign_bit != 0 ? "-" : "+") + std::string("inf"), {b, false}});
  } else {
    // The sign travels in s and sign_bit, so negative zero is written with a minus and must come
    // back as 0x80000000.
    finite_tokens(std::fabs(v), s, sign_bit, out, ties);
  }
}

// The characters that end a token in a statement's record.
const recio::TokenEnds& token_ends() {
  // A function-local static is initialised once, even when several workers arrive here together.
  static const recio::TokenEnds ends = [] {
    recio::TokenEnds t{};
    for (char c : {' ', '\t', ',', '/'}) t[static_cast<unsigned char>(c)] = true;
    return t;
  }();
  return ends;
}

// Each worker has its own Checker, so the counts need no locking and the buffers are reused from
// one pattern to the next.
struct Checker {
  ScanCounts counts;
  std::string record;
  // Offsets rather than pointers, since record may reallocate while it grows.
  std::vector<std::size_t> starts;
  std::vector<float> row;

  // Counts one reading; `got` says what it gave, made only for a mismatch.
  template <class Got>
  void compare(std::uint32_t b, const char* reader, const Token& t, bool ok, Got got) {
    ++counts.reads;
    if (ok) return;
    ++counts.mismatches;
    report(b, reader, t.text, got(), t.want);
  }

  // A fast reader's result: declined, or the whole token with the expected value.
  void fast(std::uint32_t b, const char* reader, const Token& t, const char* first,
            const char* stop, float v) {
    // Declining is allowed and counts neither as a read nor as a mismatch; the token is then left
    // to a later stage.
    if (stop == nullptr) return;
    const bool whole = stop == first + t.text.size();
    // An overflow token can never pass here, so a fast reader has to decline it.
    compare(b, reader, t, whole && same(v, t.want), [&] {
      return whole ? shown(v) : "a stop after " + std::to_string(stop - first) + " characters";
    });
  }

  // Unlike a fast reader, this one may not decline: it must give the value, or exactly the
  // overflow refusal when that is wanted.
  void full(std::uint32_t b, const char* reader, const Token& t, const recio::Real4Scan& r) {
    const bool ok = t.want.overflow ? r.error == ScanError::real4_overflow
                                    : r.error == ScanError::none && same(r.value, t.want);
    compare(b, reader, t, ok, [&] {
      return r.error == ScanError::none ? shown(r.value)
                                        : "refusal " + std::to_string(static_cast<int>(r.error));
    });
  }

  void pattern(std::uint32_t b, const std::vector<Token>& tokens) {
    ++counts.patterns;
    static constexpr const char* separators[] = {" ", "  ", "\t", " , ", ", ", " "};
    record.clear();
    starts.clear();
    for (std::size_t k = 0; k < tokens.size(); ++k) {
      const Token& t = tokens[k];
      ++counts.tokens;
      full(b, "scan_real4", t, recio::scan_real4(t.text));
      // The grammar stage by itself runs for one pattern in 64; grammar_alone counts tokens, not
      // patterns.
      if ((b & 63) == 0) {
        ++counts.grammar_alone;
        full(b, "grammar", t, recio::scan_real4(t.text, ScanStage::grammar));
      }
      // Alone in a record, with a blank and digits after it that are not the token's.
      char text[96];
      static constexpr char after[] = " 7777777777777777";
      std::memcpy(text, t.text.data(), t.text.size());
      std::memcpy(text + t.text.size(), after, sizeof after);
      const char* const first = text;
      // The end takes in the blank but not the sevens, which are only slack. A reader that used
      // them would give a wrong stop or value.
      const char* const end = first + t.text.size() + 1;
      float v = 0.0f;
      const char* const stop = recio::scan_plain_real4(first, end, v);
      fast(b, "plain reader", t, first, stop, v);
      const recio::StageRead<float> r = recio::read_real4(first, end, 16, token_ends());
      fast(b, "driver", t, first, r.stop, r.value);
      // Mixing b into the index makes each gap go through all the separators as the patterns
      // advance.
      if (k != 0) record += separators[(b + k) % std::size(separators)];
      starts.push_back(record.size());
      record += t.text;
    }
    // First the record ends exactly at the last token with no slack; then the same row is read
    // again with text following it.
    row_of(b, tokens, record.size(), 0);
    record += "  and more text after the values";
    row_of(b, tokens, starts.back() + tokens.back().text.size(), 16);
  }

  // The tokens as a row of a record ending at `length` (slack bytes readable after it),
  // read as a statement reads it: runs, and the driver and the grammar for what a run leaves.
  void row_of(std::uint32_t b, const std::vector<Token>& tokens, std::size_t length,
              std::size_t slack) {
    // These pointers refer to the record's buffer, so the record must not change during this call.
    const char* const begin = record.data();
    const char* const last = begin + length;
    row.assign(tokens.size(), 0.0f);
    std::size_t k = 0;
    const char* p = begin;
    while (k < tokens.size()) {
      recio::RunStop left;
      const std::size_t n =
          recio::scan_real4_run(p, last, slack, row.data() + k, tokens.size() - k, left);
      for (std::size_t j = k; j < k + n; ++j)
        compare(b, "run", tokens[j], same(row[j], tokens[j].want), [&] { return shown(row[j]); });
      counts.by_stage[0] += n;
      k += n;
      if (k == tokens.size()) break;
      const char* value = begin + starts[k];
      // The run's partial result is handed on only if it belongs to this very token; otherwise the
      // driver starts afresh.
      const recio::StageRead<float> r =
          recio::read_real4(value, last, slack, token_ends(),
                            value == left.at ? left.read : recio::StageRead<float>{});
      if (r.stop != nullptr) {
        fast(b, "row driver", tokens[k], value, r.stop, r.value);
        ++counts.by_stage[static_cast<int>(r.stage)];
      } else {
        full(b, "row grammar", tokens[k], recio::scan_real4(tokens[k].text, ScanStage::grammar));
        // Slot 0 holds values taken by runs and slot 3 those left to the grammar; the driver's own
        // stage picks the slot otherwise.
        ++counts.by_stage[3];
      }
      // Every round settles at least this one token, so the loop ends even if each run reads
      // nothing.
      ++k;
      p = k < tokens.size() ? begin + starts[k] : last;
    }
  }
};

} // namespace

// Both ends are inclusive and first must not exceed last. The 64-bit counters let last be
// 0xffffffff without wrapping.
ScanCounts sweep_scan(std::uint64_t first, std::uint64_t last, unsigned threads,
                      std::uint64_t max_print) {
  print_limit = max_print;
  constexpr std::uint64_t chunk = 1u << 16;
  // Rounds up over last - first + 1 patterns: 0 to 65535 is one chunk, 0 to 65536 is two.
  const std::uint64_t chunks = (last - first + chunk) / chunk;
  std::atomic<std::uint64_t> next{0};
  std::atomic<std::uint64_t> done{0};
  // Sized before any thread starts, so the elements stay in place while the workers index them.
  std::vector<Checker> checkers(threads);
  std::vector<std::thread> workers;
  for (unsigned w = 0; w < threads; ++w) {
    // w is copied because the loop goes on changing it; everything else is shared by reference and
    // outlives the workers, which are joined below.
    workers.emplace_back([&, w] {
      std::vector<Token> tokens;
      for (;;) {
        const std::uint64_t c = next.fetch_add(1);
        if (c >= chunks) break;
        const std::uint64_t lo = first + c * chunk;
        const std::uint64_t hi = std::min(lo + chunk - 1, last);
        for (std::uint64_t b = lo; b <= hi; ++b) {
          tokens_of(static_cast<std::uint32_t>(b), tokens, checkers[w].counts.ties);
          checkers[w].pattern(static_cast<std::uint32_t>(b), tokens);
        }
        const std::uint64_t d = done.fetch_add(1) + 1;
        // The lower bound of 1 avoids a zero divisor when there are fewer than 20 chunks.
        if (d % std::max<std::uint64_t>(chunks / 20, 1) == 0) {
          const std::lock_guard<std::mutex> lock(print_mutex);
          std::fprintf(stderr, "scan: %5.1f%% of chunks done\n",
                       100.0 * static_cast<double>(d) / static_cast<double>(chunks));
        }
      }
    });
  }
  // The counts are plain integers, so they may be summed only after every worker has been joined.
  for (auto& t : workers) t.join();
  ScanCounts total;
  for (const Checker& c : checkers) {
    total.patterns += c.counts.patterns;
    total.tokens += c.counts.tokens;
    total.reads += c.counts.reads;
    total.mismatches += c.counts.mismatches;
    total.ties += c.counts.ties;
    total.grammar_alone += c.counts.grammar_alone;
    for (int s = 0; s < 4; ++s) total.by_stage[s] += c.counts.by_stage[s];
  }
  return total;
}

} // namespace exhaustive
