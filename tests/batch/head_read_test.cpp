// Head records: header and heads of any grid in 4- or 8-byte reals, the end of the file, refusals, headers that do not fit.
#include "head_records.h"
#include "support/refused_reads.h"
#include "support/scratch_dir.h"
#include "support/test_bytes.h"
#include "support/tool_run.h"

#include "os/os_file.h"
#include "unit/report.h"

#include <recio/recio.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

using recio::HeadRecord;
using recio::IoStatus;
using test_support::counted_read;
using test_support::escape_regex;
using test_support::failure_head_pattern;
using test_support::largest_later_read;
using test_support::le32;
using test_support::reads_allowed;
using test_support::reads_seen;
using test_support::refuse_later_reads;
using test_support::short_read_limit;

constexpr int unit = 2;
constexpr unsigned char fill = 0xEE;

// The layout a file is written and read in: the size of its reals and its grid.
struct Grid {
  std::size_t real_bytes;
  std::int32_t rows;
  std::int32_t columns;

  std::size_t cells() const {
    return static_cast<std::size_t>(rows) * static_cast<std::size_t>(columns);
  }
  std::size_t header_bytes() const { return head_records::header_size(real_bytes); }
  std::size_t record_bytes() const { return header_bytes() + real_bytes * cells(); }
  std::string what() const {
    return std::to_string(real_bytes) + "-byte reals, " + std::to_string(rows) + " x " +
           std::to_string(columns);
  }
};

// Grids of every shape the reader meets: the model's, one cell, no heads at all (a row
// count or a column count of 0), a small one, in both sizes of reals.
const Grid grids[] = {{4, 104, 209}, {4, 1, 1}, {4, 0, 5}, {4, 3, 7},
                      {8, 104, 209}, {8, 1, 1}, {8, 5, 0}, {8, 3, 7}};

// The header of record `r` (counted from 1): every field different from record to
// record, the counts those of the grid.
head_records::Header header_of(const Grid& g, int r, std::int32_t layer = 1) {
  head_records::Header h;
  h.step = r;
  h.period = 10 + r;
  h.period_time = 0.5 * r;
  h.total_time = 100.25 * r + 1.0 / 3.0;
  h.label = r % 2 == 1 ? "            HEAD" : "   HEAD (DOUBLE)";
  h.columns = g.columns;
  h.rows = g.rows;
  h.layer = layer;
  return h;
}

// A head of record `r` whose bits differ from cell to cell and from record to record.
double head_at(int r, std::size_t row, std::size_t column) {
  return 100.0 + r + static_cast<double>(row) / 8.0 + static_cast<double>(column) / 1024.0 +
         1e-9 * static_cast<double>(column);
}

std::string record_bytes(const Grid& g, const head_records::Header& h, int r) {
  return head_records::bytes(
      h, g.real_bytes, static_cast<std::size_t>(g.rows), static_cast<std::size_t>(g.columns),
      [&](std::size_t row, std::size_t col) { return head_at(r, row, col); });
}

std::string record_bytes(const Grid& g, int r, std::int32_t layer = 1) {
  return record_bytes(g, header_of(g, r, layer), r);
}

// A program's array for records of `g`: `layers` blocks and `room` bytes of scratch after
// them, every byte the fill byte before the first read.
template <typename Real> struct Array {
  Array(const Grid& g, std::int32_t layers = 1, std::size_t room = 0)
      : storage(static_cast<std::size_t>(layers) * g.cells() + room / sizeof(Real) + 1) {
    std::memset(storage.data(), fill, storage.size() * sizeof(Real));
    std::memset(&record.header, fill, sizeof record.header);
    record.heads = storage.data();
    record.rows = g.rows;
    record.columns = g.columns;
    record.layers = layers;
    record.room = room;
  }
  // Bytes of the header as the file holds it.
  std::string header_image() const {
    return std::string(reinterpret_cast<const char*>(&record.header), 36 + 2 * sizeof(Real));
  }
  // Bytes of block `layer` (1 for the first).
  std::string block(const Grid& g, std::size_t layer = 1) const {
    return std::string(reinterpret_cast<const char*>(storage.data() + (layer - 1) * g.cells()),
                       g.cells() * sizeof(Real));
  }

  std::vector<Real> storage;
  HeadRecord<Real> record;
};

