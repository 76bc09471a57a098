// The records of a binary head file, one at a time, each read without the interpreter lock.
#include "heads.h"

#include "errors.h"
#include "text.h"
#include "units.h"

#include "batch/head_records.h"

#include <pybind11/numpy.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace py = pybind11;

namespace recio::python {
namespace {

// The named tuple of a record, made when the module loads.
PyObject* head_record_type = nullptr;

std::int32_t word_at(std::string_view bytes, std::size_t at) {
  std::int32_t v = 0;
  std::memcpy(&v, bytes.data() + at, sizeof v);
  return v;
}

// The records of one head file, as an iterator.
class HeadRecords {
public:
  HeadRecords(py::object path, int real_bytes, py::object rows, py::object columns, int layers)
      : path_(py::module_::import("os").attr("fspath")(path)),
        real_bytes_(real_bytes),
        layers_(layers) {
    if (real_bytes != 4 && real_bytes != 8)
      throw py::value_error("real_bytes is 4 or 8, not " + std::to_string(real_bytes));
    if (layers < 1) throw py::value_error("layers is 1 or more");
    if (!rows.is_none()) rows_ = rows.cast<std::int32_t>();
    if (!columns.is_none()) columns_ = columns.cast<std::int32_t>();
    if ((rows_ < 0) != (columns_ < 0))
      throw py::value_error("rows and columns are given together or not at all");
    const std::string name = file_name(path);
    std::optional<Stop> refused;
    {
      py::gil_scoped_release unlocked;
      unit_ =
          std::make_unique<OpenUnit>(name, Disposition::open_existing, FileForm::binary, refused);
    }
    if (refused) {
      unit_.reset();
      raise_record_error(*refused, {path_, {}});
    }
  }

  py::object next() {
    if (!unit_) throw py::stop_iteration();
    if (busy_) throw py::value_error("read_heads: the iterator is running in another thread");
    busy_ = true;
    struct Idle {
      bool& busy;
      ~Idle() { busy = false; }
    } idle{busy_};
    return real_bytes_ == 4 ? next_record<float>() : next_record<double>();
  }

  void close() { unit_.reset(); }

private:
  template <typename Real> py::object next_record() {
    std::optional<Stop> stop;
    if (rows_ < 0 && !grid_from_first_header(stop)) {
      if (stop) fail(*stop);
      unit_.reset();
      throw py::stop_iteration();
    }
    const auto rows = static_cast<std::size_t>(rows_);
    const auto columns = static_cast<std::size_t>(columns_);
    const std::size_t block = rows * columns;
    // The heads are read straight into storage that goes on for `room` bytes after them:
    // the read brings the next header into them on its way to the unit's buffer, so that
    // the next record's heads are again read straight into their array, with no copy.
    constexpr std::size_t room = 128;
    HeadRecord<Real> record;
    record.rows = rows_;
    record.columns = columns_;
    record.layers = layers_;
    record.counts_checked = true;
    record.room = room;
    // One layer goes into the record's array; with more, the blocks of every layer are the
    // iterator's scratch, and the record's block is copied out of it.
    py::array_t<Real> storage(
        static_cast<py::ssize_t>(layers_ == 1 ? block + room / sizeof(Real) : block));
    py::array_t<Real> heads({rows, columns}, {columns * sizeof(Real), sizeof(Real)},
                            storage.mutable_data(), storage);
    if (layers_ == 1) {
      record.heads = storage.mutable_data();
    } else {
      scratch_.resize(block * static_cast<std::size_t>(layers_) * sizeof(Real) + room);
      record.heads = reinterpret_cast<Real*>(scratch_.data());
    }
    bool read = false;
    {
      py::gil_scoped_release unlocked;
      read = take_head_record(unit_->get(), record, [&](const Stop& s) { stop = s; });
      if (read && layers_ > 1)
        std::memcpy(heads.mutable_data(),
                    record.heads + static_cast<std::size_t>(record.header.layer - 1) * block,
                    block * sizeof(Real));
    }
    if (!read) {
      unit_.reset();
      if (stop->reason == StopReason::end_of_file) throw py::stop_iteration();
      fail(*stop);
    }
    ++records_;
    const HeadHeader<Real>& h = record.header;
    return py::reinterpret_borrow<py::object>(head_record_type)(
        h.step, h.period, static_cast<double>(h.period_time), static_cast<double>(h.total_time),
        latin1_str({h.label, sizeof h.label}), h.column_count, h.row_count, h.layer, heads);
  }

