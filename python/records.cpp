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

// Turns Python values into the text records of a fixed format, either as a list of str or written
// to a file. Both entry points check the tie word, compile the format and gather the values into
// statements while they hold the interpreter lock, release it for the layout or the writing, and
// take it back to raise errors or build the result. In memory, rows of reals are laid into str
// objects made beforehand, while other statements go through a byte buffer. For a file, the layout
// goes through a sink into a unit opened for that one call.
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
  // Offsets into `bytes` just past each record. After adding "AB" and "CDE" they are 2 and 5, so
  // at(1) starts at 2 and is 3 bytes long.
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
    // The last row may be short: 10 values at 7 to a row end at start + 7 slots and start + 10
    // slots.
    for (std::size_t done = 0; done < values; done += per_row)
      out.ends.push_back(start + std::min(values, done + per_row) * g14_7_slot);
    return std::nullopt;
  }
  for (;;) {
    std::string_view record;
    const LayoutStep step = layout.next(record);
    // The record under way is dropped, but those finished before the item stay in `out`, where
    // format_records finds them for its error.
    if (step == LayoutStep::item_error) return Stopped{layout.error()};
    out.add(record);
    if (step == LayoutStep::last_record) return std::nullopt;
  }
}

// A new str of the record's bytes. Only bytes below 0x80: made without decoding.
PyObject* new_record(std::string_view r, bool ascii) {
  PyObject* s = nullptr;
  if (ascii) {
    // A maximum character of 127 gives a str that stores one byte per character, so the bytes can
    // be copied in as they are. A byte of 0x80 or more would break that str, hence the `ascii`
    // condition.
    s = PyUnicode_New(static_cast<Py_ssize_t>(r.size()), 127);
    if (s != nullptr && !r.empty()) std::memcpy(PyUnicode_DATA(s), r.data(), r.size());
  } else {
    s = PyUnicode_DecodeLatin1(r.data(), static_cast<Py_ssize_t>(r.size()), nullptr);
  }
  if (s == nullptr) throw py::error_already_set();
  return s;
}

