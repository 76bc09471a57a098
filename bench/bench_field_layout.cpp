// Micro-benchmarks of the digit core per field: G15.6, F10.5, 1PG14.7 (also in records), the 24-column field, the notation's other descriptors.
#include "core/field_layout.h"
#include "core/float_fields.h"
#include "core/number_scan.h"

#include "sequence.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

using bench::Sequence;

constexpr std::size_t corpus_size = 4096;

// Doubles of the conductivity arrays and flow listings: signed, from 10^-6 to 10^8.
std::vector<double> doubles() {
  Sequence seq{0xD0B1E};
  std::vector<double> v;
  for (std::size_t i = 0; i < corpus_size; ++i) {
    const double m = 1.0 + 9.0 * seq.unit();
    const double x = m * std::pow(10.0, static_cast<int>(seq.next() % 15) - 6);
    v.push_back((seq.next() & 1) != 0 ? -x : x);
  }
  return v;
}

// 4-byte reals as the array files give them: the values of their decimal texts, from
// 10^-4 to 10^5, with some of 7 or more significant digits.
std::vector<float> floats() {
  Sequence seq{0xF10A7};
  std::vector<float> v;
  char text[64];
  for (std::size_t i = 0; i < corpus_size; ++i) {
    const double m = 1.0 + 8.999 * seq.unit();
    const int e = static_cast<int>(seq.next() % 9) - 4;
    std::snprintf(text, sizeof text, "%.*fE%d", static_cast<int>(seq.next() % 8), m, e);
    v.push_back(recio::scan_real4(text).value * ((seq.next() & 1) != 0 ? -1.0f : 1.0f));
  }
  return v;
}

void layout_g15_6(benchmark::State& state) {
  const auto values = doubles();
  char field[15];
  for (auto _ : state) {
    for (double x : values) {
      recio::layout_g(field, 15, 6, x, recio::TieRule::to_even);
      benchmark::DoNotOptimize(field);
    }
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * values.size()));
}
BENCHMARK(layout_g15_6);

void layout_real24(benchmark::State& state) {
  const auto values = doubles();
  char field[recio::real24_width];
  for (auto _ : state) {
    for (double x : values) {
      recio::layout_real24(field, x);
      benchmark::DoNotOptimize(field);
    }
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * values.size()));
}
BENCHMARK(layout_real24);

void layout_f10_5(benchmark::State& state) {
  const auto values = floats();
  char field[10];
  for (auto _ : state) {
    for (float x : values) {
      recio::layout_f(field, 10, 5, x, recio::TieRule::to_even);
      benchmark::DoNotOptimize(field);
    }
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * values.size()));
}
BENCHMARK(layout_f10_5);

void layout_1pg14_7(benchmark::State& state) {
  const auto values = floats();
  char field[14];
  for (auto _ : state) {
    for (float x : values) {
      recio::layout_g_scale1(field, 14, 7, x, recio::TieRule::away_from_zero);
      benchmark::DoNotOptimize(field);
    }
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * values.size()));
}
BENCHMARK(layout_1pg14_7);

// The same values as the array tool's rows lay them out: seven fields of a blank and
// 1PG14.7 to a record, CR LF after each, one call for all of them.
void layout_1pg14_7_records(benchmark::State& state) {
  const auto values = floats();
  std::vector<char> records(values.size() * 16 + 64);
  for (auto _ : state) {
    recio::layout_g14_7_records(records.data(), values, 7, "\r\n", recio::TieRule::away_from_zero);
    benchmark::DoNotOptimize(records.data());
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * values.size()));
}
BENCHMARK(layout_1pg14_7_records);

// The notation's further descriptors through layout_real, on the same doubles.
void layout_real_field(benchmark::State& state, recio::RealField f) {
  const auto values = doubles();
  std::vector<char> field(static_cast<std::size_t>(f.w));
  for (auto _ : state) {
    for (double x : values) {
      recio::layout_real(field.data(), f, x, recio::TieRule::to_even);
      benchmark::DoNotOptimize(field.data());
    }
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * values.size()));
}
using recio::RealForm;
using recio::SignControl;
BENCHMARK_CAPTURE(layout_real_field, e15_7, {RealForm::e, 15, 7, 0, 0, SignControl::no_plus});
BENCHMARK_CAPTURE(layout_real_field, 1pe15_7, {RealForm::e, 15, 7, 0, 1, SignControl::no_plus});
BENCHMARK_CAPTURE(layout_real_field, es14_7, {RealForm::es, 14, 7, 0, 0, SignControl::no_plus});
BENCHMARK_CAPTURE(layout_real_field, en12_3, {RealForm::en, 12, 3, 0, 0, SignControl::no_plus});
BENCHMARK_CAPTURE(layout_real_field, d24_16, {RealForm::d, 24, 16, 0, 0, SignControl::no_plus});
BENCHMARK_CAPTURE(layout_real_field, sp_f10_5, {RealForm::f, 10, 5, 0, 0, SignControl::plus});
BENCHMARK_CAPTURE(layout_real_field, sp_g15_6e3, {RealForm::g, 15, 6, 3, 0, SignControl::plus});
BENCHMARK_CAPTURE(layout_real_field, g25_16, {RealForm::g, 25, 16, 0, 0, SignControl::no_plus});

// Iw of 8-byte integers of every length.
void layout_i20(benchmark::State& state) {
  Sequence seq{0x1A7E6};
  std::vector<std::int64_t> values;
  for (std::size_t i = 0; i < corpus_size; ++i) {
    values.push_back(static_cast<std::int64_t>(seq.next() >> (seq.next() % 64)) *
                     ((seq.next() & 1) != 0 ? -1 : 1));
  }
  char field[20];
  for (auto _ : state) {
    for (std::int64_t v : values) {
      recio::layout_integer(field, 20, -1, recio::SignControl::no_plus, v);
      benchmark::DoNotOptimize(field);
    }
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * values.size()));
}
BENCHMARK(layout_i20);

} // namespace
