// Fuzz target for free-format reads of the console convention set: 4-byte integer and real items.
//
// The last bytes of an input choose the item list (integers and reals, or a run of reals
// passed as an array section); the other bytes are the file. The file is read with the
// same statement, end of file and bad values handed back, until end of file. Each outcome
// must be ok, end or error (nothing may end the run); every statement must take at least
// one record and stop just after a record it used.
#include "fuzz_support.h"

#include <recio/console.h>
#include <recio/recio.h>

#include <fuzzer/FuzzedDataProvider.h>

#include <bit>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace {

namespace io = recio::console_set;

constexpr std::string_view target = "console read_free";
constexpr int unit = 20;
constexpr int statement_limit = 10'000;
constexpr io::Handles handle_all{.end = true, .error = true};

[[noreturn]] void fail(const std::string& why) { recio_fuzz::fail(target, why); }

// The file each input is written to.
recio_fuzz::ScratchFile scratch(target, "input.dat");

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider fdp(data, size);
  const bool section = fdp.ConsumeBool();
  const auto count = fdp.ConsumeIntegralInRange<std::size_t>(0, 8);
  // Each destination has an allocation of its own, so that a write beyond it is seen.
  std::vector<std::unique_ptr<std::int32_t>> integers;
  std::vector<std::unique_ptr<float>> reals;
  std::vector<recio::FreeItem> items;
  std::unique_ptr<float[]> run;
  if (section) {
    run = std::make_unique<float[]>(count);
    for (std::size_t k = 0; k < count; ++k) run[k] = -7.0F;
  } else {
    for (std::size_t i = 0; i < count; ++i) {
      if (fdp.ConsumeBool()) {
        integers.push_back(std::make_unique<std::int32_t>(-7));
        items.push_back(recio::FreeItem::int32(*integers.back()));
      } else {
        reals.push_back(std::make_unique<float>(-7.0F));
        items.push_back(recio::FreeItem::real4(*reals.back()));
      }
    }
  }
  const std::vector<char> rest = fdp.ConsumeRemainingBytes<char>();
  const std::string_view bytes(rest.data(), rest.size());
  const std::vector<std::uint64_t> ends = recio_fuzz::record_ends(bytes);

  if (io::open_unit(unit, scratch.write(bytes), recio::OpenStatus::old, handle_all) !=
      io::IoOutcome::ok)
    fail("the scratch file did not open");
  // What each statement of a section run gave: outcome, position and the values after it.
  std::vector<io::IoOutcome> outcomes;
  std::vector<std::uint64_t> positions;
  std::vector<std::uint32_t> bits;
  std::uint64_t last_end = 0;
  for (int n = 0; n < statement_limit; ++n) {
    const io::IoOutcome outcome =
        section ? io::read_free(unit, std::span<float>(run.get(), static_cast<std::size_t>(count)),
                                handle_all)
                : io::read_free(unit, items, handle_all);
    const std::uint64_t position = recio::unit_position(unit);
    if (section) {
      outcomes.push_back(outcome);
      positions.push_back(position);
      for (std::size_t k = 0; k < count; ++k) bits.push_back(std::bit_cast<std::uint32_t>(run[k]));
    }
    if (outcome == io::IoOutcome::end) {
      if (position != bytes.size()) fail("end of file before the end of the file");
      if (io::read_free(unit, items, handle_all) != io::IoOutcome::end)
        fail("a unit at its end did not meet end of file again");
      break;
    }
    if (outcome != io::IoOutcome::ok && outcome != io::IoOutcome::error)
      fail("outcome " + std::to_string(static_cast<int>(outcome)));
    recio_fuzz::check_statement_end(target, ends, n + 1, position, last_end);
  }
  io::close_unit(unit);

  // A section reads its values as a run; the same statements with one item for each
  // element take them one by one, and must come to the same outcomes, positions and bits.
  if (section) {
    auto one_by_one = std::make_unique<float[]>(count);
    for (std::size_t k = 0; k < count; ++k) {
      one_by_one[k] = -7.0F;
      items.push_back(recio::FreeItem::real4(one_by_one[k]));
    }
    if (io::open_unit(unit, scratch.write(bytes), recio::OpenStatus::old, handle_all) !=
        io::IoOutcome::ok)
      fail("the scratch file did not open again");
    std::size_t at = 0;
    for (std::size_t n = 0; n < outcomes.size(); ++n) {
      const io::IoOutcome outcome = io::read_free(unit, items, handle_all);
      if (outcome != outcomes[n] || recio::unit_position(unit) != positions[n])
        fail("statement " + std::to_string(n + 1) +
             ": the section and its items came to different outcomes or positions");
      for (std::size_t k = 0; k < count; ++k, ++at)
        if (std::bit_cast<std::uint32_t>(one_by_one[k]) != bits[at])
          fail("statement " + std::to_string(n + 1) + ", value " + std::to_string(k + 1) +
               ": the section and its items read different values");
    }
    io::close_unit(unit);
  }
  return 0;
}
