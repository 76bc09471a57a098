// headcell: the head of one cell at every saved time step of a binary head file.
//
// Usage: headcell [OPTION]... ROW COL
// Reads heads.hds in the run directory (records of a 44-byte header and NROW x NCOL
// single-precision heads, as the model saves them) and writes one record per saved time
// step on standard output: time step, stress period and the head of cell (ROW, COL), as
// (I6,I6,1PE15.7). The grid is the first record's; a record of another grid or layer, a
// file cut inside a record and a cell outside the grid are the library's failures.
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

constexpr int heads_unit = 2;

std::int32_t ROW = 0;
std::int32_t COL = 0;

// The grid of the file: NCOL and NROW of its first header, the file then rewound.
void read_grid(std::int32_t& columns, std::int32_t& rows) {
  std::int32_t step = 0, period = 0, layer = 0;
  float period_time = 0.0f, total_time = 0.0f;
  char label[16];
  const StreamItem header[] = {StreamItem::int32(step),         StreamItem::int32(period),
                               StreamItem::real32(period_time), StreamItem::real32(total_time),
                               StreamItem::text(label),         StreamItem::int32(columns),
                               StreamItem::int32(rows),         StreamItem::int32(layer)};
  read_stream(heads_unit, header);
  rewind_unit(heads_unit);
}

void headcell() {
  open_unit(heads_unit, "heads.hds", OpenStatus::old, FileForm::binary);
  std::int32_t columns = 0, rows = 0;
  read_grid(columns, rows);
  check_subscript("HEADS", 1, ROW, 1, rows);
  check_subscript("HEADS", 2, COL, 1, columns);
  std::vector<float> HEADS = allocate_array<float>(static_cast<std::int64_t>(rows) * columns);

  static const FixedFormat cell_record = FixedFormat::parse("(I6,I6,1PE15.7)");
  HeadRecord<float> record;
  record.heads = HEADS.data();
  record.rows = rows;
  record.columns = columns;
  IoStatus status = 0;
  for (;;) {
    read_head_record(heads_unit, record, &status);
    if (status == -1) break;
    if (status != 0) report_failure(status, heads_unit);
    const OutItem items[] = {
        OutItem::of_int32(record.header.step), OutItem::of_int32(record.header.period),
        OutItem::of_real4(HEADS[static_cast<std::size_t>(ROW - 1) * columns + (COL - 1)])};
    write_fixed(console_unit, cell_record, items);
  }
  close_unit(heads_unit);
}

constexpr ToolInfo info{
    "headcell",
    "Usage: headcell [OPTION]... ROW COL\n"
    "\n"
    "The head of cell (ROW, COL) at every saved time step of heads.hds, a binary head\n"
    "file of single-precision heads in the run directory: time step, stress period and\n"
    "head on standard output, one record per step, as (I6,I6,1PE15.7).\n"
    "\n"
    "Exit status: 0 after a complete run; 2 for a usage error; otherwise the number of\n"
    "the library's message on standard error (29 heads.hds missing, 24 a record cut\n"
    "short, 408 a cell or layer outside the grid, ...).\n",
    "1.0.0",
    "Copyright (C) 2027 the authors of headcell.",
    "License MIT.",
    true};

// A whole number from 1 up, or -1.
std::int32_t cell_index(std::string_view text) {
  std::int32_t v = -1;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), v);
  return error == std::errc() && end == text.data() + text.size() && v >= 1 ? v : -1;
}

int main(int argc, char** argv) {
  std::vector<std::string> operands;
  if (int status = handle_command_line(argc, argv, info, &operands); status >= 0) return status;
  if (operands.size() == 2) {
    ROW = cell_index(operands[0]);
    COL = cell_index(operands[1]);
  }
  if (operands.size() != 2 || ROW < 0 || COL < 0) {
    const std::string usage =
        "headcell: give the cell as two whole numbers from 1 up: ROW COL\n"
        "Try 'headcell --help' for more information.\n";
    std::fputs(usage.c_str(), stderr);
    return 2;
  }
  return run_program(headcell);
}
