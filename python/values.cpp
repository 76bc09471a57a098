// Python values as the items of write statements: each kind of value to its kind of item.
#include "values.h"

#include "text.h"

#include <pybind11/numpy.h>

#include <cstdint>
#include <limits>

namespace py = pybind11;

namespace recio::python {
namespace {

// The numpy types values are told by, taken once and kept for the process.
struct NumpyTypes {
  PyObject* ndarray = nullptr;
  PyObject* bool_ = nullptr;
  PyObject* float32 = nullptr;
  PyObject* floating = nullptr;
  PyObject* integer = nullptr;
};
// Pointers stay null until load_numpy_types has run, so that call must come before the first
// Statements is built.
NumpyTypes np_types;

// PyObject_IsInstance answers -1 with a Python exception pending; that exception is passed on
// instead of being taken for "no".
bool is_instance(py::handle value, PyObject* type) {
  const int r = PyObject_IsInstance(value.ptr(), type);
  if (r < 0) throw py::error_already_set();
  return r == 1;
}

[[noreturn]] void no_item_kind(py::handle value) {
  throw py::type_error("a value of type " +
                       std::string(py::str(value.get_type().attr("__name__"))) +
                       " is no item of a write statement (the items are numbers, bools, str and "
                       "bytes, and sequences and numpy arrays of them)");
}

[[noreturn]] void beyond_8_bytes(const std::string& integer) {
  // The exception has to be pending before the throw, because error_already_set picks up what the
  // interpreter holds.
  PyErr_SetString(PyExc_OverflowError,
                  ("the integer " + integer + " is beyond the integer items of 8 bytes").c_str());
  throw py::error_already_set();
}

std::int64_t integer_of(py::handle value) {
  // Turns numpy integers, which are not Python ints, into an int; the result is a new reference,
  // released once its value is read.
  PyObject* index = PyNumber_Index(value.ptr());
  if (index == nullptr) throw py::error_already_set();
  int overflow = 0;
  const long long v = PyLong_AsLongLongAndOverflow(index, &overflow);
  Py_DECREF(index);
  // Overflow is tested first: it also returns -1 but leaves no exception pending. After that, -1
  // is an error only if an exception is pending, since -1 is a valid integer too.
  if (overflow != 0) beyond_8_bytes(std::string(py::str(value)));
  if (v == -1 && PyErr_Occurred()) throw py::error_already_set();
  return v;
}

} // namespace

void load_numpy_types() {
  py::module_ np = py::module_::import("numpy");
  // release() gives up ownership without dropping the reference, so the types stay alive with no
  // destructor touching them at process exit.
  np_types.ndarray = py::object(np.attr("ndarray")).release().ptr();
  np_types.bool_ = py::object(np.attr("bool_")).release().ptr();
  np_types.float32 = py::object(np.attr("float32")).release().ptr();
  np_types.floating = py::object(np.attr("floating")).release().ptr();
  np_types.integer = py::object(np.attr("integer")).release().ptr();
}

Statements::Statements(py::handle values, bool by_rows) {
  if (is_instance(values, np_types.ndarray)) {
    add_array(values, by_rows);
  } else {
    const std::size_t begin = items_.size();
    // The whole value is flattened into one range, so by_rows has no effect on arrays inside a
    // list; an empty list still makes one statement, of no items.
    add_value(values);
    ranges_.push_back({nullptr, begin, items_.size() - begin});
  }
  for (const Range& r : ranges_) item_count_ += r.count;
}

// k must be below size(), as nothing checks it; the spans point into this object's storage or its
// kept arrays.
Statements::Statement Statements::operator[](std::size_t k) const noexcept {
  const Range& r = ranges_[k];
  if (r.reals != nullptr) return {{r.reals, r.count}, {}, true};
  return {{}, {items_.data() + r.begin, r.count}, false};
}

void Statements::add_array(py::handle values, bool by_rows) {
  py::array a = py::reinterpret_borrow<py::array>(values);
  // One statement per row of the last axis, or one of every element in order.
  std::size_t per_statement = static_cast<std::size_t>(a.size());
  std::size_t statements = 1;
  if (by_rows && a.ndim() >= 2) {
    per_statement = static_cast<std::size_t>(a.shape(a.ndim() - 1));
    // The leading dimensions multiply: shape (2, 3, 4) gives 6 statements of 4 items, starting at
    // elements 0, 4, ... 20.
    for (py::ssize_t d = 0; d + 1 < a.ndim(); ++d)
      statements *= static_cast<std::size_t>(a.shape(d));
  }
  if (a.dtype().kind() == 'f' && a.dtype().itemsize() == 4) {
    auto reals = py::array_t<float, py::array::c_style>::ensure(a);
    if (!reals) throw py::error_already_set();
    const float* data = reals.data();
    // Holding the array keeps its buffer alive for the raw pointers in ranges_; it may be a
    // converted copy that nothing else owns.
    arrays_.push_back(reals);
    for (std::size_t r = 0; r < statements; ++r)
      ranges_.push_back({data + r * per_statement, 0, per_statement});
    return;
  }
  items_.reserve(static_cast<std::size_t>(a.size()));
  add_array_items(a);
  for (std::size_t r = 0; r < statements; ++r)
    ranges_.push_back({nullptr, r * per_statement, per_statement});
}

// The elements of an array as items, in the order of their indices (the last fastest).
void Statements::add_array_items(py::handle array) {
  py::array a = py::reinterpret_borrow<py::array>(array);
  const py::dtype dt = a.dtype();
  const char kind = dt.kind();
  const auto size = static_cast<std::size_t>(a.size());
  // Reached for float32 arrays nested in a sequence or an object array; add_array handles a
  // top-level one itself.
  if (kind == 'f' && dt.itemsize() == 4) {
    auto v = py::array_t<float, py::array::c_style>::ensure(a);
    const float* p = v.data();
    for (std::size_t k = 0; k < size; ++k) items_.push_back(OutItem::of_real4(p[k]));
  } else if (kind == 'f' && dt.itemsize() == 8) {
    auto v = py::array_t<double, py::array::c_style>::ensure(a);
    const double* p = v.data();
    for (std::size_t k = 0; k < size; ++k) items_.push_back(OutItem::of_real8(p[k]));
  } else if (kind == 'b') {
    auto v = py::array_t<bool, py::array::c_style>::ensure(a);
    const bool* p = v.data();
    for (std::size_t k = 0; k < size; ++k) items_.push_back(OutItem::of_logical(p[k]));
  } else if (kind == 'u' && dt.itemsize() == 8) {
    auto v = py::array_t<std::uint64_t, py::array::c_style>::ensure(a);
    const std::uint64_t* p = v.data();
    for (std::size_t k = 0; k < size; ++k) {
      // Tested before the cast, which would turn 9223372036854775808 into a negative number; one
      // less still passes.
      if (p[k] > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
        beyond_8_bytes(std::to_string(p[k]));
      items_.push_back(OutItem::of_int64(static_cast<std::int64_t>(p[k])));
    }
  } else if (kind == 'i' || kind == 'u') {
    // The remaining integer types all fit in int64. astype may keep a Fortran layout, so the
    // c_style target restores index order.
    py::array_t<std::int64_t, py::array::c_style> v = a.attr("astype")("int64");
    const std::int64_t* p = v.data();
    for (std::size_t k = 0; k < size; ++k) items_.push_back(OutItem::of_int64(p[k]));
  } else if (kind == 'O' || kind == 'U' || kind == 'S') {
    // ravel gives the elements in index order and makes even a zero-dimensional array iterable; an
    // element that is itself a sequence is flattened by add_value.
    for (py::handle element : a.attr("ravel")()) add_value(element);
  } else {
    throw py::type_error("an array of dtype " + std::string(py::str(py::handle(dt))) +
                         " has no item kind (the arrays are of float32, float64, integers, "
                         "bools, str, bytes or objects)");
  }
}

void Statements::add_text(py::handle text) {
  // The item only views these bytes. A deque leaves its strings in place as it grows, whereas a
  // reallocating vector could move short strings and break earlier views.
  texts_.push_back(latin1_bytes(text));
  const std::string& t = texts_.back();
  for (const char c : t)
    if (static_cast<unsigned char>(c) >= 0x80) ascii_ = false;
  items_.push_back(OutItem::of_text(t));
}

void Statements::add_value(py::handle value) {
  PyObject* o = value.ptr();
  // Bools come before integers because Python's bool is a subclass of int; otherwise True would
  // become the integer 1.
  if (PyBool_Check(o) || is_instance(value, np_types.bool_)) {
    items_.push_back(OutItem::of_logical(PyObject_IsTrue(o) == 1));
  } else if (is_instance(value, np_types.float32)) {
    items_.push_back(OutItem::of_real4(value.cast<float>()));
  } else if (PyFloat_Check(o)) {
    // Also takes numpy's float64 scalars, which derive from Python's float; float32 does not and
    // has its own branch above.
    items_.push_back(OutItem::of_real8(PyFloat_AS_DOUBLE(o)));
  } else if (PyLong_Check(o) || is_instance(value, np_types.integer)) {
    items_.push_back(OutItem::of_int64(integer_of(value)));
  } else if (PyUnicode_Check(o) || PyBytes_Check(o)) {
    add_text(value);
  } else if (is_instance(value, np_types.ndarray)) {
    add_array_items(value);
  } else if (PyList_Check(o) || PyTuple_Check(o)) {
    // Nesting flattens depth first: [1, [2.5, "ab"]] adds an integer, an 8-byte real and a text,
    // in that order.
    for (py::handle element : value) add_value(element);
  } else {
    no_item_kind(value);
  }
}

} // namespace recio::python
