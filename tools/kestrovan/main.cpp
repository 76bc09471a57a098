// Kestrovan: two head differences of three cell means from the model's binary head file.
#include "getchds.h"

#include <recio/recio.h>

#include <cstdint>
#include <string>

// The routines of the program are not in an unnamed namespace: their names stay in the
// dynamic symbol table, where the failure trace finds them.

using namespace recio;

// A file name as held in a 40-character blank-padded variable.
std::string name_field(const char* name) {
  std::string field(name);
  field.resize(40, ' ');
  return field;
}

void kestrovan() {
  const std::string head_file = name_field("bigtrn.hds");
  const std::string out_file = name_field("Kestrovan.out");
  open_unit(2, head_file, OpenStatus::old, FileForm::binary);
  open_unit(3, out_file, OpenStatus::unknown, FileForm::formatted);

  float sum_42_12 = 0.0f;
  float sum_42_13 = 0.0f;
  float sum_43_12 = 0.0f;
  float total_time = 0.0f;
  std::int32_t status = 0;
  StepsSeen seen;
  while (status == 0) {
    GETCHDS(104, 209, 1, sum_42_12, sum_42_13, sum_43_12, total_time, status, &seen);
  }
  // A file that ends before the chosen step has no result: reporting success would let
  // a calibration loop take the differences of an earlier run for this one's.
  if (!seen.chosen_step_met) {
    if (seen.records == 0)
      report_failure_because(msg::end_of_file, 2,
                             "bigtrn.hds is empty: it holds no time step 2 of stress period 343");
    report_failure_because(msg::end_of_file, 2,
                           "bigtrn.hds ends after " + std::to_string(seen.records) +
                               (seen.records == 1 ? " record" : " records") +
                               " (the last is time step " + std::to_string(seen.last_step) +
                               " of stress period " + std::to_string(seen.last_period) +
                               ") without time step 2 of stress period 343");
  }

  close_unit(2);
  close_unit(3);
}

constexpr recio::ToolInfo info{
    "kestrovan",
    "Usage: kestrovan [OPTION]...\n"
    "\n"
    "Head differences of three cells from the model's binary head file.\n"
    "Works in the current directory (or the one -C names); takes no arguments:\n"
    "  reads   bigtrn.hds: records of 86,988 bytes, one per saved time step (a\n"
    "          44-byte header, then 104 x 209 single-precision heads, least\n"
    "          significant byte first)\n"
    "  writes  Kestrovan.out: at time step 2 of stress period 343, the sums of the\n"
    "          heads of cells (42,12), (42,13), (43,12) divided by 685, then two\n"
    "          records: mean (42,12) - mean (42,13) and mean (43,12) - mean (42,12),\n"
    "          each a 10-column field with 5 decimals; CR LF line ends\n"
    "\n"
    "Exit status: 0 after a complete run; otherwise the number of the message on\n"
    "standard error (29 bigtrn.hds missing, 24 the file ends inside a record or before\n"
    "time step 2 of stress period 343, 39 read error, 408 a layer other than 1 (seen as\n"
    "152), 47/38 output not writable, 41 no memory); 2 for a usage error.\n"};

int main(int argc, char** argv) {
  if (int status = recio::handle_command_line(argc, argv, info); status >= 0) return status;
  return recio::run_program(kestrovan);
}
