// Pellarin: copies the conductivity layer array with three cells given new values.
#include <recio/recio.h>

#include <cstdint>
#include <string>

// The routines of the program are not in an unnamed namespace: their names stay in the
// dynamic symbol table, where the failure trace finds them.

using namespace recio;

constexpr std::int64_t nrow = 104;
constexpr std::int64_t ncol = 209;
constexpr std::int64_t nlay = 1;
constexpr int records_per_row = 30;

// KH(row, position, layer), stored with the first subscript varying fastest.
double& kh(std::vector<double>& KH, std::int64_t row, std::int64_t position, std::int64_t layer) {
  check_subscript("KH", 3, layer, 1, nlay);
  check_subscript("KH", 2, position, 1, ncol);
  check_subscript("KH", 1, row, 1, nrow);
  return KH[static_cast<std::size_t>((row - 1) + nrow * ((position - 1) + ncol * (layer - 1)))];
}

// One record of the array file from unit 2 to unit 3. A record longer than the line
// buffer is copied whole, so that no value of the array is lost.
void copy_record(std::string& line) {
  static const FixedFormat as_text = FixedFormat::parse("(A)");
  read_record(2, line, 132);
  const OutItem item[] = {OutItem::of_text(line)};
  write_fixed(3, as_text, item);
}

// The second record of the row block of `row`: seven values, some replaced, written
// again as seven G15.6 fields.
void patch_record(std::vector<double>& KH, std::int64_t row, const double* first, int count) {
  static const FixedFormat seven_values = FixedFormat::parse("(7G15.6)");
  FreeItem values[7] = {FreeItem::real8(kh(KH, row, 1, 1)), FreeItem::real8(kh(KH, row, 2, 1)),
                        FreeItem::real8(kh(KH, row, 3, 1)), FreeItem::real8(kh(KH, row, 4, 1)),
                        FreeItem::real8(kh(KH, row, 5, 1)), FreeItem::real8(kh(KH, row, 6, 1)),
                        FreeItem::real8(kh(KH, row, 7, 1))};
  read_free(2, values);
  for (int p = 0; p < count; ++p) kh(KH, row, 5 + p, 1) = first[p];
  OutItem out[7] = {OutItem::of_real8(kh(KH, row, 1, 1)), OutItem::of_real8(kh(KH, row, 2, 1)),
                    OutItem::of_real8(kh(KH, row, 3, 1)), OutItem::of_real8(kh(KH, row, 4, 1)),
                    OutItem::of_real8(kh(KH, row, 5, 1)), OutItem::of_real8(kh(KH, row, 6, 1)),
                    OutItem::of_real8(kh(KH, row, 7, 1))};
  write_fixed(3, seven_values, out);
}

void pellarin() {
  std::vector<double> KH = allocate_array<double>(nrow * ncol * nlay);
  std::string line;
  double V[3] = {0.0, 0.0, 0.0};

  open_unit(1, "TValues.dat", OpenStatus::old);
  open_unit(2, "hcond2.ref", OpenStatus::old);
  open_unit(3, "hcond3.ref", OpenStatus::unknown);

  // One value from each of three records.
  for (double& v : V) {
    const FreeItem item[] = {FreeItem::real8(v)};
    read_free(1, item);
  }

  for (std::int64_t row = 1; row <= nrow; ++row) {
    if (row == 42 || row == 43) {
      copy_record(line);
      if (row == 42)
        patch_record(KH, row, &V[0], 2);
      else
        patch_record(KH, row, &V[2], 1);
      for (int k = 0; k < records_per_row - 2; ++k) copy_record(line);
    } else {
      for (int k = 0; k < records_per_row; ++k) copy_record(line);
    }
  }

  close_unit(1);
  close_unit(2);
  close_unit(3);
}

constexpr recio::ToolInfo info{
    "pellarin",
    "Usage: pellarin [OPTION]...\n"
    "\n"
    "Copies the conductivity layer array with three cells given new values.\n"
    "Works in the current directory (or the one -C names); takes no arguments:\n"
    "  reads   TValues.dat (three values, one per record) and hcond2.ref (104 row\n"
    "          blocks of 30 records, 7 values per record)\n"
    "  writes  hcond3.ref: every record copied (blank-padded to 132 bytes, longer\n"
    "          records whole), cells (42,12), (42,13), (43,12) replaced, their two\n"
    "          records written as seven 15-column fields; CR LF line ends\n"
    "\n"
    "Exit status: 0 after a complete run; otherwise the number of the message on\n"
    "standard error (29 missing input, 24 input too short, 59/64 malformed value,\n"
    "38/47 output not writable, 41 no memory); 2 for a usage error.\n"};

int main(int argc, char** argv) {
  if (int status = recio::handle_command_line(argc, argv, info); status >= 0) return status;
  return recio::run_program(pellarin);
}
