// Unformatted stream reads: item bytes and bits, consecutive statements, end of file, refusals.
#include "head_records.h"
#include "support/refused_reads.h"
#include "support/scratch_dir.h"
#include "support/test_bytes.h"
#include "support/tool_run.h"

#include "os/os_file.h"

#include <recio/recio.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

using recio::IoStatus;
using recio::StreamItem;
using test_support::counted_read;
using test_support::failure_head_pattern;
using test_support::largest_later_read;
using test_support::le32;
using test_support::reads_allowed;
using test_support::reads_seen;
using test_support::refuse_later_reads;
using test_support::short_read_limit;

constexpr int unit = 2;

std::uint32_t bits_of(float f) {
  std::uint32_t b = 0;
  std::memcpy(&b, &f, 4);
  return b;
}

std::string hex(std::string_view bytes) {
  std::string out;
  char buf[4];
  for (const char c : bytes) {
    std::snprintf(buf, sizeof buf, "%02X ", static_cast<unsigned char>(c));
    out += buf;
  }
  return out;
}

// A distinct 32-bit pattern for value n of a test file (a float between 8 and 16): no
// byte is 0xEE, the byte that destinations are filled with before a read.
std::uint32_t pattern(std::uint32_t n) {
  return 0x41000000u | (n / 40000 % 200) << 16 | (n / 200 % 200) << 8 | n % 200;
}

// Every test runs in a scratch directory that is the working directory meanwhile.
class StreamRead : public test_support::ScratchDirTest {
protected:
  // Writes `bytes` to "s.bin" and opens it as a binary unit.
  void open_bytes(const std::string& bytes) {
    recio::close_unit(unit);
    dir().write("s.bin", bytes);
    recio::open_unit(unit, "s.bin", recio::OpenStatus::old, recio::FileForm::binary);
  }
};

// ---------------------------------------------------------------------------
// The header statement of the head file: eight items over 44 bytes, or over 52 with
// 8-byte reals

// The eight header items over one byte image, so that "unchanged" can be seen byte by
// byte. The two times are reals of the file's size.
template <typename Real> struct HeaderOf {
  std::int32_t step, period;
  Real period_time, total_time;
  char label[16];
  std::int32_t columns, rows, layer;
};
using Header = HeaderOf<float>;
static_assert(sizeof(Header) == 44);
static_assert(offsetof(HeaderOf<double>, layer) == 48);

// Bytes of the header with reals of type Real.
template <typename Real> constexpr std::size_t header_size = 36 + 2 * sizeof(Real);

StreamItem real_item(float& f) { return StreamItem::real32(f); }
StreamItem real_item(double& d) { return StreamItem::real64(d); }

template <typename Real> std::vector<StreamItem> header_items(HeaderOf<Real>& h) {
  return {StreamItem::int32(h.step), StreamItem::int32(h.period), real_item(h.period_time),
          real_item(h.total_time),   StreamItem::text(h.label),   StreamItem::int32(h.columns),
          StreamItem::int32(h.rows), StreamItem::int32(h.layer)};
}

// The header of a head record: time step 2 of stress period 343, 209 columns, 104 rows,
// layer 1.
head_records::Header header_fields() {
  head_records::Header h;
  h.step = 2;
  h.period = 343;
  h.period_time = 15.0;
  h.total_time = 10275.0;
  return h;
}

std::string header_bytes(const head_records::Header& h = header_fields(),
                         std::size_t real_bytes = 4) {
  return head_records::bytes(h, real_bytes, 0, 0, [](std::size_t, std::size_t) { return 0.0f; });
}

template <typename Real> std::string image(const HeaderOf<Real>& h) {
  return std::string(reinterpret_cast<const char*>(&h), header_size<Real>);
}