  // The grid of the file from its first header: false at the end of an empty file (or
  // with `stop` set for a refused read or a header that cannot describe the file).
  bool grid_from_first_header(std::optional<Stop>& stop) {
    const std::size_t header = 36 + 2 * static_cast<std::size_t>(real_bytes_);
    std::string_view bytes;
    OsError error;
    ReadResult r;
    {
      py::gil_scoped_release unlocked;
      // Eight bytes more than a header: where a file of 8-byte reals holds its counts.
      r = unit_->get().peek_bytes(header + 8, bytes, error);
    }
    if (r == ReadResult::error) {
      stop = stop_read_refused(unit_->get(), error);
      return false;
    }
    if (bytes.empty()) return false;
    if (bytes.size() < header) {
      // A file shorter than a header: the read says how much of it there is.
      rows_ = columns_ = 0;
      return true;
    }
    const std::size_t counts = 8 + 2 * static_cast<std::size_t>(real_bytes_) + 16;
    const std::int32_t columns = word_at(bytes, counts);
    const std::int32_t rows = word_at(bytes, counts + 4);
    const auto block_bytes = static_cast<double>(columns) * rows * real_bytes_;
    py::object size = py::module_::import("os").attr("stat")(path_).attr("st_size");
    // Counts that no record of this file can have (of a file written otherwise, most
    // significant byte first, say) are a header that does not fit.
    const double file_bytes = size.cast<double>();
    if (columns < 1 || rows < 1 || block_bytes > file_bytes) {
      // The grid the words compare the header with: the counts where a file of the other
      // real size holds them, when they make sense there, so that the words can say so.
      HeadLayout layout{static_cast<std::size_t>(real_bytes_), 0, 0,
                        static_cast<std::size_t>(layers_)};
      const std::size_t other = real_bytes_ == 4 ? counts + 8 : counts - 8;
      if (other + 8 <= bytes.size()) {
        const std::int32_t other_columns = word_at(bytes, other);
        const std::int32_t other_rows = word_at(bytes, other + 4);
        if (other_columns >= 1 && other_rows >= 1 &&
            static_cast<double>(other_columns) * other_rows * (12 - real_bytes_) <= file_bytes) {
          layout.rows = static_cast<std::size_t>(other_rows);
          layout.columns = static_cast<std::size_t>(other_columns);
        }
      }
      const HeadFields fields{word_at(bytes, 0),
                              word_at(bytes, 4),
                              bytes.substr(counts - 16, 16),
                              columns,
                              rows,
                              word_at(bytes, counts + 8)};
      stop = stop_head_mismatch(unit_->get(), layout, 0, fields);
      return false;
    }
    rows_ = rows;
    columns_ = columns;
    return true;
  }

  [[noreturn]] void fail(const Stop& stop) {
    unit_.reset();
    raise_record_error(stop, {path_, records_ + 1});
  }

  py::object path_;
  int real_bytes_;
  std::int32_t rows_ = -1;
  std::int32_t columns_ = -1;
  int layers_;
  std::unique_ptr<OpenUnit> unit_;
  std::vector<char> scratch_;
  std::uint64_t records_ = 0;
  bool busy_ = false;
};

} // namespace

void add_head_reading(py::module_& m) {
  py::object record =
      py::module_::import("collections")
          .attr("namedtuple")("HeadRecord",
                              py::make_tuple("step", "period", "period_time", "total_time", "label",
                                             "column_count", "row_count", "layer", "heads"),
                              py::arg("module") = "recio");
  record.attr("__doc__") =
      "One record of a binary head file: the header's time step (KSTP), stress period\n"
      "(KPER), time in the period (PERTIM), total time (TOTIM), 16-character label,\n"
      "column count (NCOL), row count (NROW) and layer (ILAY), and the heads as a numpy\n"
      "array of rows x columns (float32 for a file of 4-byte reals, float64 for 8).";
  m.add_object("HeadRecord", record);
  head_record_type = record.release().ptr();

  py::class_<HeadRecords>(m, "HeadRecords",
                          "The records of a binary head file, as read_heads reads them.")
      .def("__iter__", [](py::object self) { return self; })
      .def("__next__", &HeadRecords::next)
      .def("close", &HeadRecords::close, "Closes the file; the iteration ends.")
      .def("__enter__", [](py::object self) { return self; })
      .def("__exit__", [](HeadRecords& self, py::args) { self.close(); });

  m.def(
      "read_heads",
      [](py::object path, int real_bytes, py::object rows, py::object columns, int layers) {
        return HeadRecords(path, real_bytes, rows, columns, layers);
      },
      py::arg("path"), py::arg("real_bytes") = 4, py::kw_only(), py::arg("rows") = py::none(),
      py::arg("columns") = py::none(), py::arg("layers") = 1,
      R"doc(read_heads(path, real_bytes=4, *, rows=None, columns=None, layers=1) -> iterator

The records of the binary head file `path`, one at a time: each a HeadRecord, a
named tuple of the header's fields (step, period, period_time, total_time, label,
column_count, row_count, layer) and `heads`, a numpy array of rows x columns
(float32 for real_bytes=4, float64 for 8). The file holds records of a header and
one layer of heads, least significant byte first, with nothing before, between
or after them.

Every record is checked as kestrovan checks it: its layer must lie in 1..layers,
its column and row counts must be the grid's (the first header's, or rows and
columns when given), and a file that ends inside a record is an error, not its
end. Each record is read without the interpreter lock.

Raises RecordError: 29 for a missing file; 408 for a header that does not fit
(reason "header_mismatch"; the words say what the file looks like: written most
significant byte first, with 8-byte reals, with record markers, with more
layers, another grid); 24 for a record cut short (reason "record_cut"); 39 for a
refused read. .record is the number of the record (from 1).)doc");
}

} // namespace recio::python
