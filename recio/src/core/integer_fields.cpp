// Integer and logical fields: Iw, Iw.m and Lw (and G on integer and logical items).
#include "core/field_parts.h"

#include <cstdint>

namespace recio {

void layout_integer(char* out, int w, int m, SignControl sign, std::int64_t v) noexcept {
  if (w <= 0) return;
  if (m == 0 && v == 0) {
    fields::fill(out, w, ' ');
    return;
  }
  // |v| in unsigned arithmetic, so that -2^63 has its magnitude too.
  const std::uint64_t magnitude =
      v < 0 ? std::uint64_t{0} - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v);
  const int length = decimal_length(magnitude);
  const long long digits = std::max<long long>(length, m < 0 ? 1 : m);
  const char s = fields::sign_of(v < 0, sign);
  const long long needed = digits + (s != '\0' ? 1 : 0);
  if (needed > w) {
    fields::fill(out, w, '*');
    return;
  }
  char* p = out + (w - needed);
  fields::fill(out, w - needed, ' ');
  if (s != '\0') *p++ = s;
  fields::fill(p, digits - length, '0');
  write_digits(p + (digits - length), magnitude, length);
}

void layout_logical(char* out, int w, bool v) noexcept {
  if (w <= 0) return;
  fields::fill(out, w - 1, ' ');
  out[w - 1] = v ? 'T' : 'F';
}

} // namespace recio