// Calls `f` with a real of the grid's size (its value means nothing), or with an array
// for records of the grid.
template <typename F> void with_real(const Grid& g, F&& f) {
  if (g.real_bytes == 8)
    f(0.0);
  else
    f(0.0f);
}
template <typename F> void with_array(const Grid& g, std::int32_t layers, std::size_t room, F&& f) {
  with_real(g, [&](auto real) {
    Array<decltype(real)> a(g, layers, room);
    f(a);
  });
}

// `bytes` bytes of the fill byte.
std::string filled(std::size_t bytes) { return std::string(bytes, static_cast<char>(fill)); }

class HeadRead : public test_support::ScratchDirTest {
protected:
  // Writes `bytes` to "h.hds" and opens it as a binary unit.
  void open_bytes(const std::string& bytes) {
    recio::close_unit(unit);
    dir().write("h.hds", bytes);
    recio::open_unit(unit, "h.hds", recio::OpenStatus::old, recio::FileForm::binary);
  }

  template <typename Real> void whole_records_then_end(const Grid& g);
  template <typename Real> void file_ending_inside(const Grid& g);
};

// ---------------------------------------------------------------------------
// Whole records and the end of the records

template <typename Real> void HeadRead::whole_records_then_end(const Grid& g) {
  constexpr int records = 3;
  std::string file;
  for (int r = 1; r <= records; ++r) file += record_bytes(g, r);
  open_bytes(file);
  // Room after the heads, which the reads may use as scratch.
  Array<Real> a(g, 1, 64);
  for (int r = 1; r <= records; ++r) {
    SCOPED_TRACE("record " + std::to_string(r));
    IoStatus status = 99;
    recio::read_head_record(unit, a.record, &status);
    ASSERT_EQ(status, 0);
    const std::size_t start = static_cast<std::size_t>(r - 1) * g.record_bytes();
    EXPECT_EQ(a.header_image(), file.substr(start, g.header_bytes()));
    EXPECT_EQ(a.record.header.step, r);
    EXPECT_EQ(a.record.header.period, 10 + r);
    EXPECT_EQ(a.record.header.period_time, static_cast<Real>(0.5 * r));
    EXPECT_EQ(a.record.header.total_time, static_cast<Real>(100.25 * r + 1.0 / 3.0));
    EXPECT_EQ(a.record.header.layer, 1);
    EXPECT_TRUE(a.block(g) == file.substr(start + g.header_bytes(), g.cells() * sizeof(Real)));
    if (g.cells() > 0) {
      EXPECT_EQ(a.storage[0], static_cast<Real>(head_at(r, 1, 1)));
      EXPECT_EQ(a.storage[g.cells() - 1],
                static_cast<Real>(head_at(r, static_cast<std::size_t>(g.rows),
                                          static_cast<std::size_t>(g.columns))));
    }
    EXPECT_EQ(recio::unit_position(unit), start + g.record_bytes());
  }

  // At the end of the records: -1, nothing changed, and again on the next read.
  const std::string header = a.header_image(), heads = a.block(g);
  for (int again = 0; again < 2; ++again) {
    IoStatus status = 99;
    recio::read_head_record(unit, a.record, &status);
    EXPECT_EQ(status, -1);
    EXPECT_EQ(a.header_image(), header);
    EXPECT_TRUE(a.block(g) == heads);
    EXPECT_EQ(recio::unit_position(unit), file.size());
  }
}

TEST_F(HeadRead, WholeRecordsThenMinusOne) {
  for (const Grid& g : grids) {
    SCOPED_TRACE(g.what());
    with_real(g, [&](auto real) { whole_records_then_end<decltype(real)>(g); });
  }
  // An empty file is the end of the records at once.
  open_bytes("");
  Array<float> a(grids[0]);
  IoStatus status = 99;
  recio::read_head_record(unit, a.record, &status);
  EXPECT_EQ(status, -1);
  EXPECT_EQ(a.header_image(), filled(44));
}

