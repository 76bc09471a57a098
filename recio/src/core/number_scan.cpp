// The number reader's driver: each value through its stages once, fastest first, to the grammar.
#include "core/number_scan.h"

#include "core/plain_reader.h"
#include "core/token_grammar.h"
#include "core/window_reader.h"

namespace recio {
namespace {

using scan::ends_token;

constexpr StageRead<float> real4_to_grammar{nullptr, 0.0f, ScanStage::grammar};

} // namespace

// The entries are flattened: each holds its own copy of the readers it tries, so that a
// value costs no call from one stage to the next.
[[gnu::flatten]] StageRead<float> read_real4(const char* first, const char* last, std::size_t slack,
                                             const TokenEnds& ends,
                                             StageRead<float> so_far) noexcept {
  if (so_far.stop != nullptr) {
    // The window reader's number, read in a run, ends at a character no number holds; the
    // plain reader would read the same number, so a token that goes on after it is the
    // grammar's.
    return ends_token(so_far.stop, last, ends) ? so_far : real4_to_grammar;
  }
#if defined(__SSE2__)
  if (so_far.stage <= ScanStage::window) {
    float v = 0.0f;
    const auto avail = static_cast<std::size_t>(last - first);
    if (const unsigned length = scan::read_short_real4(first, avail, slack, v); length != 0) {
      // The plain reader would read the same number: a token that goes on after it is the
      // grammar's.
      const char* const stop = first + length;
      return ends_token(stop, last, ends) ? StageRead<float>{stop, v, ScanStage::window}
                                          : real4_to_grammar;
    }
  }
#else
  static_cast<void>(slack);
#endif
  float v = 0.0f;
  if (const char* stop = scan::plain_real4(first, last, ends, v); stop != nullptr)
    return {stop, v, ScanStage::plain};
  return real4_to_grammar;
}

[[gnu::flatten]] const char* read_real8(const char* first, const char* last, const TokenEnds& ends,
                                        double& value) noexcept {
  return scan::plain_real8(first, last, ends, value);
}

[[gnu::flatten]] Real8Scan scan_real8(std::string_view token, ScanStage from) noexcept {
  const char* const last = token.data() + token.size();
  if (double v = 0.0; from <= ScanStage::plain &&
                      scan::plain_real8(token.data(), last, scan::cut_token, v) != nullptr)
    return {v, ScanError::none};
  return scan::real8_grammar(token);
}

[[gnu::flatten]] Real4Scan scan_real4(std::string_view token, ScanStage from) noexcept {
  const char* const last = token.data() + token.size();
  if (float v = 0.0f; from <= ScanStage::plain &&
                      scan::plain_real4(token.data(), last, scan::cut_token, v) != nullptr)
    return {v, ScanError::none};
  return scan::real4_grammar(token);
}

const char* scan_plain_real8(const char* first, const char* last, double& value) noexcept {
  return scan::plain_real8(first, last, scan::any_end, value);
}

const char* scan_plain_real4(const char* first, const char* last, float& value) noexcept {
  return scan::plain_real4(first, last, scan::any_end, value);
}

const char* scan_plain_real4(const char* first, const char* last, std::size_t slack,
                             float& value) noexcept {
#if defined(__SSE2__)
  const auto avail = static_cast<std::size_t>(last - first);
  if (const unsigned length = scan::read_short_real4(first, avail, slack, value); length != 0)
    return first + length;
#else
  static_cast<void>(slack);
#endif
  return scan::plain_real4(first, last, scan::any_end, value);
}

} // namespace recio