bool ascii_text(std::string_view text) {
  for (const char c : text)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

// The records of one statement of format_records. A statement of rows of 4-byte reals is
// laid out straight into the str objects made for its rows beforehand (with the lock),
// without a copy; any other into `laid`, from which its str objects are made afterwards.
struct Piece {
  // An entry becomes null once its str is handed to the result list, and the destructor skips it.
  // Dropping the others changes reference counts, so a Piece that has rows must be destroyed with
  // the interpreter lock held.
  std::vector<PyObject*> rows; ///< owned references
  Records laid;
  bool in_rows = false;

  Piece() = default;
  Piece(const Piece&) = delete;
  Piece& operator=(const Piece&) = delete;
  // Moving empties the other's `rows`, so each reference is dropped once only.
  Piece(Piece&& other) noexcept
      : rows(std::move(other.rows)), laid(std::move(other.laid)), in_rows(other.in_rows) {}
  ~Piece() {
    for (PyObject* r : rows) Py_XDECREF(r);
  }
  std::size_t size() const noexcept { return in_rows ? rows.size() : laid.ends.size(); }
  std::string_view at(std::size_t k) const {
    if (!in_rows) return laid.at(k);
    return {static_cast<const char*>(PyUnicode_DATA(rows[k])),
            static_cast<std::size_t>(PyUnicode_GET_LENGTH(rows[k]))};
  }
};

// The str objects of the rows of a statement of `values` reals, `per_row` to a record.
void make_rows(Piece& piece, std::size_t values, std::size_t per_row) {
  piece.in_rows = true;
  // Rounds up: 10 values at 7 to a row need (10 + 6) / 7 = 2 rows. With the space reserved,
  // push_back below cannot fail and leak a row just made.
  piece.rows.reserve((values + per_row - 1) / per_row);
  for (std::size_t done = 0; done < values; done += per_row) {
    const std::size_t n = std::min(per_row, values - done);
    PyObject* row = PyUnicode_New(static_cast<Py_ssize_t>(n * g14_7_slot), 127);
    if (row == nullptr) throw py::error_already_set();
    piece.rows.push_back(row);
  }
}

// Lays the rows into their str objects. The layout may write one byte past a row: the
// terminating NUL of the str, which is put back.
void fill_rows(Piece& piece, RecordLayout& layout) {
  const std::size_t per_row = layout.row_fields();
  for (PyObject* row : piece.rows) {
    auto* data = static_cast<char*>(PyUnicode_DATA(row));
    const auto length = static_cast<std::size_t>(PyUnicode_GET_LENGTH(row));
    // The count is taken afresh for each row, to agree with the lengths make_rows chose: 10 values
    // at 7 to a row are laid as 7, then 3.
    layout.lay_rows(data, std::min(per_row, layout.values_left()), {});
    data[length] = '\0';
  }
}

py::list format_records(py::handle fmt, py::handle values, std::string_view tie, bool by_rows) {
  const TieRule rule = tie_rule(tie);
  const FixedFormat format = compiled(fmt);
  const Statements statements(values, by_rows);
  // Characters of a record can come from the items or from the format's own text, so both must be
  // ASCII before new_record may skip the decoding.
  const bool ascii = statements.ascii() && ascii_text(format.text());
  std::vector<Piece> pieces(statements.size());
  for (std::size_t k = 0; k < statements.size(); ++k) {
    const Statements::Statement s = statements[k];
    // An empty statement is left to the general layout, because make_rows would give it no rows
    // and so no record.
    if (s.of_reals && !s.reals.empty() && format.shape() == FixedFormat::Shape::rows)
      make_rows(pieces[k], s.reals.size(), static_cast<std::size_t>(format.row_fields()));
  }
  std::optional<Stopped> stopped;
  // Means something only once `stopped` is set; until then it is one past the last statement.
  std::size_t stopped_at = statements.size();
  {
    // The rows can be filled without the lock because no other code has a reference to these str
    // objects yet.
    py::gil_scoped_release unlocked;
    for (std::size_t k = 0; k < statements.size() && !stopped; ++k) {
      const Statements::Statement s = statements[k];
      RecordLayout layout =
          s.of_reals ? RecordLayout(format, s.reals, rule) : RecordLayout(format, s.items, rule);
      if (pieces[k].in_rows)
        fill_rows(pieces[k], layout);
      else if ((stopped = lay_out(layout, pieces[k].laid)))
        stopped_at = k;
    }
  }
  if (stopped) {
    std::vector<std::string> before;
    // Ends at the statement that stopped, which adds the records it finished before the bad item.
    // Later pieces may hold str objects that were made but never filled.
    for (std::size_t k = 0; k <= stopped_at; ++k)
      for (std::size_t r = 0; r < pieces[k].size(); ++r) before.emplace_back(pieces[k].at(r));
    raise_item_error(format, stopped->error, std::move(before));
  }
  std::size_t total = 0;
  for (const Piece& p : pieces) total += p.size();
  py::list list(static_cast<py::ssize_t>(total));
  std::size_t at = 0;
  for (Piece& p : pieces) {
    for (std::size_t r = 0; r < p.size(); ++r) {
      PyObject* record = nullptr;
      if (p.in_rows) {
        record = p.rows[r];
        p.rows[r] = nullptr; // the list owns it now
      } else {
        record = new_record(p.laid.at(r), ascii);
      }
      // This macro takes over the reference and checks no bounds, so `total` must equal the number
      // of records stored here. If new_record throws part way, the list frees what it has and the
      // pieces free the rest.
      PyList_SET_ITEM(list.ptr(), static_cast<Py_ssize_t>(at++), record);
    }
  }
  return list;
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
        // Lays the statement out a second time, in memory, only to learn which item failed. If
        // this run meets no item error, `item` stays empty and the caller raises the stop instead.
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
  // The format and the values are checked before the file is opened, so a malformed format leaves
  // an existing file untouched.
  const FixedFormat format = compiled(fmt);
  const Statements statements(values, by_rows);
  const std::string name = file_name(path);
  std::optional<Stop> stop;
  std::optional<ItemError> item;
  {
    py::gil_scoped_release unlocked;
    // Declared after the lock's release, so it is destroyed before the lock is taken back, and a
    // close in the destructor also runs without it.
    OpenUnit unit(name, Disposition::open_or_create, FileForm::formatted, stop);
    // After a refused open the object holds no unit, and both get() and close() would follow a
    // null pointer.
    if (!stop) {
      stop = write_all(format, statements, rule, unit.get(), item);
      // The unit is closed even after a failed write, but the first stop is the one kept: a
      // refusal to close is reported only when the writing went well.
      if (std::optional<Stop> closed = unit.close(); closed && !stop) stop = std::move(closed);
    }
  }
  // When an item fails both `item` and `stop` are set, so the item is tested first; otherwise the
  // caller would get a RecordError in place of the ItemError.
  if (item) raise_item_error(format, *item, {});
  if (stop) raise_record_error(*stop, {py::module_::import("os").attr("fspath")(path), {}});
}

} // namespace

void add_record_functions(py::module_& m) {
  // No call guard releases the interpreter lock here: the functions need it for their arguments
  // and results, and release it themselves in between.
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
