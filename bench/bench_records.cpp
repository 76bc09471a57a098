// Micro-benchmarks of record cutting, stream reads, the free-format statement and the row statement.
#include "core/free_scan.h"
#include "core/record_layout.h"
#include "unit/unit.h"

#include "recio/console.h"
#include "recio/recio.h"

#include "head_records.h"
#include "sequence.h"

#include <benchmark/benchmark.h>

#include <unistd.h>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using bench::Sequence;

std::string scratch_path(const char* name) {
  return (std::filesystem::temp_directory_path() /
          (std::string("recio_bench_") + name + "_" + std::to_string(::getpid())))
      .string();
}

void write_file(const std::string& path, const std::string& bytes) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) std::abort();
  std::fclose(f);
}

// next_record over a 4 MiB file of listing-like lines of 40 to 140 bytes ending with
// CR LF; the unit is rewound whenever the file is used up.
void next_record_file(benchmark::State& state) {
  Sequence seq{0x4EC0};
  std::string bytes;
  while (bytes.size() < (4u << 20)) {
    const std::size_t n = 40 + seq.next() % 100;
    for (std::size_t i = 0; i < n; ++i) bytes.push_back(static_cast<char>('A' + seq.next() % 26));
    bytes += "\r\n";
  }
  const std::string path = scratch_path("records");
  write_file(path, bytes);
  constexpr int number = 71;
  if (recio::open_file_unit(number, path, path, recio::Disposition::open_existing,
                            recio::FileForm::formatted)
          .error)
    std::abort();
  recio::Unit& unit = *recio::unit_table().find(number);
  std::int64_t records = 0;
  for (auto _ : state) {
    std::string_view rec;
    recio::OsError error;
    const recio::ReadResult r = unit.next_record(rec, error);
    if (r != recio::ReadResult::ok) {
      if (unit.rewind()) std::abort();
      continue;
    }
    benchmark::DoNotOptimize(rec);
    ++records;
  }
  state.SetItemsProcessed(records);
  recio::close_unit(number);
  std::filesystem::remove(path);
}
BENCHMARK(next_record_file);

// 48 records of a head file of 209 x 104 heads in reals of `real_bytes`, in a scratch
// file.
std::string head_file(const char* name, std::size_t real_bytes) {
  head_records::Header h;
  std::string bytes;
  for (int k = 0; k < 48; ++k)
    bytes += head_records::bytes(h, real_bytes, 104, 209, [](std::size_t row, std::size_t col) {
      return 100.0f + static_cast<float>((row * 209 + col) % 97);
    });
  const std::string path = scratch_path(name);
  write_file(path, bytes);
  return path;
}

// read_stream of one saved head array: a 44-byte header (two counts, two times, a
// 16-byte label, three counts) and 209 x 104 4-byte reals, the 86,988-byte record of
// the head files; 48 records, rewound when used up.
void read_stream_heads(benchmark::State& state) {
  constexpr std::size_t cells = 209 * 104;
  const std::string path = head_file("heads", 4);
  constexpr int number = 72;
  recio::open_unit(number, path, recio::OpenStatus::old, recio::FileForm::binary);
  std::int32_t kstp = 0, kper = 0, ncol = 0, nrow = 0, ilay = 0;
  float pertim = 0, totim = 0;
  char text[16];
  std::vector<float> heads(cells);
  const recio::StreamItem items[] = {recio::StreamItem::int32(kstp),
                                     recio::StreamItem::int32(kper),
                                     recio::StreamItem::real32(pertim),
                                     recio::StreamItem::real32(totim),
                                     recio::StreamItem::text(text),
                                     recio::StreamItem::int32(ncol),
                                     recio::StreamItem::int32(nrow),
                                     recio::StreamItem::int32(ilay),
                                     recio::StreamItem::real32s(heads.data(), cells)};
  std::int64_t read = 0;
  for (auto _ : state) {
    recio::IoStatus status = 0;
    recio::read_stream(number, items, &status);
    if (status != 0) {
      recio::rewind_unit(number);
      continue;
    }
    benchmark::DoNotOptimize(heads.data());
    ++read;
  }
  state.SetBytesProcessed(read * static_cast<std::int64_t>(44 + cells * 4));
  recio::close_unit(number);
  std::filesystem::remove(path);
}
BENCHMARK(read_stream_heads);

// read_head_record of the same records, in 4-byte and in 8-byte reals (argument: the
// size), the heads straight into the array with scratch room after it.
void read_head_record_heads(benchmark::State& state) {
  const auto real_bytes = static_cast<std::size_t>(state.range(0));
  constexpr std::size_t cells = 209 * 104, room = 4096;
  const std::string path = head_file("head_records", real_bytes);
  constexpr int number = 73;
  recio::open_unit(number, path, recio::OpenStatus::old, recio::FileForm::binary);
  std::vector<double> storage(cells + room / 8);
  recio::HeadRecord<float> four;
  recio::HeadRecord<double> eight;
  four.heads = reinterpret_cast<float*>(storage.data());
  eight.heads = storage.data();
  four.rows = eight.rows = 104;
  four.columns = eight.columns = 209;
  four.room = eight.room = room;
  std::int64_t read = 0;
  for (auto _ : state) {
    recio::IoStatus status = 0;
    if (real_bytes == 8)
      recio::read_head_record(number, eight, &status);
    else
      recio::read_head_record(number, four, &status);
    if (status != 0) {
      recio::rewind_unit(number);
      continue;
    }
    benchmark::DoNotOptimize(storage.data());
    ++read;
  }
  state.SetBytesProcessed(
      read * static_cast<std::int64_t>(head_records::record_size(real_bytes, 104, 209)));
  recio::close_unit(number);
  std::filesystem::remove(path);
}
BENCHMARK(read_head_record_heads)->Arg(4)->Arg(8);

