// Fuzz target for unformatted reads on a binary unit: int32, real32, real64, text and strided runs.
//
// The last bytes of an input choose the statement's item list and whether a long run of
// bytes comes first, so that items cross the end of the unit's input buffer; the other
// bytes are the file. The file is read with the same statement until end of file. A
// byte-stream model kept here gives what every destination must hold after each
// statement (bytes copied unchanged, a last item cut short keeping its other bytes,
// later items untouched), the status (0, or -1 once the bytes run out) and the position.
#include "fuzz_support.h"

#include <recio/recio.h>

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr std::string_view target = "read_stream";
constexpr int unit = 8;
constexpr int statement_limit = 10'000;
constexpr unsigned char fill_byte = 0xA5;

[[noreturn]] void fail(const std::string& why) { recio_fuzz::fail(target, why); }

// The file each input is written to.
recio_fuzz::ScratchFile scratch(target, "input.bin");

// One item with its destination, in an allocation of its own so that a write beyond it
// is seen, and the model's copy of what the destination must hold.
struct Slot {
  recio::StreamItem::Kind kind;
  std::size_t count = 1;     ///< bytes of a text item; elements of a run
  std::ptrdiff_t stride = 1; ///< elements between destinations of a run
  std::size_t bytes = 0;     ///< size of the destination
  std::unique_ptr<unsigned char[]> dest;
  std::vector<unsigned char> model;

  // The pieces the item takes, in stream order: the whole destination, or each
  // element of a run at its stride.
  bool is_run() const {
    return kind == recio::StreamItem::Kind::real32s || kind == recio::StreamItem::Kind::real64s;
  }
  std::size_t element() const { return kind == recio::StreamItem::Kind::real64s ? 8 : 4; }
  std::size_t pieces() const { return is_run() ? count : 1; }
  std::size_t piece_offset(std::size_t k) const {
    return k * static_cast<std::size_t>(stride) * element();
  }
  std::size_t piece_length() const { return is_run() ? element() : bytes; }
};

Slot make_slot(recio::StreamItem::Kind kind, std::size_t count, std::ptrdiff_t stride) {
  Slot s;
  s.kind = kind;
  s.count = count;
  s.stride = stride;
  switch (kind) {
  case recio::StreamItem::Kind::int32:
  case recio::StreamItem::Kind::real32: s.bytes = 4; break;
  case recio::StreamItem::Kind::real64: s.bytes = 8; break;
  case recio::StreamItem::Kind::text: s.bytes = count; break;
  case recio::StreamItem::Kind::real32s:
  case recio::StreamItem::Kind::real64s:
    s.bytes = ((count - 1) * static_cast<std::size_t>(stride) + 1) * s.element();
    break;
  }
  s.dest = std::make_unique<unsigned char[]>(s.bytes);
  std::memset(s.dest.get(), fill_byte, s.bytes);
  s.model.assign(s.bytes, fill_byte);
  return s;
}

recio::StreamItem item_for(Slot& s) {
  switch (s.kind) {
  case recio::StreamItem::Kind::int32:
    return recio::StreamItem::int32(*reinterpret_cast<std::int32_t*>(s.dest.get()));
  case recio::StreamItem::Kind::real32:
    return recio::StreamItem::real32(*reinterpret_cast<float*>(s.dest.get()));
  case recio::StreamItem::Kind::real64:
    return recio::StreamItem::real64(*reinterpret_cast<double*>(s.dest.get()));
  case recio::StreamItem::Kind::text:
    return recio::StreamItem::text({reinterpret_cast<char*>(s.dest.get()), s.count});
  case recio::StreamItem::Kind::real64s:
    return recio::StreamItem::real64s(reinterpret_cast<double*>(s.dest.get()), s.count, s.stride);
  case recio::StreamItem::Kind::real32s: break;
  }
  return recio::StreamItem::real32s(reinterpret_cast<float*>(s.dest.get()), s.count, s.stride);
}

