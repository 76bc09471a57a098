// GETCHDS: one saved time step of the head file into HD1, its three cells into the sums.
#include "getchds.h"

#include <recio/recio.h>

#include <memory>
#include <span>
#include <string>

// The routines of the program are not in an unnamed namespace: their names stay in the
// dynamic symbol table, where the failure trace finds them.

using namespace recio;

constexpr int head_unit = 2;
constexpr int out_unit = 3;

// The time step whose record turns the sums into means, and the fixed divisor.
constexpr std::int32_t trigger_period = 343;
constexpr std::int32_t trigger_step = 2;
constexpr float record_divisor = 685.0f;

// Extents of HD1; an extent below 1 counts as 0.
struct Extents {
  std::int64_t first;
  std::int64_t second;
  std::int64_t layers;
};

std::int64_t extent_of(std::int32_t e) { return e < 1 ? 0 : e; }

// HD1(J, K, L), stored with K varying fastest, then J, then L: the order of the heads
// in the file, so that a record's heads go into HD1 as they come. The subscripts are
// checked from the last to the first.
float& hd1(float* HD1, const Extents& x, std::int64_t J, std::int64_t K, std::int64_t L) {
  check_subscript("HD1", 3, L, 1, x.layers);
  check_subscript("HD1", 2, K, 1, x.second);
  check_subscript("HD1", 1, J, 1, x.first);
  return HD1[static_cast<std::size_t>((K - 1) + x.second * ((J - 1) + x.first * (L - 1)))];
}

// Scratch after the last layer of HD1, into which the read of a layer's heads may bring
// the next record's header on its way to the unit's buffer.
constexpr std::size_t read_ahead_room = 4096;

// The bytes of a head record: the 44-byte header and 104 x 209 single-precision heads.
constexpr std::uint64_t record_bytes = 44 + 4 * 104 * 209;

// A statement that stopped: a file ending inside a record and a read error are failures
// of the run, not its end. `record` is the record's number (1 for the first).
[[noreturn]] void fail_read(std::int32_t status, std::int64_t record, std::uint64_t record_start) {
  if (status == -1) {
    const std::uint64_t into = unit_position(head_unit) - record_start;
    report_failure_because(msg::end_of_file, head_unit,
                           "record " + std::to_string(record) +
                               " of bigtrn.hds is cut short: the file ends " +
                               std::to_string(into) + " bytes into it, where a record has " +
                               std::to_string(record_bytes));
  }
  report_failure(status, head_unit);
}

std::uint32_t byte_swapped(std::int32_t v) {
  const auto u = static_cast<std::uint32_t>(v);
  return (u >> 24) | ((u >> 8) & 0xFF00u) | ((u << 8) & 0xFF0000u) | (u << 24);
}

// What a header whose layer the tool cannot take says about the file it came from. The
// usual cases are files of another make: most significant byte first, reals of 8 bytes
// (a 52-byte header), a 4-byte length before and after every record, more layers.
std::string what_the_file_is(std::int32_t step, std::int32_t row_count, std::int32_t layer) {
  if (byte_swapped(layer) >= 1 && byte_swapped(layer) <= 1000 && layer > 1000)
    return "the file looks written most significant byte first";
  if (step == 44)
    return "the file looks written with record markers (the length 44 before the header)";
  if (layer == 209 && row_count != 104)
    return "the file looks written with 8-byte reals (a 52-byte header: the counts stand "
           "8 bytes later)";
  if (layer > 1 && layer <= 1000) return "the file looks to hold more than one layer per time step";
  return "the header does not match that layout";
}

// The words for a layer the tool cannot take, noted before its check fails.
void note_bad_layer(std::int64_t record, std::int32_t step, std::int32_t period,
                    std::int32_t column_count, std::int32_t row_count, std::int32_t layer) {
  note_failure_context(
      "record " + std::to_string(record) + " of bigtrn.hds has time step " + std::to_string(step) +
      ", stress period " + std::to_string(period) + ", column count " +
      std::to_string(column_count) + ", row count " + std::to_string(row_count) + ", layer " +
      std::to_string(layer) +
      "; kestrovan reads records of a 44-byte header and 104 x 209 single-precision heads, "
      "one layer, least significant byte first, no record markers: " +
      what_the_file_is(step, row_count, layer));
}

