// A field descriptor with its statement modes, read from format text, and its reference field of a real, integer or logical item.
#pragma once

#include "reference_layouts.h"

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <string_view>

namespace recio::oracle {

/// One data descriptor and the modes in force before it: the kind ("F", "E", "D", "ES",
/// "EN", "G", "I", "L"), w, d (m for I; -1 when absent), e (0 without Ee), the scale
/// factor k and SP.
struct FieldSpec {
  std::string kind;
  int w = 0;
  int d = -1;
  int e = 0;
  Modes modes;
};

namespace notation_detail {

inline int read_number(std::string_view& s) {
  std::size_t n = 0;
  while (n < s.size() && std::isdigit(static_cast<unsigned char>(s[n])) != 0) ++n;
  if (n == 0) throw std::invalid_argument("a number expected");
  const int v = std::stoi(std::string(s.substr(0, n)));
  s.remove_prefix(n);
  return v;
}

} // namespace notation_detail

/// The descriptor of a format such as "(SP,-5P,F7.3)", "(1PE12.4)", "(G10.3E2)", "(I5.3)":
/// sign-control and scale-factor items (a kP written directly before the descriptor or
/// separated by a comma) and one data descriptor. Other formats throw
/// std::invalid_argument; the format parser is not what this reads.
inline FieldSpec parse_field_spec(std::string_view text) {
  using notation_detail::read_number;
  if (text.size() < 2 || text.front() != '(' || text.back() != ')')
    throw std::invalid_argument("not a parenthesised format");
  std::string_view s = text.substr(1, text.size() - 2);
  FieldSpec field_spec;
  for (;;) {
    if (s.starts_with("SP,")) {
      field_spec.modes.plus = true;
      s.remove_prefix(3);
    } else if (s.starts_with("SS,") || s.starts_with("S,")) {
      field_spec.modes.plus = false;
      s.remove_prefix(s[1] == 'S' ? 3 : 2);
    } else if (!s.empty() && (s[0] == '-' || s[0] == '+' ||
                              std::isdigit(static_cast<unsigned char>(s[0])) != 0)) {
      const int sign = s[0] == '-' ? -1 : 1;
      if (s[0] == '-' || s[0] == '+') s.remove_prefix(1);
      field_spec.modes.k = sign * read_number(s);
      if (s.empty() || s[0] != 'P') throw std::invalid_argument("a count before a descriptor");
      s.remove_prefix(1);
      if (!s.empty() && s[0] == ',') s.remove_prefix(1);
    } else {
      break;
    }
  }
  for (const char* kind : {"ES", "EN", "E", "D", "F", "G", "I", "L"}) {
    if (s.starts_with(kind)) {
      field_spec.kind = kind;
      s.remove_prefix(field_spec.kind.size());
      break;
    }
  }
  if (field_spec.kind.empty()) throw std::invalid_argument("no data descriptor");
  field_spec.w = read_number(s);
  if (!s.empty() && s[0] == '.') {
    s.remove_prefix(1);
    field_spec.d = read_number(s);
  }
  if (!s.empty() && s[0] == 'E') {
    s.remove_prefix(1);
    field_spec.e = read_number(s);
  }
  if (!s.empty()) throw std::invalid_argument("text after the descriptor");
  return field_spec;
}

/// The reason a real item under `field_spec` fails whatever its value, or "" when it takes one:
/// E and D need -d < k < d + 2; G needs d >= 1 and, under a scale factor other than 1,
/// the same range.
inline std::string real_field_error(const FieldSpec& field_spec) {
  const int k = field_spec.modes.k;
  const bool in_range = -field_spec.d < k && k < field_spec.d + 2;
  if (field_spec.kind == "E" || field_spec.kind == "D")
    return in_range ? "" : "scale_factor_out_of_range";
  if (field_spec.kind == "G") {
    if (field_spec.d == 0) return "zero_digits_for_real";
    if (k != 1 && !in_range) return "scale_factor_out_of_range";
  }
  return "";
}

/// The reference field of the real x (exact expansion `exact`) under `field_spec`, or "!" and
/// the reason of real_field_error.
inline std::string reference_real(const FieldSpec& field_spec, double x, const Decimal& exact,
                                  Tie tie, FieldNotes* notes = nullptr) {
  const std::string error = real_field_error(field_spec);
  if (!error.empty()) return "!" + error;
  const int w = field_spec.w;
  const int d = field_spec.d;
  if (field_spec.kind == "F") return field_f(w, d, x, exact, tie, notes, field_spec.modes);
  if (field_spec.kind == "E")
    return field_e(w, d, field_spec.e, x, exact, tie, notes, field_spec.modes);
  // Dw.d has no Ee; an exponent part with Ee has the letter E.
  if (field_spec.kind == "D")
    return field_e(w, d, field_spec.e, x, exact, tie, notes, field_spec.modes,
                   field_spec.e == 0 ? 'D' : 'E');
  if (field_spec.kind == "ES")
    return field_es(w, d, field_spec.e, x, exact, tie, notes, field_spec.modes);
  if (field_spec.kind == "EN")
    return field_en(w, d, field_spec.e, x, exact, tie, notes, field_spec.modes);
  if (field_spec.kind == "G") {
    if (field_spec.modes.k == 1)
      return field_g_scale1(w, d, x, exact, tie, notes, field_spec.modes, field_spec.e);
    return field_g(w, d, x, exact, tie, notes, field_spec.modes, field_spec.e);
  }
  throw std::invalid_argument("no real descriptor: " + field_spec.kind);
}

/// The reference field of an integer item under I or G (as Iw).
inline std::string reference_integer(const FieldSpec& field_spec, std::int64_t v) {
  if (field_spec.kind == "I") return field_i(field_spec.w, field_spec.d, field_spec.modes.plus, v);
  if (field_spec.kind == "G") return field_i(field_spec.w, -1, field_spec.modes.plus, v);
  throw std::invalid_argument("no integer descriptor: " + field_spec.kind);
}

/// The reference field of a logical item under L or G (as Lw).
inline std::string reference_logical(const FieldSpec& field_spec, bool v) {
  if (field_spec.kind == "L" || field_spec.kind == "G") return field_l(field_spec.w, v);
  throw std::invalid_argument("no logical descriptor: " + field_spec.kind);
}

} // namespace recio::oracle
