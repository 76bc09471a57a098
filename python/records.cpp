// The records of write statements laid out without the interpreter lock, as str or into a file.
#include "records.h"

#include "errors.h"
#include "text.h"
#include "units.h"
#include "values.h"

#include "core/float_fields.h"
#include "core/record_layout.h"
#include "unit/record_sink.h"
#include "unit/report.h"

#include <optional>
#include <string>
#include <vector>

namespace py = pybind11;

namespace recio::python {
namespace {

TieRule tie_rule(std::string_view tie) {
  if (tie == "away") return TieRule::away_from_zero;
  if (tie == "even") return TieRule::to_even;
  throw py::value_error("tie is \"away\" or \"even\", not \"" + std::string(tie) + "\"");
}

FixedFormat compiled(py::handle fmt) {
  FixedFormat format = FixedFormat::parse(latin1_bytes(fmt));
  if (!format.ok()) raise_format_error(format);
  return format;
}

// The records of a call, one after the other, and where each ends.
struct Records {
  std::string bytes;
  std::vector<std::size_t> ends;

  std::string_view at(std::size_t k) const {
    const std::size_t begin = k == 0 ? 0 : ends[k - 1];
    return std::string_view(bytes).substr(begin, ends[k] - begin);
  }
  void add(std::string_view record) {
    bytes.append(record);
    ends.push_back(bytes.size());
  }
};

// A statement that stopped at an item, and where.
struct Stopped {
  ItemError error;
};

// One statement's records into `out`. Rows of 4-byte reals are laid out in place.
std::optional<Stopped> lay_out(RecordLayout& layout, Records& out) {
  if (layout.in_rows()) {
    const std::size_t per_row = layout.row_fields();
    const std::size_t values = layout.values_left();
    const std::size_t start = out.bytes.size();
    // The layout may write one byte past the rows.
    out.bytes.resize(start + values * g14_7_slot + 1);
    layout.lay_rows(out.bytes.data() + start, values, {});
    out.bytes.resize(start + values * g14_7_slot);
    for (std::size_t done = 0; done < values; done += per_row)
      out.ends.push_back(start + std::min(values, done + per_row) * g14_7_slot);
    return std::nullopt;
  }
  for (;;) {
    std::string_view record;
    const LayoutStep step = layout.next(record);
    if (step == LayoutStep::item_error) return Stopped{layout.error()};
    out.add(record);
    if (step == LayoutStep::last_record) return std::nullopt;
  }
}

std::optional<Stopped> lay_out_all(const FixedFormat& format, const Statements& statements,
                                   TieRule tie, Records& out) {
  for (std::size_t k = 0; k < statements.size(); ++k) {
    const Statements::Statement s = statements[k];
    RecordLayout layout =
        s.of_reals ? RecordLayout(format, s.reals, tie) : RecordLayout(format, s.items, tie);
    if (auto stopped = lay_out(layout, out)) return stopped;
  }
  return std::nullopt;
}

py::list records_list(const Records& records, bool ascii) {
  const std::size_t n = records.ends.size();
  py::list list(static_cast<py::ssize_t>(n));
  for (std::size_t k = 0; k < n; ++k) {
    const std::string_view r = records.at(k);
    PyObject* s = nullptr;
    if (ascii) {
      // Only bytes below 0x80: the str is made without decoding.
      s = PyUnicode_New(static_cast<Py_ssize_t>(r.size()), 127);
      if (s != nullptr && !r.empty()) std::memcpy(PyUnicode_DATA(s), r.data(), r.size());
    } else {
      s = PyUnicode_DecodeLatin1(r.data(), static_cast<Py_ssize_t>(r.size()), nullptr);
    }
    if (s == nullptr) throw py::error_already_set();
    PyList_SET_ITEM(list.ptr(), static_cast<Py_ssize_t>(k), s);
  }
  return list;
}

bool ascii_text(std::string_view text) {
  for (const char c : text)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

std::vector<std::string> all_records(const Records& records) {
  std::vector<std::string> out;
  for (std::size_t k = 0; k < records.ends.size(); ++k) out.emplace_back(records.at(k));
  return out;
}

py::list format_records(py::handle fmt, py::handle values, std::string_view tie, bool by_rows) {
  const TieRule rule = tie_rule(tie);
  const FixedFormat format = compiled(fmt);
  const Statements statements(values, by_rows);
  Records records;
  std::optional<Stopped> stopped;
  {
    py::gil_scoped_release unlocked;
    stopped = lay_out_all(format, statements, rule, records);
  }
  if (stopped) raise_item_error(format, stopped->error, all_records(records));
  return records_list(records, statements.ascii() && ascii_text(format.text()));
}

// The statements into the unit; the first stop ends the call.
std::optional<Stop> write_all(const FixedFormat& format, const Statements& statements, TieRule tie,
                              Unit& unit, std::optional<ItemError>& item) {
  if (unit.read_only()) return stop_read_only(unit);
  UnitSink sink(unit);
  for (std::size_t k = 0; k < statements.size(); ++k) {
    const Statements::Statement s = statements[k];
    std::optional<Stop> stop = s.of_reals ? write_statement(format, s.reals, tie, sink)
                                          : write_statement(format, s.items, tie, sink);
    if (stop) {
      if (stop->reason == StopReason::item_mismatch || stop->reason == StopReason::format_misuse) {
        // The layout's own account of the item, for ItemError.
        RecordLayout layout =
            s.of_reals ? RecordLayout(format, s.reals, tie) : RecordLayout(format, s.items, tie);
        Records ignored;
        if (auto at = lay_out(layout, ignored)) item = at->error;
      }
      return stop;
    }
  }
  return std::nullopt;
}

void write_records(py::handle path, py::handle fmt, py::handle values, std::string_view tie,
                   bool by_rows) {
  const TieRule rule = tie_rule(tie);
  const FixedFormat format = compiled(fmt);
  const Statements statements(values, by_rows);
  const std::string name = file_name(path);
  std::optional<Stop> stop;
  std::optional<ItemError> item;
  {
    py::gil_scoped_release unlocked;
    OpenUnit unit(name, Disposition::open_or_create, FileForm::formatted, stop);
    if (!stop) {
      stop = write_all(format, statements, rule, unit.get(), item);
      if (std::optional<Stop> closed = unit.close(); closed && !stop) stop = std::move(closed);
    }
  }
  if (item) raise_item_error(format, *item, {});
  if (stop) raise_record_error(*stop, {py::module_::import("os").attr("fspath")(path), {}});
}

} // namespace

void add_record_functions(py::module_& m) {
  m.def("format_records", &format_records, py::arg("fmt"), py::arg("values"),
        py::arg("tie") = "away", py::kw_only(), py::arg("by_rows") = true,
        R"doc(format_records(fmt, values, tie="away", *, by_rows=True) -> list[str]

The records that write statements make of `values` under the format text `fmt`
("(7(1X,1PG14.7))", "(I5,2F10.3)", "('head',A)", ...), without line ends.

values: a number, bool, str or bytes (one item), a sequence of them (nested
  sequences and arrays stand for their elements in order), or a numpy array.
  A float32 value is a 4-byte real item, a float (float64) an 8-byte real, an
  integer an integer item of up to 8 bytes, a bool a logical, a str (each
  character U+0000 to U+00FF one byte) or bytes a text item.
by_rows: an array of two or more dimensions is written one statement per row
  of its last axis (each row begins a new record, as the model's array readers
  take them); False writes all its elements in one statement.
tie: how values exactly halfway between two decimals round: "away" from zero
  or to "even".

Raises FormatError for a malformed format, ItemError (a ValueError) for a value
that does not suit its descriptor, TypeError for a value of no item kind.)doc");
  m.def("write_records", &write_records, py::arg("path"), py::arg("fmt"), py::arg("values"),
        py::arg("tie") = "away", py::kw_only(), py::arg("by_rows") = true,
        R"doc(write_records(path, fmt, values, tie="away", *, by_rows=True) -> None

The records of format_records(fmt, values, tie) written to the file `path`, each
ending with CR LF. The file is created when missing and replaced by the records
(it is cut after the first one); a write refused part way (a full disk, a
file-size limit) leaves the file at the end of the last whole record it took.

Raises RecordError (an OSError) when the file cannot be opened or written, with
the batch set's message number (29, 30, 38, 47, ...) and the words of the
refusal; FormatError and ItemError as format_records does (the records before
the failing item are in the file).)doc");
}

} // namespace recio::python