void GETCHDS(std::int32_t first_extent, std::int32_t second_extent, std::int32_t layer_count,
             float& sum_42_12, float& sum_42_13, float& sum_43_12, float& total_time,
             std::int32_t& status, StepsSeen* seen) {
  static const FixedFormat one_value = FixedFormat::parse("(F10.5)");
  const Extents x{extent_of(first_extent), extent_of(second_extent), extent_of(layer_count)};
  // Every element a record's heads read fills is filled before it is used: a record that
  // stops early ends the run before its cells are added.
  const std::int64_t elements = x.first * x.second * x.layers;
  const std::unique_ptr<float[]> HD1_storage = allocate_array_unset<float>(
      elements > 0 ? elements + static_cast<std::int64_t>(read_ahead_room / sizeof(float)) : 0);
  float* const HD1 = HD1_storage.get();

  for (std::int64_t pass = 1; pass <= x.layers; ++pass) {
    std::int32_t step = 0, period = 0, column_count = 0, row_count = 0, layer = 0;
    float period_time = 0.0f;
    char label[16];
    const StreamItem header[] = {StreamItem::int32(step),         StreamItem::int32(period),
                                 StreamItem::real32(period_time), StreamItem::real32(total_time),
                                 StreamItem::text(label),         StreamItem::int32(column_count),
                                 StreamItem::int32(row_count),    StreamItem::int32(layer)};
    const std::uint64_t record_start = unit_position(head_unit);
    const std::int64_t record = static_cast<std::int64_t>(record_start / record_bytes) + 1;
    read_stream(head_unit, header, &status);
    if (status != 0) {
      // Only an end of file before the first byte of a record ends the run normally.
      if (status == -1 && unit_position(head_unit) == record_start) return;
      fail_read(status, record, record_start);
    }
    if (layer < 1 || layer > x.layers)
      note_bad_layer(record, step, period, column_count, row_count, layer);

    // The heads fill HD1(J, 1..second_extent, layer) row by row, J from 1 to
    // first_extent: in storage order, the block from HD1(1, 1, layer) to
    // HD1(first_extent, second_extent, layer) and nothing outside it, so checking those
    // two accesses checks every element filled. The first is the first row's own
    // check, L before K before J: a layer outside 1..layer_count fails there, before
    // any head of the record is read.
    StreamItem heads[1];
    std::size_t items = 0;
    if (x.first > 0 && x.second > 0) {
      float* const block = &hd1(HD1, x, 1, 1, layer);
      (void)hd1(HD1, x, x.first, x.second, layer);
      // Only the last layer's block is followed by the scratch room.
      const std::size_t room = layer == x.layers ? read_ahead_room : 0;
      heads[items++] =
          StreamItem::real32s_with_room(block, static_cast<std::size_t>(x.first * x.second), room);
    }
    read_stream(head_unit, std::span<const StreamItem>(heads, items), &status);
    if (status != 0) fail_read(status, record, record_start);
    if (seen != nullptr) {
      ++seen->records;
      seen->last_step = step;
      seen->last_period = period;
    }

    sum_42_12 = sum_42_12 + hd1(HD1, x, 42, 12, 1);
    sum_42_13 = sum_42_13 + hd1(HD1, x, 42, 13, 1);
    sum_43_12 = sum_43_12 + hd1(HD1, x, 43, 12, 1);

    if (period == trigger_period && step == trigger_step) {
      if (seen != nullptr) seen->chosen_step_met = true;
      sum_42_12 = sum_42_12 / record_divisor;
      sum_42_13 = sum_42_13 / record_divisor;
      sum_43_12 = sum_43_12 / record_divisor;
      const OutItem first_difference[] = {OutItem::of_real4(sum_42_12 - sum_42_13)};
      write_fixed(out_unit, one_value, first_difference);
      const OutItem second_difference[] = {OutItem::of_real4(sum_43_12 - sum_42_12)};
      write_fixed(out_unit, one_value, second_difference);
    }
  }
}
