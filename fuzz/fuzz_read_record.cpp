// Fuzz target for whole-record reads on a file unit, into fixed-length and growable text items.
//
// The last bytes of an input choose a short cycle of statements (a text item of a given
// length, or a growable line padded to a given length) and whether the file starts with
// a record longer than the unit's input buffer; the other bytes are the file. The file is
// read with those statements until end of file, and each record is compared with the
// record cut here from the same bytes: the bytes up to the next LF, one CR before it
// dropped, a last line without LF a record too. The unit must sit just after each
// record, and a unit at its end must meet end of file again.
#include "fuzz_support.h"

#include <recio/recio.h>

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr std::string_view target = "read_record";
constexpr int unit = 7;

[[noreturn]] void fail(const std::string& why) { recio_fuzz::fail(target, why); }

// The file each input is written to.
recio_fuzz::ScratchFile scratch(target, "input.dat");

struct Record {
  std::string_view bytes; ///< as a whole-record read sees it
  std::uint64_t end;      ///< offset just after it
  bool cr_at_end_of_file; ///< a last line without LF that ends in a CR
};

// The records of a text file as whole-record reads see them. Whether the CR that ends
// a last line without LF belongs to the record or to its end is open; both are taken.
std::vector<Record> cut_records(std::string_view file) {
  std::vector<Record> records;
  std::size_t start = 0;
  while (start < file.size()) {
    std::size_t lf = file.find('\n', start);
    const std::size_t end = lf == std::string_view::npos ? file.size() : lf;
    std::string_view rec = file.substr(start, end - start);
    if (lf != std::string_view::npos && !rec.empty() && rec.back() == '\r') rec.remove_suffix(1);
    const std::size_t next = lf == std::string_view::npos ? file.size() : lf + 1;
    const bool open_cr = lf == std::string_view::npos && !rec.empty() && rec.back() == '\r';
    records.push_back({rec, next, open_cr});
    start = next;
  }
  return records;
}

// One statement of the cycle.
struct Statement {
  bool growable; ///< read into a std::string padded to `length`, else a text of `length`
  std::size_t length;
};

std::string shown(std::string_view s) {
  std::string out;
  for (char c : s.substr(0, 80)) {
    if (c >= ' ' && c <= '~') {
      out += c;
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02x", static_cast<unsigned char>(c));
      out += hex;
    }
  }
  if (s.size() > 80) out += "... (" + std::to_string(s.size()) + " bytes)";
  return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider fdp(data, size);
  const std::size_t padding = recio_fuzz::consume_long_lead(fdp);
  std::vector<Statement> cycle(fdp.ConsumeIntegralInRange<std::size_t>(1, 4));
  for (Statement& s : cycle) {
    s.growable = fdp.ConsumeBool();
    s.length = fdp.ConsumeIntegralInRange<std::size_t>(0, 1000);
    if (!s.growable && s.length == 0) s.length = 1;
  }
  std::string file(padding, 'x');
  const std::vector<char> rest = fdp.ConsumeRemainingBytes<char>();
  file.append(rest.begin(), rest.end());
  const std::vector<Record> records = cut_records(file);

  recio::open_unit(unit, scratch.write(file), recio::OpenStatus::old);
  for (std::size_t r = 0; r <= records.size(); ++r) {
    const Statement& s = cycle[r % cycle.size()];
    recio::IoStatus status = 12345;
    std::string got;
    if (s.growable) {
      recio::read_record(unit, got, s.length, &status);
    } else {
      // An allocation of exactly the item's length, so that a write beyond it is seen.
      auto text = std::make_unique<char[]>(s.length);
      recio::read_record(unit, std::span<char>(text.get(), s.length), &status);
      got.assign(text.get(), s.length);
    }
    if (r == records.size()) {
      if (status != -1) fail("status " + std::to_string(status) + " after the last record");
      if (recio::unit_position(unit) != file.size()) fail("end of file before the end of the file");
      recio::read_record(unit, got, 0, &status);
      if (status != -1) fail("a unit at its end gave status " + std::to_string(status));
      break;
    }
    if (status != 0)
      fail("status " + std::to_string(status) + " at record " + std::to_string(r + 1));
    auto expected = [&](std::string_view rec) {
      std::string want(rec);
      if (!s.growable || want.size() < s.length) want.resize(s.length, ' ');
      return want;
    };
    const std::string_view rec = records[r].bytes;
    const bool same = got == expected(rec) || (records[r].cr_at_end_of_file &&
                                               got == expected(rec.substr(0, rec.size() - 1)));
    if (!same)
      fail("record " + std::to_string(r + 1) + ": expected [" + shown(expected(rec)) + "], got [" +
           shown(got) + "]");
    if (recio::unit_position(unit) != records[r].end)
      fail("after record " + std::to_string(r + 1) + " the unit is at " +
           std::to_string(recio::unit_position(unit)) + ", not " + std::to_string(records[r].end));
  }
  recio::close_unit(unit);
  return 0;
}
