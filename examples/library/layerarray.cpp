// layerarray: a layer array of the model in its input form, from a free-format list of values.
//
// Usage: layerarray [OPTION]... ROWS COLS
// Reads ROWS x COLS values from values.dat in the run directory (free format, row by
// row, in any number of records) and writes layer.ref: a control record (the word
// INTERNAL, the multiplier 1.0, the values' format and the print code -1, each at its
// own column) and then every row of the array, ten values to a record, each row starting
// a record of its own.
#include <recio/recio.h>

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

// The routines are not in an unnamed namespace: their names stay in the dynamic symbol
// table, where the failure trace finds them.

using namespace recio;

std::int32_t ROWS = 0;
std::int32_t COLS = 0;

void layerarray() {
  std::vector<double> ROW = allocate_array<double>(COLS);
  std::vector<FreeItem> row_items;
  for (double& v : ROW) row_items.push_back(FreeItem::real8(v));

  // The control record, then by "/" the first row's records; each later row alone. The
  // row's format reverts to its group: ten values to a record.
  static const FixedFormat first_row =
      FixedFormat::parse("('INTERNAL',T11,F4.1,T16,'(10G12.5)',T31,I3,/,(10G12.5))");
  static const FixedFormat next_row = FixedFormat::parse("(10G12.5)");

  open_unit(1, "values.dat", OpenStatus::old);
  open_unit(2, "layer.ref", OpenStatus::unknown);
  std::vector<OutItem> items;
  for (std::int32_t i = 1; i <= ROWS; ++i) {
    // One free-format read takes the row's values from as many records as they fill.
    read_free(1, row_items);
    items.clear();
    if (i == 1) {
      items.push_back(OutItem::of_real8(1.0));
      items.push_back(OutItem::of_int32(-1));
    }
    for (double v : ROW) items.push_back(OutItem::of_real8(v));
    write_fixed(2, i == 1 ? first_row : next_row, items);
  }
  close_unit(1);
  close_unit(2);
}

constexpr ToolInfo info{
    "layerarray",
    "Usage: layerarray [OPTION]... ROWS COLS\n"
    "\n"
    "A layer array of ROWS x COLS values in the model's input form: reads values.dat\n"
    "(free format, row by row) in the run directory and writes layer.ref, a control\n"
    "record and then the rows, ten values to a record as (10G12.5).\n"
    "\n"
    "Exit status: 0 after a complete run; 2 for a usage error; otherwise the number of\n"
    "the library's message on standard error (29 values.dat missing, 24 fewer values than\n"
    "the array holds, 59 a value that is not a number, ...).\n",
    "1.0.0",
    "Copyright (C) 2027 the authors of layerarray.",
    "License MIT.",
    true};

std::int32_t extent(std::string_view text) {
  std::int32_t v = -1;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), v);
  return error == std::errc() && end == text.data() + text.size() && v >= 1 ? v : -1;
}

int main(int argc, char** argv) {
  std::vector<std::string> operands;
  if (int status = handle_command_line(argc, argv, info, &operands); status >= 0) return status;
  if (operands.size() == 2) {
    ROWS = extent(operands[0]);
    COLS = extent(operands[1]);
  }
  if (operands.size() != 2 || ROWS < 0 || COLS < 0) {
    const std::string usage =
        "layerarray: give the array's extents as two whole numbers from 1 up: ROWS COLS\n"
        "Try 'layerarray --help' for more information.\n";
    std::fputs(usage.c_str(), stderr);
    return 2;
  }
  return run_program(layerarray);
}
