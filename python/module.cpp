// The Python module recio: the record I/O library's formats, free-format reads and head files.
#include "errors.h"
#include "free_read.h"
#include "heads.h"
#include "records.h"
#include "values.h"

#include "recio/version.h"

#include <pybind11/pybind11.h>

namespace py = pybind11;

// Builds the Python module at import: sets its docstring, loads the numpy types, lets each part of
// the library add its own functions, types or exceptions to the one module object, and sets the
// version string last. An exception thrown in here makes the import fail with a Python error.
PYBIND11_MODULE(recio, m) {
  m.doc() = R"doc(The record I/O library of the recio tools, for Python and numpy.

Numbers written in the field's fixed-column format notation byte for byte as
the model's own files have them, values read by its free-format rules, and
binary head files read with the checks the tools make.

format_records(fmt, values, tie="away")   the records of write statements, as str
write_records(path, fmt, values, ...)     the same records into a file, CR LF ends
read_free(text, kinds)                    one free-format read of a text
read_heads(path, real_bytes=4)            the records of a binary head file

Errors: FormatError (a malformed format), ItemError (a value that does not suit
its descriptor; a ValueError), RecordError (a read or write that failed; an
OSError, with the batch set's message number). Long layouts and reads run
without the interpreter lock.)doc";
  // Each docstring begins with the function's signature in Python's words.
  py::options options;
  // pybind11 reads this setting as each function is defined, and it lasts while `options` lives,
  // so it must come before the calls that add functions.
  options.disable_function_signatures();
  recio::python::load_numpy_types();
  recio::python::add_exceptions(m);
  recio::python::add_record_functions(m);
  recio::python::add_free_read(m);
  recio::python::add_head_reading(m);
  m.attr("__version__") = std::string(recio::version_string);
}
