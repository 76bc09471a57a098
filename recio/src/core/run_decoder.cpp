// The run decoder: the values of an array row, plain numbers between blanks, many a call.
#include "core/number_scan.h"

#if defined(__SSE2__)

#include "core/plain_reader.h"
#include "core/powers.h"
#include "core/window_reader.h"

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

#include <emmintrin.h>

namespace recio::scan {
namespace {

// The class of a character after a value of a run: a blank (space, tab), a comma, a slash,
// or none of them (0).
enum : std::uint8_t { run_blank = 1, run_comma = 2, run_slash = 4 };

// The tables a run reads, in one place so that one register addresses them all.
// 10^-37 to 10^22 as doubles, 10^k at index k + run_pow10_first: a mantissa's sixteen
// digits times 10^(scale - (16 - count)), scale from -22 to 22 and 2 to 15 zeros after the
// digits, is its value without a division by a power of ten.
constexpr int run_pow10_first = small_pow10_last;
struct alignas(16) RunTables {
  std::array<ByteMask, 17> below;                        // below_position
  double pow10[run_pow10_first + pow10_double_last + 1]; // small_pow10, then pow10_double
  std::uint8_t separator[256]; // the class of each character after a value
};
constexpr RunTables run_tables = [] {
  RunTables t{};
  t.below = below_position;
  for (int k = -run_pow10_first; k <= pow10_double_last; ++k)
    t.pow10[k + run_pow10_first] =
        k < -pow10_double_last ? small_pow10[k + small_pow10_last] : pow10_double_of(k);
  t.separator[static_cast<unsigned char>(' ')] = run_blank;
  t.separator[static_cast<unsigned char>('\t')] = run_blank;
  t.separator[static_cast<unsigned char>(',')] = run_comma;
  t.separator[static_cast<unsigned char>('/')] = run_slash;
  return t;
}();

[[gnu::always_inline]] inline unsigned separator_class(char c) {
  return run_tables.separator[static_cast<unsigned char>(c)];
}

// The window of a run's value as it was read, after 16 bytes that are never part of a
// token, so that a load ending at the token's end needs no bounds and no shift of a
// register by a variable count.
struct alignas(16) RunBuffers {
  char window[32];
};

// read_short_real4 for a value of a run, from the window `x` of the `avail` characters at
// its start (Inside: more than 16 characters of text there). It takes the same numbers
// with the same value, but for those with a Q exponent, and the sixteenth character of the
// window never belongs to the token: a token of 15 characters or more, or one with a Q,
// then ends at a number character, where the run asks read_short_real4. Returns false for
// anything else.
template <bool Inside>
[[gnu::always_inline]] inline bool read_run_real4(__m128i x, std::size_t avail, RunBuffers& b,
                                                  float& out, unsigned& length) {
  x = _mm_or_si128(x, _mm_setr_epi8(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, -128));
  _mm_store_si128(reinterpret_cast<__m128i*>(b.window + 16), x);

  const __m128i values = _mm_sub_epi8(x, _mm_set1_epi8('0'));
  const __m128i digits = _mm_cmpeq_epi8(_mm_min_epu8(values, _mm_set1_epi8(9)), values);
  const __m128i points = _mm_cmpeq_epi8(x, _mm_set1_epi8('.'));
  const __m128i minuses = _mm_cmpeq_epi8(x, _mm_set1_epi8('-'));
  const __m128i signs = _mm_or_si128(minuses, _mm_cmpeq_epi8(x, _mm_set1_epi8('+')));
  // The exponent letters but Q: D, E, d and e, the characters that give 'e' when bits 0
  // and 5 are set. A Q ends the token here, so that the run hands it to read_short_real4.
  const __m128i letters = _mm_cmpeq_epi8(_mm_or_si128(x, _mm_set1_epi8(0x21)), _mm_set1_epi8('e'));
  const unsigned digit = byte_mask(digits);
  const unsigned point = byte_mask(points);
  const unsigned minus = byte_mask(minuses);
  const unsigned sign = byte_mask(signs);
  const unsigned letter = byte_mask(letters);
  const unsigned number = digit | point | sign | letter;

  // Up to 15: the sixteenth character is not a number's.
  const unsigned run = static_cast<unsigned>(__builtin_ctz(~number));
  length = Inside || run < avail ? run : static_cast<unsigned>(avail);
  const unsigned end = 1u << length;
  const unsigned token = end - 1;
  const unsigned at = static_cast<unsigned>(
      std::countr_zero(((letter | (sign & ~1u)) & token) | end)); // the exponent's start
  const unsigned at_bit = 1u << at;
  const unsigned mantissa = at_bit - 1; // a leading sign among it, as a zero digit
  const unsigned mantissa_point = point & mantissa;
  // The characters from the exponent's start on that are not digits: nothing, its letter
  // or sign, or a letter and a sign.
  const unsigned marks = token & ~digit & ~mantissa;
  const unsigned allowed = at_bit | ((at_bit << 1) & (letter << 1) & sign);
  const unsigned exponent_bit = marks + at_bit; // where the exponent's digits start
  // A second point, a mark where none may stand, three exponent digits or more, a sign
  // as the last character; and a mantissa without a digit.
  const unsigned fault = (mantissa_point & (mantissa_point - 1)) | (marks & ~allowed) |
                         (end & (0u - (exponent_bit << 3))) | ((sign << 1) & end);
  if (fault != 0 || (digit & mantissa) == 0) [[unlikely]]
    return false;
  // The minus signs that count: a leading one (bit 0) and the exponent's (above it).
  const unsigned negatives = minus & (marks | 1u);

  // The exponent's digits are the last zero to two of the token: the two characters
  // before its end, loaded together, and those that are not its digits shifted out.
  const unsigned exponent_first = static_cast<unsigned>(std::countr_zero(exponent_bit));
  std::uint16_t pair = 0;
  std::memcpy(&pair, b.window + 14 + length, 2);
  const unsigned kept_bytes = 0x0F0Fu << (8 * (exponent_first + 2 - length));
  const int exponent_value = static_cast<int>(((pair & kept_bytes) * 2561u >> 8) & 0xFF);
  const int exponent_negative = static_cast<int>(negatives > 1);

  // The mantissa: every character but a digit made a zero digit (a sign becomes a
  // leading zero), the point squeezed out, the characters from the end of the mantissa on
  // cleared; the sixteen digits combined, and the zeros after the mantissa's taken off by
  // an exact division.
  const unsigned has_point = mantissa_point != 0 ? 1u : 0u;
  const unsigned point_at = static_cast<unsigned>(std::countr_zero(mantissa_point | at_bit));
  const unsigned count = at - has_point; // 1 to 14 digits, a leading sign's zero included
  const __m128i kept = _mm_and_si128(values, digits);
  const __m128i before_point =
      _mm_load_si128(reinterpret_cast<const __m128i*>(run_tables.below[point_at].bytes));
  const __m128i aligned = _mm_and_si128(
      _mm_or_si128(_mm_and_si128(before_point, kept),
                   _mm_andnot_si128(before_point, _mm_srli_si128(kept, 1))),
      _mm_load_si128(reinterpret_cast<const __m128i*>(run_tables.below[count].bytes)));
  // The value is units x 10^(index - run_pow10_first): the sixteen digits, which have
  // 16 - count zeros after the mantissa's, and the power of ten that many lower; or, with
  // more than 10 digits, the mantissa's first ten significant digits as a whole number.
  const int exponent = exponent_negative != 0 ? -exponent_value : exponent_value;
  std::uint64_t units = sixteen_digits(aligned);
  int scale = static_cast<int>(point_at) - static_cast<int>(count);
  unsigned index =
      static_cast<unsigned>(static_cast<int>(point_at) + exponent + (run_pow10_first - 16));
  if (count > 10) [[unlikely]] {
    std::uint64_t w = static_cast<std::uint64_t>((uint128{units} * exact_tenths[16 - count]) >>
                                                 exact_tenths_shift);
    keep_ten_digits(w, scale);
    units = w;
    index = static_cast<unsigned>(scale + exponent + run_pow10_first);
  }
  scale += exponent;

  // The scale as read_short_real4 allows it. The double product is off the exact value
  // by less than 3 units of its last place (the units rounded to a double, the power of
  // ten, the product), so that it gives the exact conversion's float unless it lies near
  // a point halfway between two floats; read_short_real4 decides those.
  if (static_cast<unsigned>(scale + pow10_double_last) > 2 * pow10_double_last) [[unlikely]]
    return false;
  const double d = static_cast<double>(static_cast<std::int64_t>(units)) * run_tables.pow10[index];
  if (near_halfway(d)) [[unlikely]]
    return false;
  const std::uint32_t negative = (negatives & 1u) << 31;
  out = std::bit_cast<float>(std::bit_cast<std::uint32_t>(static_cast<float>(d)) | negative);
  return true;
}

} // namespace
} // namespace recio::scan