// A record's heads fill the block of its layer and nothing else; the room after the
// last block is the only scratch (the records after the buffer's first fill are read
// straight into their blocks, with the next header read ahead).
TEST_F(HeadRead, EachLayerFillsItsBlock) {
  const Grid g = grids[0];
  const std::int32_t layers[] = {2, 3, 1, 1, 2, 1, 3, 3, 1, 2};
  std::string file;
  for (int r = 1; r <= 10; ++r) file += record_bytes(g, r, layers[r - 1]);
  open_bytes(file);
  Array<float> a(g, 3, 4096);
  for (int r = 1; r <= 10; ++r) {
    SCOPED_TRACE("record " + std::to_string(r) + ", layer " + std::to_string(layers[r - 1]));
    const auto layer = static_cast<std::size_t>(layers[r - 1]);
    std::string before[4];
    for (std::size_t l = 1; l <= 3; ++l) before[l] = a.block(g, l);
    IoStatus status = 99;
    recio::read_head_record(unit, a.record, &status);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(a.record.header.layer, layers[r - 1]);
    const std::size_t start = static_cast<std::size_t>(r - 1) * g.record_bytes();
    for (std::size_t l = 1; l <= 3; ++l)
      EXPECT_TRUE(a.block(g, l) ==
                  (l == layer ? file.substr(start + 44, 4 * g.cells()) : before[l]))
          << "block " << l;
  }
}

// The heads go into the array with one read per record once the buffer's first fill is
// used up: into the block and the room after it, which brings the next header along.
TEST_F(HeadRead, OneReadPerRecordIntoTheArray) {
  constexpr int records = 12;
  constexpr std::size_t room = 4096;
  for (const Grid& g : {grids[0], grids[4]}) {
    SCOPED_TRACE(g.what());
    std::string file;
    for (int r = 1; r <= records; ++r) file += record_bytes(g, r);
    open_bytes(file);
    reads_seen = 0;
    largest_later_read = 0;
    recio::os_calls().read = counted_read;
    with_array(g, 1, room, [&](auto& a) {
      IoStatus status = 0;
      for (int r = 1; r <= records && status == 0; ++r) {
        recio::read_head_record(unit, a.record, &status);
        const std::size_t start = static_cast<std::size_t>(r - 1) * g.record_bytes();
        EXPECT_TRUE(a.block(g) == file.substr(start + g.header_bytes(), g.cells() * g.real_bytes))
            << "record " << r;
      }
      EXPECT_EQ(status, 0);
    });
    recio::reset_os_calls();
    EXPECT_LE(largest_later_read, g.cells() * g.real_bytes + room);
    const int buffered = static_cast<int>(256 * 1024 / g.record_bytes());
    EXPECT_LE(reads_seen, 1 + (records - buffered));
  }
}

// ---------------------------------------------------------------------------
// A file that ends inside a record

template <typename Real> void HeadRead::file_ending_inside(const Grid& g) {
  const std::string first = record_bytes(g, 1), second = record_bytes(g, 2);
  const std::size_t h = g.header_bytes(), n = g.record_bytes();
  // Inside the header (at its first and last byte, and inside a real), and, when the
  // record has heads, right after the header, inside a head and one byte short.
  std::vector<std::size_t> cuts = {1, 10, h - 1};
  if (g.cells() > 0) cuts.insert(cuts.end(), {h, h + 3, n - 1});
  for (std::size_t cut : cuts) {
    SCOPED_TRACE("the second record cut " + std::to_string(cut) + " bytes into it");
    open_bytes(first + second.substr(0, cut));
    Array<Real> a(g);
    IoStatus status = 99;
    recio::read_head_record(unit, a.record, &status);
    ASSERT_EQ(status, 0);
    std::memset(a.storage.data(), fill, a.storage.size() * sizeof(Real));
    const std::string header_before = a.header_image();
    recio::read_head_record(unit, a.record, &status);
    EXPECT_EQ(status, 24);
    EXPECT_EQ(recio::unit_position(unit), n + cut);
    // The bytes that were there, at their places; every byte after them as it was.
    const std::size_t in_header = std::min(cut, h);
    EXPECT_EQ(a.header_image(), second.substr(0, in_header) + header_before.substr(in_header));
    const std::size_t in_heads = cut - in_header;
    EXPECT_TRUE(a.block(g) ==
                second.substr(h, in_heads) + filled(g.cells() * sizeof(Real) - in_heads));
  }
}

TEST_F(HeadRead, FileEndingInsideARecordIs24) {
  for (const Grid& g : grids) {
    SCOPED_TRACE(g.what());
    with_real(g, [&](auto real) { file_ending_inside<decltype(real)>(g); });
  }
}