TEST_F(StreamRead, HeaderAgainstFilesOfEveryLength) {
  struct Case {
    std::size_t file_bytes;
    IoStatus status;
  };
  // A whole header, a file that ends partway through each kind of item or between
  // items, an empty file, and a file with more bytes after the header.
  const std::vector<Case> four_byte_cases = {{44, 0},  {30, -1}, {0, -1},  {2, -1},
                                             {4, -1},  {13, -1}, {16, -1}, {17, -1},
                                             {31, -1}, {43, -1}, {48, 0}};
  const std::vector<Case> eight_byte_cases = {{52, 0},  {0, -1},  {6, -1},  {8, -1},
                                              {9, -1},  {15, -1}, {16, -1}, {23, -1},
                                              {24, -1}, {39, -1}, {51, -1}, {56, 0}};
  auto check = [&](auto real, const std::vector<Case>& cases) {
    using Real = decltype(real);
    constexpr std::size_t size = header_size<Real>;
    const std::string full = header_bytes(header_fields(), sizeof(Real));
    for (const Case& c : cases) {
      SCOPED_TRACE(std::to_string(c.file_bytes) + "-byte file, " + std::to_string(size) +
                   "-byte header");
      std::string file = full.substr(0, std::min(c.file_bytes, size));
      if (c.file_bytes > size) file += le32(0x0A0B0C0D);
      open_bytes(file);

      HeaderOf<Real> h;
      std::memset(&h, 0xEE, sizeof h);
      const std::vector<StreamItem> items = header_items(h);
      IoStatus status = 99;
      recio::read_stream(unit, items, &status);
      EXPECT_EQ(status, c.status);

      // The bytes that were there, at their places; every byte after them untouched.
      const std::size_t got = std::min(c.file_bytes, size);
      const std::string want = full.substr(0, got) + std::string(size - got, '\xEE');
      EXPECT_EQ(image(h), want) << "got  " << hex(image(h)) << "\nwant " << hex(want);
      EXPECT_EQ(recio::unit_position(unit), got);

      // The next statement starts at the next byte, or meets end of file again.
      HeaderOf<Real> again = h;
      std::int32_t next = -7;
      std::vector<StreamItem> more = header_items(again);
      more.insert(more.begin(), StreamItem::int32(next));
      recio::read_stream(unit, more, &status);
      if (c.file_bytes > size) {
        EXPECT_EQ(next, 0x0A0B0C0D);
      } else {
        EXPECT_EQ(next, -7);
      }
      EXPECT_EQ(status, -1);
      EXPECT_EQ(image(again), image(h)) << "nothing after the end of file changes";
      EXPECT_EQ(recio::unit_position(unit), std::min(c.file_bytes, size + 4));
    }
  };
  check(0.0f, four_byte_cases);
  check(0.0, eight_byte_cases);
}

TEST_F(StreamRead, HeaderValuesDecoded) {
  auto check = [&](auto real) {
    using Real = decltype(real);
    SCOPED_TRACE(std::to_string(header_size<Real>) + "-byte header");
    open_bytes(header_bytes(header_fields(), sizeof(Real)));
    HeaderOf<Real> h;
    std::memset(&h, 0xEE, sizeof h);
    IoStatus status = 99;
    recio::read_stream(unit, header_items(h), &status);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(h.step, 2);
    EXPECT_EQ(h.period, 343);
    EXPECT_EQ(h.period_time, Real(15));
    EXPECT_EQ(h.total_time, Real(10275));
    EXPECT_EQ(std::string(h.label, 16), "            HEAD");
    EXPECT_EQ(h.columns, 209);
    EXPECT_EQ(h.rows, 104);
    EXPECT_EQ(h.layer, 1);
  };
  check(0.0f);
  check(0.0);
}

// ---------------------------------------------------------------------------
// Bits and byte order