namespace recio {

std::size_t scan_real4_run(const char*& first, const char* last, std::size_t slack, float* out,
                           std::size_t count, RunStop& left) noexcept {
  using namespace scan;
  RunBuffers buffers{};
  left.at = nullptr;
  std::size_t stored = 0;    // values stored in out
  const char* at = first;    // the value to read next
  const char* taken = first; // just after the last value stored
  // Up to `inside`, more than 16 characters of text follow the start of a value: its
  // window, the character after it and the one after that lie within the text. Up to
  // `direct`, the window is read straight from memory (as load_window decides).
  const std::uintptr_t end_address = reinterpret_cast<std::uintptr_t>(last);
  const std::uintptr_t inside = end_address - 17;
  const std::uintptr_t direct = end_address + slack - 16;
  while (stored != count) {
    float v = 0.0f;
    unsigned length = 0;
    const char* p = nullptr;
    if (reinterpret_cast<std::uintptr_t>(at) <= inside) [[likely]] {
      if (read_run_real4<true>(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at)), 16, buffers,
                               v, length)) [[likely]] {
        p = at + length;
        if (const unsigned after = separator_class(*p); after != 0) [[likely]] {
          out[stored++] = v;
          taken = p;
          // Mostly one blank before the next value.
          if (after == run_blank && separator_class(p[1]) == 0) [[likely]] {
            at = p + 1;
            continue;
          }
          goto separator;
        }
      }
    } else {
      const std::size_t avail = static_cast<std::size_t>(last - at);
      const __m128i x = reinterpret_cast<std::uintptr_t>(at) <= direct
                            ? _mm_loadu_si128(reinterpret_cast<const __m128i*>(at))
                            : load_window(at, avail, slack);
      if (read_run_real4<false>(x, avail, buffers, v, length)) [[likely]] {
        p = at + length;
        if (p == last || separator_class(*p) != 0) [[likely]]
          goto store;
      }
    }
    // What the decoder declines (a Q exponent, a token it cannot hold, a value it
    // cannot decide, a number that does not end at a blank, comma or slash), the window
    // reader decides or declines in turn; its number is reported if the run cannot take it.
    length = read_short_real4(at, static_cast<std::size_t>(last - at), slack, v);
    if (length == 0) {
      left = {at, {nullptr, 0.0f, ScanStage::plain}};
      break;
    }
    p = at + length;
    if (p != last && separator_class(*p) == 0) {
      left = {at, {p, v, ScanStage::window}};
      break;
    }
  store:
    out[stored++] = v;
    taken = p;
    if (p == last) break;
  separator:
    // Blanks with at most one comma among them.
    while (p != last && separator_class(*p) == run_blank) ++p;
    if (p != last && *p == ',') {
      ++p;
      while (p != last && separator_class(*p) == run_blank) ++p;
    }
    if (p == last || *p == ',' || *p == '/') break;
    at = p;
  }
  first = taken;
  return stored;
}

} // namespace recio

#else

namespace recio {

// Without the window's instructions there is no run: every value goes to the driver.
std::size_t scan_real4_run(const char*&, const char*, std::size_t, float*, std::size_t,
                           RunStop& left) noexcept {
  left.at = nullptr;
  return 0;
}

} // namespace recio

#endif