// ---------------------------------------------------------------------------
// Refused reads

TEST_F(HeadRead, RefusedReadIs39AndKeepsTheBytesRead) {
  struct Case {
    Grid grid;
    int allowed;       // reads let through before the refusal
    std::size_t limit; // bytes each of them returns at most
  };
  // At the first read, inside the header, between header and heads, inside the heads.
  const Case cases[] = {{{4, 3, 7}, 0, 0},  {{4, 3, 7}, 1, 20}, {{4, 3, 7}, 1, 44},
                        {{4, 3, 7}, 1, 50}, {{8, 3, 7}, 1, 30}, {{8, 3, 7}, 1, 100}};
  for (const Case& c : cases) {
    const Grid& g = c.grid;
    SCOPED_TRACE(g.what() + ", " + std::to_string(c.allowed) + " reads of at most " +
                 std::to_string(c.limit) + " bytes");
    const std::string file = record_bytes(g, 1);
    open_bytes(file);
    reads_allowed = c.allowed;
    short_read_limit = c.limit;
    recio::os_calls().read = refuse_later_reads;
    IoStatus status = 99;
    std::string header, heads;
    with_array(g, 1, 0, [&](auto& a) {
      recio::read_head_record(unit, a.record, &status);
      header = a.header_image();
      heads = a.block(g);
    });
    recio::reset_os_calls();
    EXPECT_EQ(status, 39);
    const std::size_t got = c.allowed == 0 ? 0 : c.limit;
    EXPECT_EQ(recio::unit_position(unit), got);
    const std::size_t h = g.header_bytes(), in_header = std::min(got, h);
    EXPECT_EQ(header, file.substr(0, in_header) + filled(h - in_header));
    EXPECT_TRUE(heads ==
                file.substr(h, got - in_header) + filled(heads.size() - (got - in_header)));
  }
}

// ---------------------------------------------------------------------------
// Headers that do not fit the array