// One statement on the model: fills the pieces in order from `position`; the piece that
// meets the end of the file takes the bytes that were left, and the statement stops.
int model_statement(std::vector<Slot>& slots, std::string_view file, std::size_t& position) {
  for (Slot& s : slots) {
    const std::size_t length = s.piece_length();
    for (std::size_t k = 0; k < s.pieces(); ++k) {
      const std::size_t n = std::min(length, file.size() - position);
      std::memcpy(s.model.data() + s.piece_offset(k), file.data() + position, n);
      position += n;
      if (n < length) return -1;
    }
  }
  return 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider fdp(data, size);
  const std::size_t padding = recio_fuzz::consume_long_lead(fdp);

  std::vector<Slot> slots;
  const std::size_t count = fdp.ConsumeIntegralInRange<std::size_t>(1, 12);
  for (std::size_t i = 0; i < count; ++i) {
    using Kind = recio::StreamItem::Kind;
    // Kinds 16 to 19 are the 8-byte reals, after the rest so that the corpus inputs' kind bytes
    // (all below 16) keep their meaning.
    const int kind = fdp.ConsumeIntegralInRange<int>(0, 19);
    if (kind <= 3) {
      slots.push_back(make_slot(Kind::int32, 1, 1));
    } else if (kind <= 7) {
      slots.push_back(make_slot(Kind::real32, 1, 1));
    } else if (kind <= 10) {
      slots.push_back(make_slot(Kind::text, fdp.ConsumeIntegralInRange<std::size_t>(1, 40), 1));
    } else if (kind == 11) {
      // Long enough to go past the input buffer.
      const std::size_t length =
          recio_fuzz::input_buffer_size + fdp.ConsumeIntegralInRange<std::size_t>(0, 15);
      slots.push_back(make_slot(Kind::text, length, 1));
    } else if (kind <= 15) {
      // Mostly short runs; the last kind makes runs long enough to cross the buffer.
      const std::size_t n = kind == 15 ? fdp.ConsumeIntegralInRange<std::size_t>(1, 80'000)
                                       : fdp.ConsumeIntegralInRange<std::size_t>(1, 64);
      slots.push_back(
          make_slot(Kind::real32s, n, fdp.ConsumeIntegralInRange<std::ptrdiff_t>(1, 3)));
    } else if (kind <= 17) {
      slots.push_back(make_slot(Kind::real64, 1, 1));
    } else {
      // The same for runs of 8-byte reals.
      const std::size_t n = kind == 19 ? fdp.ConsumeIntegralInRange<std::size_t>(1, 40'000)
                                       : fdp.ConsumeIntegralInRange<std::size_t>(1, 64);
      slots.push_back(
          make_slot(Kind::real64s, n, fdp.ConsumeIntegralInRange<std::ptrdiff_t>(1, 3)));
    }
  }
  std::vector<recio::StreamItem> items;
  for (Slot& s : slots) items.push_back(item_for(s));

  std::string file(padding, '\0');
  for (std::size_t i = 0; i < padding; ++i) file[i] = static_cast<char>(i * 7 + i / 251);
  const std::vector<char> rest = fdp.ConsumeRemainingBytes<char>();
  file.append(rest.begin(), rest.end());

  recio::open_unit(unit, scratch.write(file), recio::OpenStatus::old, recio::FileForm::binary);
  std::size_t position = 0;
  int ends_met = 0;
  for (int n = 0; n < statement_limit; ++n) {
    recio::IoStatus status = 12345;
    recio::read_stream(unit, items, &status);
    const int want = model_statement(slots, file, position);
    const std::string where = "statement " + std::to_string(n + 1) + ": ";
    if (status != want)
      fail(where + "status " + std::to_string(status) + ", expected " + std::to_string(want));
    if (recio::unit_position(unit) != position)
      fail(where + "position " + std::to_string(recio::unit_position(unit)) + ", expected " +
           std::to_string(position));
    for (std::size_t i = 0; i < slots.size(); ++i) {
      const Slot& s = slots[i];
      if (std::memcmp(s.dest.get(), s.model.data(), s.bytes) != 0)
        fail(where + "item " + std::to_string(i + 1) + " differs from the byte stream");
    }
    // A statement after end of file meets it again and changes nothing.
    if (status == -1 && ++ends_met == 2) break;
  }
  recio::close_unit(unit);
  return 0;
}
