// Micro-benchmarks of the number scanner: 4-byte and 8-byte real tokens of arrays and listings.
#include "core/number_scan.h"

#include "sequence.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using bench::Sequence;

// Tokens in the mix of forms the array files hold: plain decimals, E and D exponents,
// exponents without a letter, whole numbers, ".5" and "5." forms, 12 significant digits.
std::vector<std::string> array_tokens(std::size_t count) {
  Sequence seq{0xA77A7};
  std::vector<std::string> tokens;
  char text[64];
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint64_t pick = seq.next();
    const char* sign = (pick & 1) != 0 ? "-" : "";
    const double m = 1.0 + 8.999 * seq.unit();
    const int e = static_cast<int>((pick >> 8) % 9) - 4;
    switch ((pick >> 4) % 10) {
    case 0:
    case 1:
    case 2: std::snprintf(text, sizeof text, "%s%.6f", sign, m * std::pow(10.0, e % 3)); break;
    case 3: std::snprintf(text, sizeof text, "%s%.4fE%+03d", sign, m, e * 3); break;
    case 4: std::snprintf(text, sizeof text, "%s%.3fD%d", sign, m, e); break;
    case 5: std::snprintf(text, sizeof text, "%.2f%+d", m, e); break;
    case 6: std::snprintf(text, sizeof text, "%s%d", sign, static_cast<int>(m * 1000.0)); break;
    case 7: std::snprintf(text, sizeof text, "%s.%04d", sign, static_cast<int>(m * 1000.0)); break;
    case 8: std::snprintf(text, sizeof text, "%d.", static_cast<int>(m * 100.0)); break;
    default: std::snprintf(text, sizeof text, "%s%.11f", sign, m); break;
    }
    tokens.emplace_back(text);
  }
  return tokens;
}

// Flow values as the listings print them: 17 significant digits in E form, and the
// shorter forms of the conductivity arrays.
std::vector<std::string> listing_tokens(std::size_t count) {
  Sequence seq{0x715717};
  std::vector<std::string> tokens;
  char text[64];
  for (std::size_t i = 0; i < count; ++i) {
    const double v = (seq.unit() - 0.5) * std::pow(10.0, static_cast<int>(seq.next() % 12) - 6);
    if (i % 2 == 0)
      std::snprintf(text, sizeof text, "%.16E", v);
    else
      std::snprintf(text, sizeof text, "%.6G", v);
    tokens.emplace_back(text);
  }
  return tokens;
}

constexpr std::size_t corpus_size = 4096;

void scan_real4_array(benchmark::State& state) {
  const auto tokens = array_tokens(corpus_size);
  for (auto _ : state) {
    for (const std::string& t : tokens) benchmark::DoNotOptimize(recio::scan_real4(t));
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(tokens.size()));
}
BENCHMARK(scan_real4_array);

// Records of ten array tokens as the array files hold them, mostly one blank between
// values, now and then a comma or a tab, each record followed by the bytes a unit lets
// the scanner read past its end.
struct ArrayRecords {
  struct Value {
    std::size_t start, record_end; // where in text the value and its record end
  };
  struct Record {
    std::size_t start, end, values; // where in text, and how many values
  };
  std::string text;
  std::vector<Value> values;
  std::vector<Record> records;
};

ArrayRecords array_records(const std::vector<std::string>& tokens) {
  ArrayRecords a;
  Sequence seq{0x5E9A};
  for (std::size_t i = 0; i < tokens.size(); i += 10) {
    const std::size_t start = a.text.size();
    const std::size_t first = a.values.size();
    for (std::size_t k = i; k < i + 10 && k < tokens.size(); ++k) {
      if (k != i) {
        const std::uint64_t pick = seq.next() % 16;
        a.text += pick == 0 ? ", " : pick == 1 ? "\t" : " ";
      }
      a.values.push_back({a.text.size(), 0});
      a.text += tokens[k];
    }
    for (std::size_t k = first; k < a.values.size(); ++k) a.values[k].record_end = a.text.size();
    a.records.push_back({start, a.text.size(), a.values.size() - first});
    a.text += '\n';
  }
  a.text.append(16, ' ');
  return a;
}

// The records read as runs, the way a row statement reads them.
void scan_real4_run_array(benchmark::State& state) {
  const auto tokens = array_tokens(corpus_size);
  const ArrayRecords a = array_records(tokens);
  std::vector<float> out(16);
  for (auto _ : state) {
    for (const ArrayRecords::Record& r : a.records) {
      const char* p = a.text.data() + r.start;
      const char* const last = a.text.data() + r.end;
      std::size_t taken = 0;
      while (taken < r.values) {
        const std::size_t n = recio::scan_real4_run(p, last, 16, out.data(), r.values - taken);
        if (n == 0) std::abort(); // every token of the corpus is a plain number
        taken += n;
        while (p != last && (*p == ' ' || *p == ',' || *p == '\t')) ++p;
      }
      benchmark::DoNotOptimize(out.data());
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(tokens.size()));
}
BENCHMARK(scan_real4_run_array);

// The same records, each value read on its own from one window with its start known
// beforehand: the cost of the conversions without the run's search for the next value,
// and with nothing that ties one value's start to the one before.
void scan_real4_window_array(benchmark::State& state) {
  const auto tokens = array_tokens(corpus_size);
  const ArrayRecords a = array_records(tokens);
  std::vector<float> out(a.values.size());
  for (auto _ : state) {
    for (std::size_t k = 0; k < a.values.size(); ++k) {
      const char* const p = a.text.data() + a.values[k].start;
      if (recio::scan_plain_real4(p, a.text.data() + a.values[k].record_end, 16, out[k]) == nullptr)
        std::abort(); // every token of the corpus is a plain number
    }
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(tokens.size()));
}
BENCHMARK(scan_real4_window_array);

void scan_real8_array(benchmark::State& state) {
  const auto tokens = array_tokens(corpus_size);
  for (auto _ : state) {
    for (const std::string& t : tokens) benchmark::DoNotOptimize(recio::scan_real8(t));
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(tokens.size()));
}
BENCHMARK(scan_real8_array);

void scan_real8_listing(benchmark::State& state) {
  const auto tokens = listing_tokens(corpus_size);
  for (auto _ : state) {
    for (const std::string& t : tokens) benchmark::DoNotOptimize(recio::scan_real8(t));
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(tokens.size()));
}
BENCHMARK(scan_real8_listing);

} // namespace
