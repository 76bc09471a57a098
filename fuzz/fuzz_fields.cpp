// Differential fuzz target: every field descriptor with its statement modes against the big-integer reference.
//
// Each input picks an item kind and a descriptor for it: a real (its 4- or 8-byte bits)
// under F, E, D, ES, EN or G with a width up to 40, digits, an exponent width, a scale
// factor (now and then far outside the range E and G take) and sign control, under
// either tie rule; an 8-byte integer under Iw or Iw.m; or a logical under Lw. The
// library's field (layout_real, layout_integer, layout_logical) is compared with the
// reference layout of tests/oracle, built from the exact decimal expansion and the
// field rules; a descriptor error must be the reference's error, with nothing written.
// Any difference, or a byte written outside the field, aborts with both texts.
#include "core/field_layout.h"
#include "oracle/reference_notation.h"
#include "support/guarded_field.h"
#include "support/value_text.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

namespace oracle = recio::oracle;

constexpr const char* kinds[] = {"F", "E", "D", "ES", "EN", "G"};
constexpr recio::RealForm forms[] = {recio::RealForm::f,  recio::RealForm::e,  recio::RealForm::d,
                                     recio::RealForm::es, recio::RealForm::en, recio::RealForm::g};

[[noreturn]] void mismatch(const std::string& what, const std::string& expected,
                           const std::string& actual) {
  std::fprintf(stderr, "field mismatch in %s:\n  expected [%s]\n  actual   [%s]\n", what.c_str(),
               expected.c_str(), actual.c_str());
  std::abort();
}

// Runs one layout into a buffer with guard bytes behind the field.
template <class Write> std::string run_layout(const std::string& what, int w, Write write) {
  const test_support::GuardedField g = test_support::run_guarded(w, write);
  if (g.behind != std::string(test_support::guard_bytes, test_support::unwritten))
    mismatch(what + " (the bytes after the field)", "untouched", g.behind);
  return g.field;
}

std::string describe(const oracle::FieldSpec& s) {
  std::string text = "(";
  if (s.modes.plus) text += "SP,";
  text += std::to_string(s.modes.k) + "P," + s.kind + std::to_string(s.w);
  if (s.d >= 0) text += "." + std::to_string(s.d);
  if (s.e > 0) text += "E" + std::to_string(s.e);
  return text + ")";
}

void check_real(FuzzedDataProvider& fdp) {
  const bool four_byte = fdp.ConsumeBool();
  const double x =
      four_byte ? static_cast<double>(std::bit_cast<float>(fdp.ConsumeIntegral<std::uint32_t>()))
                : std::bit_cast<double>(fdp.ConsumeIntegral<std::uint64_t>());
  const int which = fdp.ConsumeIntegralInRange<int>(0, 5);
  oracle::FieldSpec field_spec;
  field_spec.kind = kinds[which];
  field_spec.w = fdp.ConsumeIntegralInRange<int>(1, 40);
  field_spec.d = fdp.ConsumeIntegralInRange<int>(0, std::min(field_spec.w, 24));
  const int e = fdp.ConsumeIntegralInRange<int>(0, 4);
  field_spec.e = (field_spec.kind == "F" || field_spec.kind == "D") ? 0 : e; // F and D take no Ee
  const bool far = fdp.ConsumeIntegralInRange<int>(0, 7) == 0;
  field_spec.modes.k = far ? fdp.ConsumeIntegralInRange<int>(-400, 400)
                           : fdp.ConsumeIntegralInRange<int>(-field_spec.d - 2, field_spec.d + 3);
  field_spec.modes.plus = fdp.ConsumeBool();
  const bool away = fdp.ConsumeBool();
  const recio::TieRule tie = away ? recio::TieRule::away_from_zero : recio::TieRule::to_even;

  const recio::RealField field{
      forms[which],
      field_spec.w,
      field_spec.d,
      field_spec.e,
      field_spec.modes.k,
      field_spec.modes.plus ? recio::SignControl::plus : recio::SignControl::no_plus};
  const std::string what =
      describe(field_spec) + (away ? " ties away " : " ties even ") + test_support::show(x);
  const std::string expected =
      oracle::reference_real(field_spec, x, oracle::exact_of(x),
                             away ? oracle::Tie::away_from_zero : oracle::Tie::to_even);
  recio::FieldError error = recio::FieldError::none;
  std::string actual = run_layout(
      what, field_spec.w, [&](char* out) { error = recio::layout_real(out, field, x, tie); });
  if (error != recio::real_field_error(field))
    mismatch(what + " (layout_real's error against real_field_error)", "the same", "another");
  if (error != recio::FieldError::none) {
    if (actual != std::string(static_cast<std::size_t>(field_spec.w), test_support::unwritten))
      mismatch(what + " (a refused field)", "nothing written", actual);
    actual = error == recio::FieldError::scale_factor_out_of_range ? "!scale_factor_out_of_range"
                                                                   : "!zero_digits_for_real";
  }
  if (actual != expected) mismatch(what, expected, actual);
}

void check_integer(FuzzedDataProvider& fdp) {
  const auto v = fdp.ConsumeIntegral<std::int64_t>();
  const int w = fdp.ConsumeIntegralInRange<int>(1, 25);
  const int m = fdp.ConsumeIntegralInRange<int>(-1, w);
  const bool plus = fdp.ConsumeBool();
  const std::string what = "I" + std::to_string(w) + (m >= 0 ? "." + std::to_string(m) : "") +
                           (plus ? " under SP of " : " of ") + std::to_string(v);
  const std::string actual = run_layout(what, w, [&](char* out) {
    recio::layout_integer(out, w, m, plus ? recio::SignControl::plus : recio::SignControl::no_plus,
                          v);
  });
  const std::string expected = oracle::field_i(w, m, plus, v);
  if (actual != expected) mismatch(what, expected, actual);
}

void check_logical(FuzzedDataProvider& fdp) {
  const bool v = fdp.ConsumeBool();
  const int w = fdp.ConsumeIntegralInRange<int>(1, 8);
  const std::string what = "L" + std::to_string(w) + (v ? " of true" : " of false");
  const std::string actual =
      run_layout(what, w, [&](char* out) { recio::layout_logical(out, w, v); });
  const std::string expected = oracle::field_l(w, v);
  if (actual != expected) mismatch(what, expected, actual);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider fdp(data, size);
  switch (fdp.ConsumeIntegralInRange<int>(0, 7)) {
  case 0: check_integer(fdp); break;
  case 1: check_logical(fdp); break;
  default: check_real(fdp); break; // reals most of the time
  }
  return 0;
}
