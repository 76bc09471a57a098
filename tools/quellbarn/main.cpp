// Quellbarn: asks for a formatted real-array file, reads it behind its two counts, writes it without them.
#include "recio/console.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

// The routines of the program are not in an unnamed namespace: their names stay in the
// dynamic symbol table, where the failure trace finds them.

namespace io = recio::console_set;
using io::IoOutcome;
using recio::FixedFormat;
using recio::FreeItem;
using recio::OpenStatus;
using recio::OutItem;

// The text without its trailing blanks; leading blanks stay.
std::string_view TRIM(std::span<const char> text) {
  std::size_t n = text.size();
  while (n > 0 && text[n - 1] == ' ') --n;
  return {text.data(), n};
}

// All characters of a blank-padded text, as an open takes its name.
std::string_view whole(std::span<const char> text) { return {text.data(), text.size()}; }

int QUELLBARN() {
  std::array<char, 120> input_name;
  input_name.fill(' ');
  std::array<char, 120> output_name;
  output_name.fill(' ');
  std::int32_t ncol = 0;
  std::int32_t nrow = 0;
  io::RealArray2 rarray;

  const FixedFormat input_prompt =
      FixedFormat::parse("(' Enter name of input formatted real array file: ')");
  const FixedFormat output_prompt =
      FixedFormat::parse("(' Enter name for output formatted real array file: ')");
  const FixedFormat read_ok = FixedFormat::parse("(' - file ',A,' read ok.')");
  const FixedFormat read_error = FixedFormat::parse("(' Error reading array from file ',A)");
  const FixedFormat unexpected_end =
      FixedFormat::parse("(' Unexpected end encountered to file ',A)");
  const FixedFormat row_format = FixedFormat::parse("(7(1X,1PG14.7))");

  // Ask for the input file until one opens; a missing file just asks again.
  io::asking_for("the input file");
  do {
    io::write_fixed(6, input_prompt, io::no_items, /*advance=*/false);
    io::read_record(5, input_name);
  } while (io::open_unit(10, whole(input_name), OpenStatus::old, {.error = true}) ==
           IoOutcome::error);
  const std::string input_shown = io::shown_name(TRIM(input_name));
  const OutItem input_item[] = {OutItem::of_text(input_shown)};

  // The header: the values per row, then the number of rows.
  const FreeItem header[] = {FreeItem::int32(ncol), FreeItem::int32(nrow)};
  if (io::read_free(10, header, {.error = true}) == IoOutcome::error) {
    io::write_fixed(6, read_error, input_item);
    return 1;
  }

  io::allocate_array(rarray, ncol, nrow);
  IoOutcome outcome = IoOutcome::ok;
  for (std::int32_t i = 1; i <= nrow && outcome == IoOutcome::ok; ++i)
    outcome = io::read_free(10, rarray.section(i), {.end = true, .error = true});
  if (outcome != IoOutcome::ok) {
    io::write_fixed(6, outcome == IoOutcome::end ? unexpected_end : read_error, input_item);
    io::release_array(rarray);
    return 1;
  }
  io::close_unit(10);
  io::write_fixed(6, read_ok, input_item);
  io::write_free(6);

  io::asking_for("the output file");
  io::write_fixed(6, output_prompt, io::no_items, /*advance=*/false);
  io::read_record(5, output_name);
  io::open_unit(20, whole(output_name), OpenStatus::unknown);
  for (std::int32_t i = 1; i <= nrow; ++i) io::write_fixed(20, row_format, rarray.section(i));
  io::close_unit(20);
  const std::string output_shown = io::shown_name(TRIM(output_name));
  const OutItem output_item[] = {OutItem::of_text(output_shown)};
  io::write_fixed(6, read_ok, output_item);

  io::release_array(rarray);
  return 0;
}

constexpr recio::ToolInfo info{
    "quellbarn",
    "Usage: quellbarn [OPTION]...\n"
    "\n"
    "Strips the header from a formatted real array file. Takes no arguments for its job;\n"
    "asks on the console, reading each answer as one line of standard input:\n"
    "  input   the array file: two counts (values per row, number of rows), then the rows\n"
    "          in free format; a missing file makes it ask again\n"
    "  output  the file to write: the values again without the counts, seven G14.7\n"
    "          fields of 15 columns to a record, records ending with CR LF\n"
    "\n"
    "Exit status: 0 after a complete run; 1 after \"Error reading array from file\" or\n"
    "\"Unexpected end encountered to file\" on standard output; 8, 12 or 16 after a\n"
    "diagnostic on standard error, by its severity (12 when standard input ends while a\n"
    "name is read, 16 when the array cannot be created); 2 for a usage error.\n"};

int main(int argc, char** argv) {
  if (int status = io::handle_command_line(argc, argv, info); status >= 0) return status;
  return recio::console_set::run_program(QUELLBARN);
}
