// Every documented field example of the format notation through the field layer: I, L, F, E, D, ES, EN and G.
#include "core/field_layout.h"
#include "oracle/notation_tables.h"
#include "oracle/reference_notation.h"
#include "support/guarded_field.h"
#include "support/value_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace recio {
namespace {

namespace notation = oracle::notation;
using notation::IntegerRow;
using notation::LogicalRow;
using notation::RealRow;
using notation::Ties;
using test_support::show;

RealForm form_of(const std::string& kind) {
  if (kind == "F") return RealForm::f;
  if (kind == "E") return RealForm::e;
  if (kind == "D") return RealForm::d;
  if (kind == "ES") return RealForm::es;
  if (kind == "EN") return RealForm::en;
  EXPECT_EQ(kind, "G") << "not a real descriptor";
  return RealForm::g;
}

SignControl sign_of(const oracle::FieldSpec& field_spec) {
  return field_spec.modes.plus ? SignControl::plus : SignControl::no_plus;
}

// The RealField of a row's descriptor text, "(SP,-5P,F7.3)" or "(1PE12.4)".
RealField real_field_of(std::string_view format) {
  const oracle::FieldSpec field_spec = oracle::parse_field_spec(format);
  return {form_of(field_spec.kind), field_spec.w,       field_spec.d, field_spec.e,
          field_spec.modes.k,       sign_of(field_spec)};
}

std::string_view reason_of(FieldError e) {
  switch (e) {
  case FieldError::none: return "none";
  case FieldError::scale_factor_out_of_range: return "scale_factor_out_of_range";
  case FieldError::zero_digits_for_real: return "zero_digits_for_real";
  }
  return "?";
}

std::vector<TieRule> ties_of(Ties t) {
  if (t == Ties::even) return {TieRule::to_even};
  if (t == Ties::away) return {TieRule::away_from_zero};
  return {TieRule::to_even, TieRule::away_from_zero};
}

const char* tie_name(TieRule t) { return t == TieRule::to_even ? "even" : "away"; }

// Lays x out under `f` into a guarded buffer: the field, or "!" and the reason when the
// layout refused (and then must have written nothing at all).
std::string real_layout(const RealField& f, double x, TieRule tie) {
  FieldError error = FieldError::none;
  const test_support::GuardedField g =
      test_support::run_guarded(f.w, [&](char* out) { error = layout_real(out, f, x, tie); });
  EXPECT_EQ(g.behind, std::string(test_support::guard_bytes, test_support::unwritten))
      << "wrote past the field";
  if (error != FieldError::none) {
    EXPECT_EQ(g.field, std::string(static_cast<std::size_t>(f.w), test_support::unwritten))
        << "a refused field wrote";
    EXPECT_EQ(real_field_error(f), error) << "the refusal is the descriptor's";
    return "!" + std::string(reason_of(error));
  }
  EXPECT_EQ(real_field_error(f), FieldError::none);
  EXPECT_EQ(g.field.find(test_support::unwritten), std::string::npos) << "a column left unwritten";
  return g.field;
}

void expect_real_rows(std::span<const RealRow> rows) {
  for (const RealRow& row : rows) {
    for (TieRule tie : ties_of(row.ties)) {
      SCOPED_TRACE(std::string(row.format) + " " + show(row.value) + " ties " + tie_name(tie));
      EXPECT_EQ(real_layout(real_field_of(row.format), row.value, tie),
                notation::expand_field(row.field));
    }
  }
}

std::string integer_layout(std::string_view format, std::int64_t v) {
  const oracle::FieldSpec field_spec = oracle::parse_field_spec(format);
  const int m = field_spec.kind == "I" ? field_spec.d : -1; // G takes an integer as Iw
  return test_support::run_guarded(
             field_spec.w,
             [&](char* out) { layout_integer(out, field_spec.w, m, sign_of(field_spec), v); })
      .field;
}

void expect_integer_rows(std::span<const IntegerRow> rows) {
  for (const IntegerRow& row : rows) {
    SCOPED_TRACE(std::string(row.format) + " " + std::to_string(row.value));
    EXPECT_EQ(integer_layout(row.format, row.value), row.field);
  }
}

void expect_logical_rows(std::span<const LogicalRow> rows) {
  for (const LogicalRow& row : rows) {
    SCOPED_TRACE(std::string(row.format) + (row.value ? " true" : " false"));
    const int w = oracle::parse_field_spec(row.format).w;
    EXPECT_EQ(
        test_support::run_guarded(w, [&](char* out) { layout_logical(out, w, row.value); }).field,
        row.field);
  }
}

TEST(FieldNotation, ExactDigitsAndRounding) { expect_real_rows(notation::rounding_rows); }

TEST(FieldNotation, IntegerFields) {
  expect_integer_rows(notation::integer_rows);
  expect_integer_rows(notation::general_integer_rows);
}

TEST(FieldNotation, LogicalFields) {
  expect_logical_rows(notation::logical_rows);
  expect_logical_rows(notation::general_logical_rows);
}

TEST(FieldNotation, FixedForm) { expect_real_rows(notation::fixed_rows); }

TEST(FieldNotation, ExponentForms) { expect_real_rows(notation::exponent_rows); }

TEST(FieldNotation, ScientificForm) { expect_real_rows(notation::scientific_rows); }

TEST(FieldNotation, EngineeringForm) { expect_real_rows(notation::engineering_rows); }

TEST(FieldNotation, GeneralFormPlainLayout) { expect_real_rows(notation::general_plain_rows); }

TEST(FieldNotation, GeneralFormScaleOneLayout) {
  expect_real_rows(notation::general_scale_one_rows);
}

TEST(FieldNotation, SpecialValuesInEveryKind) { expect_real_rows(notation::special_value_rows); }

TEST(FieldNotation, ModesInsideFields) {
  expect_real_rows(notation::mode_rows);
  expect_integer_rows(notation::mode_integer_rows);
  expect_logical_rows(notation::mode_logical_rows);
}

TEST(FieldNotation, DescriptorErrorsWhateverTheValue) {
  expect_real_rows(notation::field_error_rows);
  // The error is the descriptor's: every value under it, specials included, gets it.
  const struct {
    RealField field;
    FieldError error;
  } cases[] = {
      {{RealForm::e, 12, 4, 0, 6, SignControl::no_plus}, FieldError::scale_factor_out_of_range},
      {{RealForm::e, 12, 4, 0, 5, SignControl::no_plus}, FieldError::none},
      {{RealForm::e, 12, 4, 0, -3, SignControl::no_plus}, FieldError::none},
      {{RealForm::d, 12, 4, 0, -4, SignControl::plus}, FieldError::scale_factor_out_of_range},
      {{RealForm::e, 12, 0, 3, 0, SignControl::no_plus}, FieldError::scale_factor_out_of_range},
      {{RealForm::e, 12, 0, 0, 1, SignControl::no_plus}, FieldError::none},
      {{RealForm::g, 12, 4, 0, -4, SignControl::no_plus}, FieldError::scale_factor_out_of_range},
      {{RealForm::g, 12, 4, 2, 5, SignControl::no_plus}, FieldError::none},
      {{RealForm::g, 12, 0, 0, 1, SignControl::no_plus}, FieldError::zero_digits_for_real},
      {{RealForm::g, 12, 0, 0, 7, SignControl::no_plus}, FieldError::zero_digits_for_real},
      {{RealForm::es, 12, 4, 0, 60, SignControl::no_plus}, FieldError::none},
      {{RealForm::en, 12, 4, 0, -60, SignControl::no_plus}, FieldError::none},
      {{RealForm::f, 12, 0, 0, 1000000, SignControl::no_plus}, FieldError::none},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("form " + std::to_string(static_cast<int>(c.field.form)) + " d " +
                 std::to_string(c.field.d) + " k " + std::to_string(c.field.scale));
    EXPECT_EQ(real_field_error(c.field), c.error);
    for (double x : {0.0, -1.5, notation::dbl_nan, -notation::dbl_inf}) {
      char out[12];
      EXPECT_EQ(layout_real(out, c.field, x, TieRule::to_even), c.error);
    }
  }
}

// The reference layouts, which the exhaustive check and the fuzz targets trust, give every
// row as well.
TEST(FieldNotation, ReferenceLayoutsGiveEveryRow) {
  for (const auto& rows : notation::real_tables) {
    for (const RealRow& row : rows) {
      for (TieRule tie : ties_of(row.ties)) {
        SCOPED_TRACE(std::string(row.format) + " " + show(row.value) + " ties " + tie_name(tie));
        const oracle::Tie t =
            tie == TieRule::to_even ? oracle::Tie::to_even : oracle::Tie::away_from_zero;
        EXPECT_EQ(oracle::reference_real(oracle::parse_field_spec(row.format), row.value,
                                         oracle::exact_of(row.value), t),
                  notation::expand_field(row.field));
      }
    }
  }
  for (const auto& rows : notation::integer_tables) {
    for (const IntegerRow& row : rows) {
      SCOPED_TRACE(std::string(row.format) + " " + std::to_string(row.value));
      EXPECT_EQ(oracle::reference_integer(oracle::parse_field_spec(row.format), row.value),
                row.field);
    }
  }
}

// ---------------------------------------------------------------------------
// Beyond the documented examples

TEST(FieldNotation, GeneralFormWritesTheExactValueRoundedOnce) {
  // 0.1234565 is stored as 0.12345649999999999679...: to P = 15 digits it is
  // 0.123456500000000, halfway at 6 digits, but the value itself lies below the halfway
  // point, so away from zero must not carry. The same for 1234.565's lower neighbour.
  const RealField g15_6{RealForm::g, 15, 6, 0, 0, SignControl::no_plus};
  EXPECT_EQ(real_layout(g15_6, 0.1234565, TieRule::away_from_zero), "   0.123456    ");
  EXPECT_EQ(real_layout(g15_6, std::nextafter(1234.565, 0.0), TieRule::away_from_zero),
            "    1234.56    ");
  // Its upper neighbour, 0.12345650000000001067..., cuts to the same 15 digits, but lies
  // above the halfway point: it rounds up under either rule.
  EXPECT_EQ(real_layout(g15_6, std::nextafter(0.1234565, 1.0), TieRule::to_even),
            "   0.123457    ");
  const RealField g15_6e3{RealForm::g, 15, 6, 3, -2, SignControl::plus};
  EXPECT_EQ(real_layout(g15_6e3, 0.1234565, TieRule::away_from_zero), " +0.123456     ");
  // A judgement beyond the integer cut's 18 digits (P = 24 here) takes the whole expansion.
  const RealField g30_6{RealForm::g, 30, 6, 0, 0, SignControl::no_plus};
  EXPECT_EQ(real_layout(g30_6, 1234567.0, TieRule::to_even), std::string(18, ' ') + "0.123457E+07");
  EXPECT_EQ(real_layout(g30_6, 0.1234565, TieRule::away_from_zero),
            std::string(18, ' ') + "0.123456    ");
  EXPECT_EQ(real_layout(g30_6, 123456.5, TieRule::away_from_zero),
            std::string(19, ' ') + "123457.    ");
}

TEST(FieldNotation, NegativeScaleFactorsRoundAtTensAndBeyond) {
  // |x| x 10^k to d decimals rounds |x| at 10^-(d + k), here a unit of tens or more: to
  // the digits that reach it, to one unit when none does but more than half of it is
  // there, and halfway by the tie rule in both cases.
  const struct {
    const char* format;
    double value;
    const char* even;
    const char* away;
  } cases[] = {
      {"(-3PF8.1)", 1250.0, "     1.2", "     1.3"},
      {"(-3PF8.1)", 1350.0, "     1.4", "     1.4"},
      {"(-3PF8.1)", -1249.0, "    -1.2", "    -1.2"},
      {"(-5PF6.3)", 60.0, " 0.001", " 0.001"},
      {"(-5PF6.3)", 50.0, " 0.000", " 0.001"},
      {"(-5PF6.3)", -50.0, " 0.000", "-0.001"},
      {"(-5PF6.3)", 40.0, " 0.000", " 0.000"},
      {"(SP,-4PF6.1)", 449.9, "  +0.0", "  +0.0"},
      {"(-4PF6.1)", 950.0, "   0.1", "   0.1"},
      {"(-310PF8.1)", 1e308, "     0.0", "     0.0"},
      {"(-309PF8.1)", -1.5e308, "    -0.2", "    -0.2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.format) + " " + show(c.value));
    EXPECT_EQ(real_layout(real_field_of(c.format), c.value, TieRule::to_even), c.even);
    EXPECT_EQ(real_layout(real_field_of(c.format), c.value, TieRule::away_from_zero), c.away);
  }
}

TEST(FieldNotation, WidthsOfAMillionColumns) {
  constexpr int w = 1000000;
  const auto field = [](const RealField& f, double x) {
    return real_layout(f, x, TieRule::to_even);
  };
  const auto run = [](int n, char c) { return std::string(static_cast<std::size_t>(n), c); };
  // 999,990 decimals of -1.5.
  EXPECT_EQ(field({RealForm::f, w, 999990, 0, 0, SignControl::no_plus}, -1.5),
            "       -1.5" + run(999989, '0'));
  // An exponent part of 999,990 digits.
  EXPECT_EQ(field({RealForm::es, w, 3, 999990, 0, SignControl::plus}, 2.5e-7),
            "  +2.500E-" + run(999989, '0') + "7");
  // A scale factor that moves the one digit shown 999,989 places.
  EXPECT_EQ(field({RealForm::e, w, 999990, 7, -999989, SignControl::no_plus}, 1.0),
            "." + run(999989, '0') + "1E+0999990");
  // The same without Ee: an exponent beyond 999 does not fit.
  EXPECT_EQ(field({RealForm::e, w, 999990, 0, -999989, SignControl::no_plus}, 1.0), run(w, '*'));
  std::string i(w, '?');
  layout_integer(i.data(), w, w - 1, SignControl::no_plus, -7);
  EXPECT_EQ(i, "-" + run(w - 2, '0') + "7");
}

} // namespace
} // namespace recio
