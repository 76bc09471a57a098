// The module's exceptions, each with the fields a caller tests and the library's own words.
#include "errors.h"

#include "text.h"

#include "batch/messages.h"
#include "os/os_file.h"
#include "unit/report.h"

#include <utility>

namespace py = pybind11;

namespace recio::python {
namespace {

// The classes, made once when the module is imported and kept for the process.
PyObject* format_error = nullptr;
// Raised by raise_item_error. Null, like the other two, until add_exceptions has run, so no raise
// function may be called before it.
PyObject* item_error = nullptr;
PyObject* record_error = nullptr;

// Makes the class recio.`name` derived from `base`, puts it in the module and returns it. The
// module takes a reference of its own, so the one returned here stays with the static pointer and
// the class remains valid even if the module drops the name.
PyObject* new_class(py::module_& m, const char* name, const char* doc, PyObject* base) {
  const std::string qualified = std::string("recio.") + name;
  PyObject* cls = PyErr_NewExceptionWithDoc(qualified.c_str(), doc, base, nullptr);
  // A null result means Python has already set an error; the throw carries that error on.
  if (cls == nullptr) throw py::error_already_set();
  m.add_object(name, py::handle(cls));
  return cls;
}

// Raises an instance of `cls` made from `message`, with `fields` set on it.
[[noreturn]] void raise(PyObject* cls, const std::string& message, const py::dict& fields) {
  // The class is called with the message alone. For an OSError subclass this leaves errno,
  // strerror and filename as None, so the fields that follow are what fill them.
  py::object e = py::reinterpret_borrow<py::object>(cls)(message);
  for (auto [name, value] : fields) py::setattr(e, name, value);
  // The instance has its fields by now, and the error must be set before the throw, because
  // error_already_set takes over whatever error Python holds at that moment.
  PyErr_SetObject(cls, e.ptr());
  throw py::error_already_set();
}

// An empty optional becomes None, so the attribute exists on the exception either way and a caller
// can test it without hasattr.
template <typename T> py::object optional_value(const std::optional<T>& v) {
  return v ? py::cast(*v) : py::none();
}

} // namespace

// Runs at import, before a statement can fail. The order within it matters for RecordError alone,
// whose class must exist before its __str__ can be replaced.
void add_exceptions(py::module_& m) {
  format_error = new_class(m, "FormatError",
                           "A format text that is not a format.\n\n"
                           "Attributes: reason (the fault's name, e.g. 'missing_close_paren'),\n"
                           "column (of the format text, from 1, where the fault was found)\n"
                           "and format (the text).",
                           PyExc_ValueError);
  item_error = new_class(m, "ItemError",
                         "A value that does not suit its descriptor (an integer under F, a\n"
                         "real under I, items left where the format takes none, ...).\n\n"
                         "Attributes: reason (e.g. 'real_item_expected'), item (the item of\n"
                         "the statement, from 1), column (of the descriptor in the format\n"
                         "text), format, and records (the records made before the failure).",
                         PyExc_ValueError);
  // Derived from OSError, so a caller's `except OSError` catches failed reads and writes along
  // with Python's own file errors, while the two classes above are caught as ValueError.
  record_error =
      new_class(m, "RecordError",
                "A read or write that failed: a file that cannot be opened or written, a\n"
                "value that cannot be read, data that end too soon.\n\n"
                "Attributes: message_number (the batch set's message: 24 end of file, 29\n"
                "file not found, 38 write refused, 59 malformed value, 64 conversion\n"
                "error, ...), reason (e.g. 'bad_value'), words (what caused it, the last\n"
                "line of the tools' failure report), filename, record (the record from 1\n"
                "where the statement stood, or None), and errno and strerror when the\n"
                "system refused a call.",
                PyExc_OSError);
  // The words say what happened; OSError's own text would show only the system's reason.
  py::handle cls(record_error);
  // is_method makes the function bind to the instance when looked up on it; without it, str(e)
  // would call it with no self. The words are read from the attribute at each call, so an instance
  // needs `words` set, as raise_record_error does.
  py::setattr(cls, "__str__",
              py::cpp_function([](py::handle self) { return py::str(self.attr("words")); },
                               py::is_method(cls), py::name("__str__")));
}

// The format must be a malformed one, since its error() supplies both the fault and the column.
// The message comes from the stop built for the same format.
void raise_format_error(const FixedFormat& format) {
  const Stop stop = stop_malformed_format(format);
  py::dict fields;
  fields["reason"] = std::string(format_fault_name(format.error().fault));
  fields["column"] = format.error().column;
  fields["format"] = latin1_str(format.text());
  raise(format_error, stop.words, fields);
}

// The records made before the failure travel on the exception as a list, because the call raises
// and so cannot return them. With none made, the attribute is an empty list.
void raise_item_error(const FixedFormat& format, const ItemError& error,
                      std::vector<std::string> records) {
  const Stop stop = stop_at_item(format, error);
  py::dict fields;
  fields["reason"] = std::string(item_fault_name(error.fault));
  fields["item"] = error.item;
  fields["column"] = error.column;
  fields["format"] = latin1_str(format.text());
  py::list shown;
  for (const std::string& r : records) shown.append(latin1_str(r));
  fields["records"] = shown;
  raise(item_error, stop.words, fields);
}

// These strings are what Python callers compare RecordError.reason with, so changing one breaks
// them. The switch has no default label, which lets a compiler warn when an enumerator is added
// without a name here.
std::string_view reason_name(StopReason reason) noexcept {
  switch (reason) {
  case StopReason::none: return "none";
  case StopReason::end_of_file: return "end_of_file";
  case StopReason::read_refused: return "read_refused";
  case StopReason::write_refused: return "write_refused";
  case StopReason::read_only: return "read_only";
  case StopReason::file_missing: return "file_missing";
  case StopReason::directory: return "directory";
  case StopReason::already_connected: return "already_connected";
  case StopReason::bad_name: return "bad_name";
  case StopReason::open_refused: return "open_refused";
  case StopReason::rewind_refused: return "rewind_refused";
  case StopReason::close_refused: return "close_refused";
  case StopReason::unclosed_quote: return "unclosed_quote";
  case StopReason::value_too_long: return "value_too_long";
  case StopReason::quoted_number: return "quoted_number";
  case StopReason::bad_repeat: return "bad_repeat";
  case StopReason::bad_value: return "bad_value";
  case StopReason::malformed_format: return "malformed_format";
  case StopReason::item_mismatch: return "item_mismatch";
  case StopReason::format_misuse: return "format_misuse";
  case StopReason::record_cut: return "record_cut";
  case StopReason::header_mismatch: return "header_mismatch";
  }
  // Reached only by a value that matches none of the cases; being noexcept, the function answers
  // with a word instead of throwing.
  return "unknown";
}

// Turns a stop and its place into the exception's attributes. For a text without a name that ends
// after two records, read_free passes record 3 and no filename, so the error has record 3 and its
// filename stays None.
void raise_record_error(const Stop& stop, const Place& place) {
  py::dict fields;
  fields["message_number"] = message_for(stop);
  fields["reason"] = std::string(reason_name(stop.reason));
  fields["words"] = stop.words;
  // OSError shows a filename that is set at all, None too.
  if (!place.filename.is_none()) fields["filename"] = place.filename;
  // Set even when there is no record, unlike filename: OSError has no attribute of this name to
  // fall back on.
  fields["record"] = optional_value(place.record);
  // Present only when a system call was refused. Otherwise errno and strerror keep the None that
  // OSError gives them, which tells a caller that the data, not the system, stopped the statement.
  if (stop.error) {
    fields["errno"] = stop.error.code;
    fields["strerror"] = reason_text(stop.error.code);
  }
  raise(record_error, stop.words, fields);
}

} // namespace recio::python
