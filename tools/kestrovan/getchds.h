// GETCHDS: reads one saved time step of the head file and updates the three cell sums.
#pragma once

#include <cstdint>

/// Reads the next `layer_count` layer records of unit 2 (a binary head file: a 44-byte
/// header, then `first_extent` x `second_extent` single-precision heads) into a fresh
/// HD1, adds the heads of cells (42,12), (42,13) and (43,12) to the three sums in single
/// precision and, for time step 2 of stress period 343, divides the sums by 685 and
/// writes the differences (42,12)-(42,13) and (43,12)-(42,12) to unit 3 as two (F10.5)
/// records. `total_time` receives each header's total time; `status` the status of the
/// last read: 0 after a whole record, -1 when the file ended exactly at a record
/// boundary (nothing is added or written then).
///
/// Failures end the program: a file that ends inside a record 24, a read error 39 (the
/// partial record adds nothing), a header whose layer lies outside 1..`layer_count` 408
/// before any head of it is read, no memory for HD1 41, refused output 47 or 38. Each
/// says below its message what was found in the file.
///
/// `seen`, when given, keeps count of the whole records read, across calls.
struct StepsSeen {
  std::int64_t records = 0;     ///< whole records read
  std::int32_t last_step = 0;   ///< time step of the last whole record
  std::int32_t last_period = 0; ///< stress period of the last whole record
  bool chosen_step_met = false; ///< time step 2 of stress period 343 was read
};
void GETCHDS(std::int32_t first_extent, std::int32_t second_extent, std::int32_t layer_count,
             float& sum_42_12, float& sum_42_13, float& sum_43_12, float& total_time,
             std::int32_t& status, StepsSeen* seen = nullptr);