TEST_F(StreamRead, FourBytesKeepTheirBits) {
  struct Case {
    const char* what;
    std::uint32_t le_bits; // the file's four bytes, least significant first
    std::int32_t as_int;
  };
  const Case cases[] = {
      {"1.0", 0x3F800000u, 0x3F800000},
      {"1 / smallest subnormal", 0x00000001u, 1},
      {"-0.0 / most negative integer", 0x80000000u, INT32_MIN},
      {"+Infinity", 0x7F800000u, 0x7F800000},
      {"-Infinity / -8388608", 0xFF800000u, -8388608},
      {"signalling NaN with payload", 0x7F800001u, 0x7F800001},
      {"negative quiet NaN / -1", 0xFFFFFFFFu, -1},
      {"largest subnormal", 0x007FFFFFu, 0x007FFFFF},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    open_bytes(le32(c.le_bits) + le32(c.le_bits));
    float r = 0.0f;
    std::int32_t i = 0;
    const StreamItem items[] = {StreamItem::real32(r), StreamItem::int32(i)};
    IoStatus status = 99;
    recio::read_stream(unit, items, &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(bits_of(r), c.le_bits) << std::hex << "real32 bits 0x" << bits_of(r);
    EXPECT_EQ(i, c.as_int);
  }

  // The documented pair: 00 00 80 3F is 1.0, and 01 00 00 00 is the smallest subnormal.
  open_bytes(std::string("\x00\x00\x80\x3F\x01\x00\x00\x00", 8));
  float one = 0.0f, tiny = 0.0f;
  const StreamItem pair[] = {StreamItem::real32(one), StreamItem::real32(tiny)};
  recio::read_stream(unit, pair);
  EXPECT_EQ(one, 1.0f);
  EXPECT_EQ(tiny, std::nextafter(0.0f, 1.0f));
}

TEST_F(StreamRead, EightBytesKeepTheirBits) {
  struct Case {
    const char* what;
    std::uint64_t bits; // the file's eight bytes, least significant first
  };
  // Values whose two halves differ, so that halves taken in the wrong order show.
  const Case cases[] = {
      {"1.0", 0x3FF0000000000000u},
      {"pi", 0x400921FB54442D18u},
      {"smallest subnormal", 0x0000000000000001u},
      {"largest subnormal", 0x000FFFFFFFFFFFFFu},
      {"-0.0", 0x8000000000000000u},
      {"+Infinity", 0x7FF0000000000000u},
      {"-Infinity", 0xFFF0000000000000u},
      {"signalling NaN with payload", 0x7FF0000000000001u},
      {"negative quiet NaN with payload", 0xFFF8000000ABCDEFu},
      {"largest finite", 0x7FEFFFFFFFFFFFFFu},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string eight =
        le32(static_cast<std::uint32_t>(c.bits)) + le32(static_cast<std::uint32_t>(c.bits >> 32));
    // One item, then a run of two whose second destination is two doubles on.
    open_bytes(eight + eight + eight);
    double one = 0.0;
    double run[3] = {0.0, -7.0, 0.0};
    const StreamItem items[] = {StreamItem::real64(one), StreamItem::real64s(run, 2, 2)};
    IoStatus status = 99;
    recio::read_stream(unit, items, &status);
    EXPECT_EQ(status, 0);
    for (const double* d : {&one, &run[0], &run[2]}) {
      std::uint64_t got = 0;
      std::memcpy(&got, d, 8);
      EXPECT_EQ(got, c.bits) << std::hex << "real64 bits 0x" << got;
    }
    EXPECT_EQ(run[1], -7.0) << "the slot between the run's destinations";
    EXPECT_EQ(recio::unit_position(unit), 24u);
  }

  // 00 00 00 00 00 00 F0 3F is 1.0.
  open_bytes(std::string("\x00\x00\x00\x00\x00\x00\xF0\x3F", 8));
  double one = 0.0;
  const StreamItem item[] = {StreamItem::real64(one)};
  recio::read_stream(unit, item);
  EXPECT_EQ(one, 1.0);
}

TEST_F(StreamRead, NoByteOrderConversionAndNoRecordMarkers) {
  // A big-endian 1 reads as 2^24; a writer's 4-byte length marker is the first item.
  open_bytes(std::string("\x00\x00\x00\x01", 4) + le32(44) + header_bytes() + le32(44));
  std::int32_t big_endian_one = 0, marker = 0, step = 0;
  const StreamItem items[] = {StreamItem::int32(big_endian_one), StreamItem::int32(marker),
                              StreamItem::int32(step)};
  IoStatus status = 99;
  recio::read_stream(unit, items, &status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(big_endian_one, 1 << 24);
  EXPECT_EQ(marker, 44);
  EXPECT_EQ(step, 2);
}

TEST_F(StreamRead, TextTakesItsBytesUnchanged) {
  const std::string bytes("  a\0\xFF\r\n\tZ \x80  end", 16);
  open_bytes(bytes + "rest");
  char text[16];
  std::memset(text, '#', sizeof text);
  IoStatus status = 99;
  const StreamItem items[] = {StreamItem::text(text)};
  recio::read_stream(unit, items, &status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(std::string(text, 16), bytes);
  EXPECT_EQ(recio::unit_position(unit), 16u);
}

// ---------------------------------------------------------------------------
// Whole head records: consecutive statements and strided groups

constexpr std::size_t rows = 104, cols = 209, heads = rows * cols;

std::string heads_block() {
  std::string s;
  s.reserve(4 * heads);
  for (std::uint32_t n = 0; n < heads; ++n) s += le32(pattern(n));
  return s;
}

TEST_F(StreamRead, TwoStatementsTakeExactlyOneRecord) {
  const std::string tail = le32(0x55667788);
  open_bytes(header_bytes() + heads_block() + header_bytes().substr(0, 8) + tail);

  Header h;
  IoStatus status = 99;
  recio::read_stream(unit, header_items(h), &status);
  ASSERT_EQ(status, 0);
  EXPECT_EQ(recio::unit_position(unit), 44u);

  // Value n of the block goes to HD1(J, K) with J = n div 209 + 1, K = n mod 209 + 1,
  // the array stored with J varying fastest: one group item per J, 104 floats apart.
  std::vector<float> HD1(heads, -1.0f);
  std::vector<StreamItem> items;
  for (std::size_t j = 0; j < rows; ++j)
    items.push_back(StreamItem::real32s(HD1.data() + j, cols, static_cast<std::ptrdiff_t>(rows)));
  recio::read_stream(unit, items, &status);
  ASSERT_EQ(status, 0);
  EXPECT_EQ(recio::unit_position(unit), 86988u);
  std::size_t wrong = 0;
  for (std::uint32_t n = 0; n < heads; ++n) {
    const std::size_t j = n / cols, k = n % cols;
    if (bits_of(HD1[j + rows * k]) != pattern(n) && ++wrong <= 5)
      ADD_FAILURE() << "value " << n << " landed wrong: HD1(" << j + 1 << ", " << k + 1
                    << ") holds 0x" << std::hex << bits_of(HD1[j + rows * k]);
  }
  EXPECT_EQ(wrong, 0u);

  // The next statement begins with the very next byte.
  std::int32_t step = 0, period = 0, after = 0;
  const StreamItem next[] = {StreamItem::int32(step), StreamItem::int32(period),
                             StreamItem::int32(after)};
  recio::read_stream(unit, next, &status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(step, 2);
  EXPECT_EQ(period, 343);
  EXPECT_EQ(after, 0x55667788);
}

TEST_F(StreamRead, GroupStopsInsideAnItem) {
  struct Case {
    std::size_t size;      // bytes of each real: 4 (real32s) or 8 (real64s)
    std::size_t count;     // items of the group
    std::ptrdiff_t stride; // between destinations
    std::size_t file_bytes;
  };
  // Small groups, and groups that cross the unit's read buffer and its read size.
  const Case cases[] = {
      {4, 4, 2, 10},          {4, 4, 2, 0},           {4, 4, 1, 13},
      {4, 4, 3, 16},          {4, 21736, 104, 86943}, {4, 21736, 1, 40000},
      {4, 100000, 1, 300001}, {4, 100000, 3, 262147}, {4, 100000, 2, 399999},
      {4, 100000, 1, 400000}, {8, 4, 2, 21},          {8, 4, 2, 0},
      {8, 4, 1, 13},          {8, 3, 3, 24},          {8, 21736, 104, 173887},
      {8, 50000, 1, 300001},  {8, 50000, 3, 262151},  {8, 50000, 2, 399999},
      {8, 50000, 1, 400000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.size) + "-byte reals, count " + std::to_string(c.count) +
                 ", stride " + std::to_string(c.stride) + ", " + std::to_string(c.file_bytes) +
                 "-byte file");
    std::string file;
    for (std::uint32_t n = 0; 4 * n < c.file_bytes; ++n) file += le32(pattern(n));
    file.resize(c.file_bytes);
    open_bytes(file);

    const std::size_t span = (c.count - 1) * static_cast<std::size_t>(c.stride) + 1;
    std::vector<double> storage(span + 1);
    char* const dest = reinterpret_cast<char*>(storage.data());
    const std::size_t slots = c.size == 8 ? span + 1 : 2 * (span + 1);
    std::memset(dest, 0xEE, slots * c.size);
    const StreamItem items[] = {
        c.size == 8 ? StreamItem::real64s(storage.data(), c.count, c.stride)
                    : StreamItem::real32s(reinterpret_cast<float*>(dest), c.count, c.stride)};
    IoStatus status = 99;
    recio::read_stream(unit, items, &status);
    EXPECT_EQ(status, c.file_bytes >= c.size * c.count ? 0 : -1);
    EXPECT_EQ(recio::unit_position(unit), std::min(c.file_bytes, c.size * c.count));

    // Item i holds the file's bytes size*i.. as far as they exist, the fill byte after;
    // the slots between destinations are never written.
    std::size_t wrong = 0;
    for (std::size_t slot = 0; slot < slots; ++slot) {
      char want[8];
      std::memset(want, '\xEE', 8);
      const bool is_item = slot % static_cast<std::size_t>(c.stride) == 0 &&
                           slot / static_cast<std::size_t>(c.stride) < c.count;
      if (is_item) {
        const std::size_t at = c.size * (slot / static_cast<std::size_t>(c.stride));
        for (std::size_t b = 0; b < c.size && at + b < c.file_bytes; ++b) want[b] = file[at + b];
      }
      const char* got = dest + slot * c.size;
      if (std::memcmp(got, want, c.size) != 0 && ++wrong <= 5)
        ADD_FAILURE() << "slot " << slot << ": got " << hex(std::string_view(got, c.size))
                      << "want " << hex(std::string_view(want, c.size));
    }
    EXPECT_EQ(wrong, 0u);
  }
}

TEST_F(StreamRead, LongTextItemsAtTheEndOfFile) {
  struct Case {
    bool number_first; // an int32 item before the text, so the text starts mid-buffer
    std::size_t length;
    std::size_t file_bytes;
  };
  const Case cases[] = {
      {false, 300000, 299990}, {false, 300000, 300000}, {true, 300000, 200000},
      {true, 600000, 599999},  {false, 16, 14},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.number_first ? "int32 then " : "") + "text of " +
                 std::to_string(c.length) + ", " + std::to_string(c.file_bytes) + "-byte file");
    std::string file(c.file_bytes, '\0');
    for (std::size_t i = 0; i < file.size(); ++i) file[i] = static_cast<char>('a' + i % 23);
    open_bytes(file);
    std::int32_t number = -7;
    std::string text(c.length, '#');
    std::vector<StreamItem> items;
    if (c.number_first) items.push_back(StreamItem::int32(number));
    items.push_back(StreamItem::text(text));
    IoStatus status = 99;
    recio::read_stream(unit, items, &status);

    const std::size_t before = c.number_first ? 4 : 0;
    const std::size_t got = std::min(c.length, c.file_bytes - before);
    EXPECT_EQ(status, got == c.length ? 0 : -1);
    EXPECT_TRUE(text.compare(0, got, file, before, got) == 0) << "leading bytes from the file";
    EXPECT_EQ(text.find_first_not_of('#', got), std::string::npos) << "the rest kept";
    EXPECT_EQ(recio::unit_position(unit), before + got);
  }
}

TEST_F(StreamRead, ManyItemsTakeFewSystemCalls) {
  const std::string block = heads_block();
  std::vector<float> HD1(heads);
  std::vector<StreamItem> one_by_one;
  for (float& f : HD1) one_by_one.push_back(StreamItem::real32(f));
  std::vector<StreamItem> grouped = {StreamItem::real32s(HD1.data(), heads)};
  for (const std::vector<StreamItem>* items : {&one_by_one, &grouped}) {
    SCOPED_TRACE(items == &grouped ? "one group item" : "21,736 real32 items");
    open_bytes(block);
    reads_seen = 0;
    recio::os_calls().read = counted_read;
    IoStatus status = 99;
    recio::read_stream(unit, *items, &status);
    recio::reset_os_calls();
    EXPECT_EQ(status, 0);
    EXPECT_LE(reads_seen, 2);
    EXPECT_EQ(bits_of(HD1[heads - 1]), pattern(heads - 1));
  }
}

// Records of a header and a layer of heads, the heads read as one run with scratch room
// after it: every record as in the file, however the file is cut and however short its
// reads come, and, once the buffer's first fill is used up, one read per record (the
// next header comes in with the heads).
TEST_F(StreamRead, HeadsWithRoomReadAheadTheNextHeader) {
  constexpr std::uint32_t records = 12;
  constexpr std::size_t record_bytes = 44 + 4 * heads;
  constexpr std::size_t room = 4096;
  auto header_of = [](std::uint32_t r) {
    head_records::Header h = header_fields();
    h.step = static_cast<std::int32_t>(r);
    h.period = static_cast<std::int32_t>(7 * r);
    h.layer = static_cast<std::int32_t>(1000 + r);
    return header_bytes(h);
  };
  std::string file;
  for (std::uint32_t r = 0; r < records; ++r) {
    file += header_of(r);
    for (std::uint32_t n = 0; n < heads; ++n)
      file += le32(pattern(static_cast<std::uint32_t>(r * heads + n)));
  }
  struct Case {
    std::size_t file_bytes;
    std::size_t limit; // bytes each read returns at most; 0: as many as asked for
  };
  const std::size_t last = (records - 1) * record_bytes;
  const Case cases[] = {{file.size(), 0},
                        {file.size(), 5000},
                        {file.size(), 100000},
                        {last + 44 + 4001, 0},
                        {last + 44 + 4002, 0},
                        {last + 20, 0},
                        {last, 0},
                        {last + 44 + 50, 3000},
                        {last + 44, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.file_bytes) + "-byte file, reads of at most " +
                 std::to_string(c.limit));
    open_bytes(file.substr(0, c.file_bytes));
    reads_allowed = 1 << 30;
    short_read_limit = c.limit;
    recio::os_calls().read = refuse_later_reads;
    std::vector<float> layer(heads + room / 4);
    IoStatus status = 0;
    std::uint32_t r = 0;
    for (; r < records; ++r) {
      const std::size_t start = r * record_bytes;
      Header h;
      std::memset(&h, 0xEE, sizeof h);
      recio::read_stream(unit, header_items(h), &status);
      const std::size_t header_got = std::min<std::size_t>(44, c.file_bytes - start);
      EXPECT_EQ(image(h).substr(0, header_got), file.substr(start, header_got)) << "record " << r;
      if (status != 0) break;
      std::memset(layer.data(), 0xEE, 4 * heads);
      const StreamItem items[] = {StreamItem::real32s_with_room(layer.data(), heads, room)};
      recio::read_stream(unit, items, &status);
      const std::size_t heads_got = std::min(4 * heads, c.file_bytes - start - 44);
      const std::string got(reinterpret_cast<const char*>(layer.data()), 4 * heads);
      EXPECT_TRUE(got ==
                  file.substr(start + 44, heads_got) + std::string(4 * heads - heads_got, '\xEE'))
          << "record " << r << ", first difference at byte "
          << std::mismatch(got.begin(), got.end(), file.begin() + static_cast<long>(start + 44))
                     .first -
                 got.begin();
      if (status != 0) break;
      EXPECT_EQ(recio::unit_position(unit), start + record_bytes);
    }
    recio::reset_os_calls();
    EXPECT_EQ(status, c.file_bytes == file.size() ? 0 : -1);
    EXPECT_EQ(r, c.file_bytes == file.size() ? records : records - 1);
    EXPECT_EQ(recio::unit_position(unit), c.file_bytes);
  }

  // Full reads: the first fill of the buffer, then one read per record, into the heads
  // and the room after them (never a fill of the buffer for the next header), and the
  // one that finds the end.
  open_bytes(file);
  reads_seen = 0;
  largest_later_read = 0;
  recio::os_calls().read = counted_read;
  std::vector<float> layer(heads + room / 4);
  IoStatus status = 0;
  for (std::uint32_t r = 0; r < records && status == 0; ++r) {
    Header h;
    recio::read_stream(unit, header_items(h), &status);
    const StreamItem items[] = {StreamItem::real32s_with_room(layer.data(), heads, room)};
    recio::read_stream(unit, items, &status);
  }
  EXPECT_EQ(status, 0);
  EXPECT_LE(largest_later_read, 4 * heads + room);
  Header h;
  recio::read_stream(unit, header_items(h), &status);
  recio::reset_os_calls();
  EXPECT_EQ(status, -1);
  EXPECT_EQ(recio::unit_position(unit), file.size());
  const int buffered_records = static_cast<int>(256 * 1024 / record_bytes);
  EXPECT_LE(reads_seen, 1 + (static_cast<int>(records) - buffered_records) + 1);
}

