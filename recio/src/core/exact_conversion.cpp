// Exact conversion: kept significant digits and a scale to the nearest double or float.
#include "core/exact_conversion.h"

#include "core/powers.h"

#include <cassert>
#include <charconv>
#include <cmath>
#include <system_error>

namespace recio::scan {

template <class T, std::size_t Capacity> bool to_binary(Significand<Capacity>& s,
                                                        std::int64_t exponent, bool negative,
                                                        bool sticky, T& out) {
  const T sign = negative ? T(-1) : T(1);
  if (s.count == 0) {
    out = std::copysign(T(0), sign);
    return true;
  }
  std::int64_t scale = s.scale + exponent;
  const std::int64_t order = scale + static_cast<std::int64_t>(s.count);
  if (order >= DecimalRange<T>::overflow_order) return false;
  if (order <= DecimalRange<T>::zero_order) {
    out = std::copysign(T(0), sign);
    return true;
  }

  // Normalised token "digits[1]e<scale>", the exponent small by now.
  char* const buffer = s.digits;
  char* p = buffer + s.count;
  if (sticky && s.inexact) {
    *p++ = '1';
    --scale;
  }
  *p++ = 'e';
  const auto written = std::to_chars(p, buffer + sizeof s.digits, scale);
  assert(written.ec == std::errc{});

  T value{};
  const auto parsed = std::from_chars(buffer, written.ptr, value, std::chars_format::general);
  assert(parsed.ptr == written.ptr);
  if (parsed.ec == std::errc::result_out_of_range) {
    // Reported both for overflow and for underflow; the decimal order tells them apart.
    if (order > 0) return false;
    value = T(0);
  } else if (std::isinf(value)) {
    return false;
  }
  out = std::copysign(value, sign);
  return true;
}

template bool to_binary(Significand<real8_digits>&, std::int64_t, bool, bool, double&);
template bool to_binary(Significand<real4_digits>&, std::int64_t, bool, bool, float&);

} // namespace recio::scan
