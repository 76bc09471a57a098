// GETCHDS: one saved time step of the head file into HD1, its three cells into the sums.
#include "getchds.h"

#include <recio/recio.h>

#include <cstddef>
#include <memory>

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

  // The records are read in the tool's layout: a 44-byte header, then HD1(J, 1..second,
  // layer) for J = 1..first, whatever the header's counts, into the block of HD1 that the
  // header's layer names. A layer outside 1..layer_count stops the read before any head
  // of the record: it is HD1's third subscript.
  HeadRecord<float> record;
  record.heads = HD1;
  record.rows = first_extent;
  record.columns = second_extent;
  record.layers = layer_count;
  record.counts_checked = false;
  record.room = elements > 0 ? read_ahead_room : 0;
  record.array = "HD1";
  for (std::int64_t pass = 1; pass <= x.layers; ++pass) {
    read_head_record(head_unit, record, &status);
    if (status != 0) {
      // Only an end of file before the first byte of a record ends the run normally; a
      // record cut short, a read error and a layer HD1 does not have are failures, with
      // the words the read found for them.
      if (status == -1) return;
      report_failure(status, head_unit);
    }
    const std::int32_t step = record.header.step;
    const std::int32_t period = record.header.period;
    total_time = record.header.total_time;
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