TEST_F(HeadRead, HeaderThatDoesNotFitStopsBeforeTheHeads) {
  const Grid g{4, 3, 7};
  struct Case {
    const char* what;
    std::int32_t layer;
    std::int32_t rows, columns; // the header's counts
    bool counts_checked;
    IoStatus status;
  };
  const Case cases[] = {
      {"layer 2 of one", 2, 3, 7, true, 408},
      {"layer 0", 0, 3, 7, true, 408},
      {"layer -1", -1, 3, 7, false, 408},
      {"counts of another grid, checked", 1, 5, 9, true, 408},
      {"one count of another grid, checked", 1, 3, 9, true, 408},
      {"counts of another grid, not checked", 1, 5, 9, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    head_records::Header h = header_of(g, 1, c.layer);
    h.rows = c.rows;
    h.columns = c.columns;
    // The heads are always the grid's: a header's counts say nothing of what follows.
    const std::string file = record_bytes(g, h, 1) + record_bytes(g, 2);
    open_bytes(file);
    Array<float> a(g);
    a.record.counts_checked = c.counts_checked;
    IoStatus status = 99;
    recio::read_head_record(unit, a.record, &status);
    EXPECT_EQ(status, c.status);
    EXPECT_EQ(a.header_image(), file.substr(0, 44));
    if (c.status == 0) {
      EXPECT_TRUE(a.block(g) == file.substr(44, 4 * g.cells()));
      EXPECT_EQ(recio::unit_position(unit), g.record_bytes());
    } else {
      EXPECT_TRUE(a.block(g) == filled(4 * g.cells())) << "no head is read";
      EXPECT_EQ(recio::unit_position(unit), 44u);
    }
  }
}

// Without a status target, and when the program reports a condition it was handed, the
// failure is the same: message, trace, and the words of the read.
TEST_F(HeadRead, WithoutStatusTargetTheConditionsFail) {
  const Grid g{4, 3, 7};
  const std::string path = abs("h.hds");
  const std::string first = record_bytes(g, 1);
  struct Case {
    const char* what;
    std::string file;
    int allowed; // reads let through before a refusal; -1 for none
    int status;
    IoStatus handed; // what a read with a status target stores
    std::string message_line;
    bool empty_line; // the message text brings its own line end
    std::string words;
  };
  const Case cases[] = {
      {"the end of the records", first, -1, 24, -1,
       "recio: severe (24): end-of-file during read, unit 2, file " + path, false,
       "h.hds ends at byte 128"},
      {"a record cut inside its header", first + first.substr(0, 20), -1, 24, 24,
       "recio: severe (24): end-of-file during read, unit 2, file " + path, false,
       "record 2 of h.hds is cut short: the file ends 20 bytes into it, where a record has 128"},
      {"a record cut inside its heads", first + first.substr(0, 100), -1, 24, 24,
       "recio: severe (24): end-of-file during read, unit 2, file " + path, false,
       "record 2 of h.hds is cut short: the file ends 100 bytes into it, where a record has "
       "128"},
      {"a refused read", first, 0, 39, 39,
       "recio: severe (39): error during read, unit 2, file " + path, false,
       "read h.hds at byte 0: Input/output error"},
      {"a layer the array does not have", record_bytes(g, 1, 2), -1, 408, 408,
       "recio: severe (408): zamt: (2): Subscript #3 of the array HEADS has value 2 which is "
       "greater than the upper bound of 1",
       true,
       "record 1 of h.hds has time step 1, stress period 11, column count 7, row count 3, "
       "layer 2; recio reads records of a 44-byte header and 3 x 7 single-precision heads, one "
       "layer, least significant byte first, no record markers: the file looks to hold more "
       "than one layer per time step"},
  };
  for (const Case& c : cases) {
    for (bool handed_back : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (handed_back ? ", handed back and reported" : ""));
      const std::string expected = "^" + escape_regex(c.message_line) + "\n" +
                                   (c.empty_line ? "\n" : "") +
                                   escape_regex(tool_run::trace_header) + "\n(.*\n)?" +
                                   escape_regex("recio: " + c.words) + "\n$";
      EXPECT_EXIT(
          {
            open_bytes(c.file);
            Array<float> a(g);
            if (c.status == 24 && c.file.size() >= 128) {
              recio::read_head_record(unit, a.record);
            }
            if (c.allowed >= 0) {
              reads_allowed = c.allowed;
              short_read_limit = 0;
              recio::os_calls().read = refuse_later_reads;
            }
            if (handed_back) {
              IoStatus status = 0;
              recio::read_head_record(unit, a.record, &status);
              if (status != c.handed) std::_Exit(100 + status);
              recio::report_failure(c.status, unit);
            }
            recio::read_head_record(unit, a.record);
            std::_Exit(0);
          },
          ::testing::ExitedWithCode(c.status % 256), expected);
    }
  }
}