// The same for runs of 8-byte reals: records of a 4-byte count and 10,868 reals read with
// scratch room after the run, each as in the file; once the buffer's first fill is used
// up, one read per record, into the run and its room (the next count comes in with it).
TEST_F(StreamRead, EightByteRunsWithRoomReadAheadTheNextRecord) {
  constexpr std::uint32_t records = 12;
  constexpr std::size_t reals = 10868, record_bytes = 4 + 8 * reals, room = 4096;
  std::string file;
  for (std::uint32_t r = 0; r < records; ++r) {
    file += le32(1000 + r);
    for (std::uint32_t n = 0; n < 2 * reals; ++n)
      file += le32(pattern(r * static_cast<std::uint32_t>(2 * reals) + n));
  }
  open_bytes(file);
  reads_seen = 0;
  largest_later_read = 0;
  recio::os_calls().read = counted_read;
  std::vector<double> run(reals + room / 8);
  IoStatus status = 0;
  for (std::uint32_t r = 0; r < records; ++r) {
    std::int32_t number = 0;
    const StreamItem items[] = {StreamItem::int32(number),
                                StreamItem::real64s_with_room(run.data(), reals, room)};
    recio::read_stream(unit, items, &status);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(number, static_cast<std::int32_t>(1000 + r));
    EXPECT_TRUE(std::memcmp(run.data(), file.data() + r * record_bytes + 4, 8 * reals) == 0)
        << "record " << r;
    EXPECT_EQ(recio::unit_position(unit), (r + 1) * record_bytes);
  }
  // After the buffer's first fill, every read goes into a run and the room after it.
  EXPECT_LE(largest_later_read, 8 * reals + room);
  std::int32_t number = 0;
  const StreamItem after[] = {StreamItem::int32(number)};
  recio::read_stream(unit, after, &status);
  recio::reset_os_calls();
  EXPECT_EQ(status, -1);
  const int buffered_records = static_cast<int>(256 * 1024 / record_bytes);
  EXPECT_LE(reads_seen, 1 + (static_cast<int>(records) - buffered_records) + 1);
}

