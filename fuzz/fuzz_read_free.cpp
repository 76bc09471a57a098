// Fuzz target for free-format read statements on a file unit: text and 8-byte real items.
//
// The last bytes of an input choose the statement's item list (text items of several
// lengths, 8-byte reals) and whether the file starts with a run of blanks long enough to
// carry a record across the end of the unit's input buffer; the other bytes are the
// file. The file is read with the same statement, a status asked for, until end of file.
// Every status must be 0, -1 or a message of free-format input (59, 64); every statement
// must end just after a record it used, later than the one before; and a unit at its
// end must meet end of file again.
#include "fuzz_support.h"

#include <recio/recio.h>

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr std::string_view target = "read_free";
constexpr int unit = 7;
constexpr int statement_limit = 10'000;

[[noreturn]] void fail(const std::string& why) { recio_fuzz::fail(target, why); }

// The file each input is written to.
recio_fuzz::ScratchFile scratch(target, "input.dat");

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider fdp(data, size);
  const std::size_t padding = recio_fuzz::consume_long_lead(fdp);

  // Each destination has an allocation of its own, so that a write beyond it is seen.
  std::vector<std::unique_ptr<char[]>> texts;
  std::vector<std::unique_ptr<double>> reals;
  std::vector<recio::FreeItem> items;
  const int count = fdp.ConsumeIntegralInRange<int>(0, 8);
  for (int i = 0; i < count; ++i) {
    const int kind = fdp.ConsumeIntegralInRange<int>(0, 3);
    if (kind <= 1) {
      reals.push_back(std::make_unique<double>(99.0));
      items.push_back(recio::FreeItem::real8(*reals.back()));
      continue;
    }
    const std::size_t length = kind == 2 ? fdp.ConsumeIntegralInRange<std::size_t>(1, 64)
                                         : fdp.ConsumeIntegralInRange<std::size_t>(1, 2100);
    texts.push_back(std::make_unique<char[]>(length));
    items.push_back(recio::FreeItem::text({texts.back().get(), length}));
  }
  std::string bytes(padding, ' ');
  const std::vector<char> rest = fdp.ConsumeRemainingBytes<char>();
  bytes.append(rest.begin(), rest.end());
  const std::vector<std::uint64_t> ends = recio_fuzz::record_ends(bytes);

  recio::open_unit(unit, scratch.write(bytes), recio::OpenStatus::old);
  std::uint64_t last_end = 0;
  for (int n = 0; n < statement_limit; ++n) {
    recio::IoStatus status = 12345;
    recio::read_free(unit, items, &status);
    const std::uint64_t position = recio::unit_position(unit);
    if (status == -1) {
      if (position != bytes.size()) fail("end of file before the end of the file");
      recio::read_free(unit, items, &status);
      if (status != -1) fail("a unit at its end gave status " + std::to_string(status));
      break;
    }
    if (status != 0 && status != 59 && status != 64)
      fail("status " + std::to_string(status) + " is not one of 0, -1, 59, 64");
    recio_fuzz::check_statement_end(target, ends, n + 1, position, last_end);
  }
  recio::close_unit(unit);
  return 0;
}