// The words for a header that does not fit say what the file looks like: made by a
// program of another make (the other byte order, the other size of reals, record
// markers) or holding more layers or another grid than the program reads.
TEST_F(HeadRead, TheWordsSayWhatTheFileLooksLike) {
  const Grid four{4, 3, 7}, eight{8, 3, 7};
  // Every field of a record turned round, as a program writing most significant byte
  // first leaves it; the label as it is.
  auto most_significant_first = [](const Grid& g, std::string r) {
    const std::size_t t = g.real_bytes;
    std::vector<std::pair<std::size_t, std::size_t>> fields = {{0, 4}, {4, 4}, {8, t}, {8 + t, t}};
    for (std::size_t at = 8 + 2 * t + 16; at < g.header_bytes(); at += 4) fields.push_back({at, 4});
    for (std::size_t at = g.header_bytes(); at < r.size(); at += t) fields.push_back({at, t});
    for (auto [at, n] : fields)
      std::reverse(r.begin() + static_cast<long>(at), r.begin() + static_cast<long>(at + n));
    return r;
  };
  auto with_markers = [](const Grid& g, const std::string& r) {
    const auto h = static_cast<std::uint32_t>(g.header_bytes());
    const auto rest = static_cast<std::uint32_t>(r.size() - h);
    return le32(h) + r.substr(0, h) + le32(h) + le32(rest) + r.substr(h) + le32(rest);
  };
  head_records::Header other_grid = header_of(four, 1);
  other_grid.rows = 5;
  other_grid.columns = 9;
  struct Case {
    const char* what;
    Grid read_as;
    std::int32_t layers;
    std::string file;
    std::string looks; // the end of the words
  };
  const Case cases[] = {
      {"4-byte reals, most significant byte first", four, 1,
       most_significant_first(four, record_bytes(four, 1)),
       "the file looks written most significant byte first"},
      {"8-byte reals, most significant byte first", eight, 1,
       most_significant_first(eight, record_bytes(eight, 1)),
       "the file looks written most significant byte first"},
      {"4-byte reals with record markers", four, 1, with_markers(four, record_bytes(four, 1)),
       "the file looks written with record markers (the length 44 before the header)"},
      {"8-byte reals with record markers", eight, 1, with_markers(eight, record_bytes(eight, 1)),
       "the file looks written with record markers (the length 52 before the header)"},
      {"8-byte reals read as 4-byte ones", four, 1, record_bytes(eight, 1),
       "the file looks written with 8-byte reals (a 52-byte header: the counts stand 8 bytes "
       "later)"},
      {"4-byte reals read as 8-byte ones", eight, 1, record_bytes(four, 1) + record_bytes(four, 2),
       "the file looks written with 4-byte reals (a 44-byte header: the counts stand 8 bytes "
       "earlier)"},
      {"layer 2 of one", four, 1, record_bytes(four, 1, 2),
       "the file looks to hold more than one layer per time step"},
      {"layer 3 of two", four, 2, record_bytes(four, 1, 3),
       "the file looks to hold more than 2 layers per time step"},
      {"another grid", four, 1, record_bytes(four, other_grid, 1),
       "the file looks to hold another grid (5 x 9 heads)"},
      {"a layer of no known make", four, 1, record_bytes(four, 1, 5000),
       "the header does not match that layout"},
  };
  // The words name the program that reads the file.
  struct ProgramName {
    ProgramName() { recio::set_program_name("headcell"); }
    ~ProgramName() { recio::set_program_name("recio"); }
  } headcell;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Grid& g = c.read_as;
    open_bytes(c.file);
    IoStatus status = 99;
    std::string fields;
    with_array(g, c.layers, 0, [&](auto& a) {
      recio::read_head_record(unit, a.record, &status);
      const auto& h = a.record.header;
      fields = "record 1 of h.hds has time step " + std::to_string(h.step) + ", stress period " +
               std::to_string(h.period) + ", column count " + std::to_string(h.column_count) +
               ", row count " + std::to_string(h.row_count) + ", layer " + std::to_string(h.layer);
    });
    ASSERT_EQ(status, 408);
    EXPECT_EQ(recio::unit_position(unit), g.header_bytes());
    const std::string words = fields + "; headcell reads " + "records of a " +
                              std::to_string(g.header_bytes()) + "-byte header and 3 x 7 " +
                              (g.real_bytes == 8 ? "double" : "single") + "-precision heads, " +
                              (c.layers == 1 ? "one layer" : std::to_string(c.layers) + " layers") +
                              ", least significant byte first, no record markers: " + c.looks;
    EXPECT_EXIT(recio::report_failure(408, unit), ::testing::ExitedWithCode(408 % 256),
                "\n" + escape_regex("headcell: " + words) + "\n$");
  }
}

// The message of a header whose grid is not the array's, and the one of a layer outside
// an array of several layers, name the array the program gave.
TEST_F(HeadRead, TheMessageNamesTheArray) {
  const Grid g{8, 3, 7};
  head_records::Header other_grid = header_of(g, 1);
  other_grid.rows = 5;
  open_bytes(record_bytes(g, other_grid, 1));
  EXPECT_EXIT(
      {
        Array<double> a(g);
        a.record.array = "HDS";
        recio::read_head_record(unit, a.record);
      },
      ::testing::ExitedWithCode(408 % 256),
      "^" + escape_regex("recio: severe (408): the grid of the head record, 5 x 7, is not that "
                         "of the array HDS, 3 x 7\n\n" +
                         tool_run::trace_header + "\n"));
  open_bytes(record_bytes(g, 1, 4));
  EXPECT_EXIT(
      {
        Array<double> a(g, 3);
        a.record.array = "HDS";
        recio::read_head_record(unit, a.record);
      },
      ::testing::ExitedWithCode(408 % 256),
      "^" + escape_regex("recio: severe (408): zamt: (2): Subscript #3 of the array HDS has value "
                         "4 which is greater than the upper bound of 3\n\n" +
                         tool_run::trace_header + "\n"));
}

} // namespace