// ---------------------------------------------------------------------------
// Refused reads and statements without a status target

// A descriptor that is not ready answers EAGAIN: the read waits for it and goes on. One
// that keeps answering EAGAIN although the wait says it is ready is a refused read, so
// that the run cannot wait for ever.
int not_ready_answers = 0;
ssize_t not_ready_then_read(int fd, void* buf, size_t count) {
  if (not_ready_answers > 0) {
    --not_ready_answers;
    errno = EAGAIN;
    return -1;
  }
  return ::read(fd, buf, count);
}
int polls_seen = 0;
int ready_at_once(struct pollfd* fds, nfds_t, int) {
  ++polls_seen;
  fds[0].revents = fds[0].events;
  return 1;
}

TEST_F(StreamRead, NotReadyIsWaitedForButNotForEver) {
  struct Case {
    int not_ready;
    IoStatus status;
  };
  for (const Case c : {Case{3, 0}, Case{1 << 30, 39}}) {
    SCOPED_TRACE(c.not_ready);
    open_bytes(std::string(44, '\x01'));
    std::int32_t first = 0;
    const StreamItem item[] = {StreamItem::int32(first)};
    not_ready_answers = c.not_ready;
    polls_seen = 0;
    recio::os_calls().read = not_ready_then_read;
    recio::os_calls().poll = ready_at_once;
    IoStatus status = 99;
    recio::read_stream(unit, item, &status);
    recio::reset_os_calls();
    EXPECT_EQ(status, c.status);
    if (c.status == 0) {
      EXPECT_EQ(polls_seen, 3);
      EXPECT_EQ(first, 0x01010101);
    } else {
      EXPECT_GT(polls_seen, 3);
      EXPECT_LT(polls_seen, 100000);
    }
  }
}

