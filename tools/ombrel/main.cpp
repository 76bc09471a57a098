// Ombrel: the mean front-face and right-face flows of two cell-by-cell flow listings.
#include <recio/recio.h>

#include <cstdint>
#include <limits>

// The routines of the program are not in an unnamed namespace: their names stay in the
// dynamic symbol table, where the failure trace finds them.

using namespace recio;

// Mean of the first `output_count` flow values. A listing without output times has
// no mean: not-a-number, never a zero that would pass for a result.
double mean_of(const std::vector<double>& ALLOUTPUTTIMES, std::int32_t output_count) {
  double sum = 0.0;
  const auto last = static_cast<std::int64_t>(ALLOUTPUTTIMES.size());
  for (std::int64_t i = 1; i <= last; ++i) {
    check_subscript("ALLOUTPUTTIMES", 1, i, 1, last);
    sum = sum + ALLOUTPUTTIMES[static_cast<std::size_t>(i - 1)];
  }
  if (output_count <= 0) return std::numeric_limits<double>::quiet_NaN();
  return sum / static_cast<double>(output_count);
}

// Reads `output_count` listing lines whole, echoes each and takes its flow value from
// characters 56 to 75.
void read_flow_lines(char (&JUNK)[400], std::vector<double>& ALLOUTPUTTIMES,
                     std::int32_t output_count) {
  const auto last = static_cast<std::int64_t>(ALLOUTPUTTIMES.size());
  for (std::int32_t i = 1; i <= output_count; ++i) {
    read_record(111, JUNK);
    write_free(console_unit, JUNK);
    check_subscript("ALLOUTPUTTIMES", 1, i, 1, last);
    const FreeItem value[] = {FreeItem::real8(ALLOUTPUTTIMES[static_cast<std::size_t>(i - 1)])};
    read_free_internal(std::string_view(JUNK, sizeof JUNK), 56, 75, value);
  }
}

void ombrel() {
  char JUNK[400];
  const FreeItem junk_item[] = {FreeItem::text(JUNK)};

  // Count the output times: every free-format read takes the next line holding a value.
  open_unit(111, "flowfrontface.dat", OpenStatus::unknown);
  std::int32_t read_count = 0;
  IoStatus status = 0;
  while (status == 0) {
    read_free(111, junk_item, &status);
    read_count = read_count + 1;
  }
  // Only the end of the listing ends the count. A line that cannot be read (a refused
  // read, an unclosed quotation, an over-long value) would otherwise cut the count short
  // and report the means of fewer output times as a success.
  if (status > 0) report_failure(status, 111);
  rewind_unit(111);
  const std::int32_t output_count = read_count - 2;
  std::vector<double> ALLOUTPUTTIMES = allocate_array<double>(output_count);

  // Front-face pass: the header and the output lines, echoed.
  read_record(111, JUNK);
  write_free(console_unit, JUNK);
  read_flow_lines(JUNK, ALLOUTPUTTIMES, output_count);
  close_unit(111);
  const double front_mean = mean_of(ALLOUTPUTTIMES, output_count);

  // Right-face pass: the header is skipped with a free-format read, not echoed.
  open_unit(111, "flowrightface.dat", OpenStatus::unknown);
  read_free(111, junk_item);
  read_flow_lines(JUNK, ALLOUTPUTTIMES, output_count);
  close_unit(111);
  const double right_mean = mean_of(ALLOUTPUTTIMES, output_count);

  // The report is opened only now, so a failed run leaves an earlier one untouched.
  open_unit(100, "Ombrel_Report.out", OpenStatus::unknown);
  write_free(100, front_mean);
  write_free(100, right_mean);
}

constexpr recio::ToolInfo info{
    "ombrel",
    "Usage: ombrel [OPTION]...\n"
    "\n"
    "Mean front-face and right-face flows of two cell-by-cell flow listings.\n"
    "Works in the current directory (or the one -C names); takes no arguments:\n"
    "  reads   flowfrontface.dat, flowrightface.dat (a header line, then one line per\n"
    "          output time with the flow value in columns 56 to 75; a missing listing\n"
    "          is created empty)\n"
    "  echoes  the listing lines to standard output\n"
    "  writes  Ombrel_Report.out: the two means, front face first, 24 columns each\n"
    "\n"
    "Exit status: 0 after a complete run; otherwise the number of the message on\n"
    "standard error (24 end of file, 59 malformed value, 64 number out of range,\n"
    "38/47 report not writable, ...); 2 for a usage error.\n"};

int main(int argc, char** argv) {
  if (int status = recio::handle_command_line(argc, argv, info); status >= 0) return status;
  return recio::run_program(ombrel);
}