// Records handed out from memory, as a unit would hand them to a statement.
class MemoryRecords final : public recio::RecordSource {
public:
  explicit MemoryRecords(const std::vector<std::string>& records) : records_(records) {}
  recio::SourceResult next(std::string_view& rec) override {
    if (next_ == records_.size()) return recio::SourceResult::end;
    rec = records_[next_++];
    return recio::SourceResult::record;
  }
  std::size_t taken() const { return next_; }
  void restart() { next_ = 0; }

private:
  const std::vector<std::string>& records_;
  std::size_t next_ = 0;
};

// One free-format statement of the array tool per row: 3000 4-byte reals, ten to a
// record, in the mixed forms of the array files, under the console conventions.
void scan_free_row(benchmark::State& state) {
  Sequence seq{0x5CA7};
  constexpr std::size_t ncol = 3000;
  std::vector<std::string> records;
  std::string line;
  char value[64];
  for (std::size_t j = 0; j < ncol; ++j) {
    if (j % 10 != 0) line += (seq.next() % 16 == 0) ? ", " : " ";
    const double m = 1.0 + 8.999 * seq.unit();
    const int e = static_cast<int>(seq.next() % 9) - 4;
    switch (seq.next() % 4) {
    case 0: std::snprintf(value, sizeof value, "%.6f", m * std::pow(10.0, e % 3)); break;
    case 1: std::snprintf(value, sizeof value, "-%.4fE%+03d", m, e * 3); break;
    case 2: std::snprintf(value, sizeof value, "%.3fD%d", m, e); break;
    default: std::snprintf(value, sizeof value, "%d", static_cast<int>(m * 1000.0)); break;
    }
    line += value;
    if (j % 10 == 9) {
      records.push_back(line);
      line.clear();
    }
  }
  const recio::FreeRules rules{.cr_is_blank = false,
                               .lf_is_blank = false,
                               .paren_ends_token = false,
                               .star_value_is_repeat = true};
  std::vector<float> row(ncol);
  MemoryRecords source(records);
  for (auto _ : state) {
    source.restart();
    if (!recio::scan_free(source, rules, std::span<float>(row)).ok()) std::abort();
    benchmark::DoNotOptimize(row.data());
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * ncol));
}
BENCHMARK(scan_free_row);

// A row of the array tool: 3000 4-byte reals from 10^-4 to 10^5, half of them negative.
std::vector<float> array_row() {
  Sequence seq{0x1A70};
  constexpr std::size_t ncol = 3000;
  std::vector<float> row;
  for (std::size_t j = 0; j < ncol; ++j) {
    const double m =
        (1.0 + 8.999 * seq.unit()) * std::pow(10.0, static_cast<int>(seq.next() % 9) - 4);
    row.push_back(static_cast<float>((seq.next() & 1) != 0 ? -m : m));
  }
  return row;
}

// One write statement of the array tool per row: 3000 4-byte reals through
// "(7(1X,1PG14.7))", seven values to a record.
void lay_out_row(benchmark::State& state) {
  const std::vector<float> row = array_row();
  constexpr std::size_t ncol = 3000;
  const recio::FixedFormat format = recio::FixedFormat::parse("(7(1X,1PG14.7))");
  std::size_t bytes = 0;
  for (auto _ : state) {
    recio::RecordLayout layout(format, std::span<const float>(row), recio::TieRule::away_from_zero);
    for (;;) {
      std::string_view record;
      const recio::LayoutStep step = layout.next(record);
      if (step == recio::LayoutStep::item_error) std::abort();
      bytes += record.size();
      if (step == recio::LayoutStep::last_record) break;
    }
  }
  benchmark::DoNotOptimize(bytes);
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * ncol));
}
BENCHMARK(lay_out_row);

// The same statement as the array tool makes it, through the console set to a unit on
// /dev/null: the records go straight into the unit's held-back output, which is written
// every 256 KiB (a device keeps no record ends, a regular file would).
void write_row_unit(benchmark::State& state) {
  const std::vector<float> row = array_row();
  const recio::FixedFormat format = recio::FixedFormat::parse("(7(1X,1PG14.7))");
  constexpr int number = 73;
  if (recio::console_set::open_unit(number, "/dev/null", recio::OpenStatus::unknown) !=
      recio::console_set::IoOutcome::ok)
    std::abort();
  for (auto _ : state) recio::console_set::write_fixed(number, format, row);
  recio::console_set::close_unit(number);
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * row.size()));
}
BENCHMARK(write_row_unit);

} // namespace