TEST_F(StreamRead, RefusedReadStores39AndKeepsTheBytesRead) {
  struct Case {
    int allowed;            // reads let through before the refusal
    std::size_t limit;      // bytes each of them returns at most
    std::size_t bytes_read; // what the layer had when the refusal came
  };
  const Case cases[] = {{0, 0, 0}, {1, 10, 10}, {2, 400, 800}, {3, 1000, 3000}};
  constexpr std::size_t count = 1000;
  enum class Items { single, run, strided_run };
  for (const Case& c : cases) {
    // A group item stands for its items, with or without a stride: all stop at the same
    // place, for reals of either size.
    for (std::size_t size : {4u, 8u}) {
      for (Items form : {Items::single, Items::run, Items::strided_run}) {
        SCOPED_TRACE(std::to_string(c.allowed) + " reads of at most " + std::to_string(c.limit) +
                     " bytes, " + std::to_string(size) + "-byte reals as " +
                     (form == Items::single ? "single items"
                      : form == Items::run  ? "one group item"
                                            : "one group item of stride 2"));
        open_bytes(heads_block());
        const std::size_t stride = form == Items::strided_run ? 2 : 1;
        std::vector<double> storage(count * stride);
        char* const dest = reinterpret_cast<char*>(storage.data());
        std::memset(dest, 0xEE, count * stride * size);
        auto* const floats = reinterpret_cast<float*>(dest);
        std::vector<StreamItem> items;
        if (form == Items::single) {
          for (std::size_t i = 0; i < count; ++i)
            items.push_back(size == 8 ? StreamItem::real64(storage[i])
                                      : StreamItem::real32(floats[i]));
        } else {
          const auto s = static_cast<std::ptrdiff_t>(stride);
          items.push_back(size == 8 ? StreamItem::real64s(storage.data(), count, s)
                                    : StreamItem::real32s(floats, count, s));
        }
        reads_allowed = c.allowed;
        short_read_limit = c.limit;
        recio::os_calls().read = refuse_later_reads;
        IoStatus status = 99;
        recio::read_stream(unit, items, &status);
        recio::reset_os_calls();
        EXPECT_EQ(status, 39);

        // The bytes read before the refusal are in their items; nothing after them, and
        // nothing between the destinations, changed.
        std::string got, between;
        for (std::size_t i = 0; i < count; ++i) {
          got.append(dest + i * stride * size, size);
          if (stride == 2) between.append(dest + (2 * i + 1) * size, size);
        }
        const std::string want = heads_block().substr(0, c.bytes_read) +
                                 std::string(size * count - c.bytes_read, '\xEE');
        EXPECT_TRUE(got == want) << "first difference at byte "
                                 << std::mismatch(got.begin(), got.end(), want.begin()).first -
                                        got.begin();
        EXPECT_EQ(between.find_first_not_of('\xEE'), std::string::npos);
        EXPECT_EQ(recio::unit_position(unit), c.bytes_read);
      }
    }
  }

  // The unit stays connected and usable: the next statement goes on from its position.
  std::int32_t next_value = 0;
  const StreamItem next[] = {StreamItem::int32(next_value)};
  IoStatus status = 99;
  recio::read_stream(unit, next, &status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(static_cast<std::uint32_t>(next_value), pattern(3000 / 4));
}

// Row groups whose destinations interleave (a block of an array whose first subscript
// varies fastest) take the grid path; they must end exactly where the same values as
// single items end, whether the file stops or a read is refused.
TEST_F(StreamRead, InterleavedGroupsStopWhereSingleItemsStop) {
  constexpr std::size_t m = 5, n = 7; // five groups of seven values, stride 6
  constexpr std::ptrdiff_t stride = 6;
  std::string bytes;
  for (std::uint32_t k = 0; k < m * n + 3; ++k) bytes += le32(pattern(k));

  struct Run {
    std::vector<float> dest;
    IoStatus status = 99;
    std::uint64_t position = 0;
  };
  // Reads the block once as groups and once as single items, under the same conditions.
  auto run = [&](bool grouped, std::size_t file_bytes, int allowed, std::size_t limit) {
    Run r;
    r.dest.assign(stride * n + 2, 0.0f);
    std::memset(r.dest.data(), 0xEE, r.dest.size() * 4);
    open_bytes(bytes.substr(0, file_bytes));
    std::vector<StreamItem> items;
    for (std::size_t row = 0; row < m; ++row) {
      if (grouped) {
        items.push_back(StreamItem::real32s(r.dest.data() + row, n, stride));
      } else {
        for (std::size_t c = 0; c < n; ++c)
          items.push_back(StreamItem::real32(r.dest[row + c * static_cast<std::size_t>(stride)]));
      }
    }
    reads_allowed = allowed;
    short_read_limit = limit;
    if (allowed >= 0) recio::os_calls().read = refuse_later_reads;
    recio::read_stream(unit, items, &r.status);
    recio::reset_os_calls();
    r.position = recio::unit_position(unit);
    recio::close_unit(unit);
    return r;
  };

  for (std::size_t file_bytes :
       std::vector<std::size_t>{bytes.size(), 4 * m * n, 4 * m * n - 1, 4 * 17 + 2, 3, 0}) {
    for (auto [allowed, limit] :
         std::vector<std::pair<int, std::size_t>>{{-1, 0}, {0, 0}, {1, 9}, {2, 30}, {3, 64}}) {
      SCOPED_TRACE("file of " + std::to_string(file_bytes) + " bytes, " + std::to_string(allowed) +
                   " reads of at most " + std::to_string(limit) + " bytes before a refusal");
      const Run grouped = run(true, file_bytes, allowed, limit);
      const Run single = run(false, file_bytes, allowed, limit);
      EXPECT_EQ(grouped.status, single.status);
      EXPECT_EQ(grouped.position, single.position);
      EXPECT_EQ(0, std::memcmp(grouped.dest.data(), single.dest.data(), single.dest.size() * 4));
    }
  }
}

TEST_F(StreamRead, WithoutStatusTargetEndOfFileAndRefusalFail) {
  EXPECT_EXIT(
      {
        open_bytes(header_bytes().substr(0, 30));
        Header h;
        recio::read_stream(unit, header_items(h));
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(24),
      failure_head_pattern("recio: severe (24): end-of-file during read, unit 2, file " +
                           abs("s.bin")));
  EXPECT_EXIT(
      {
        open_bytes(header_bytes());
        reads_allowed = 0;
        short_read_limit = 0;
        recio::os_calls().read = refuse_later_reads;
        Header h;
        recio::read_stream(unit, header_items(h));
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(39),
      failure_head_pattern("recio: severe (39): error during read, unit 2, file " + abs("s.bin")));
}

} // namespace
