// Texts between Python and the records: every character one byte, U+0000 to U+00FF (Latin-1).
#pragma once

#include <pybind11/pybind11.h>

#include <string>
#include <string_view>

namespace recio::python {

/// The record bytes as a str, each byte the character of that code.
inline pybind11::str latin1_str(std::string_view bytes) {
  PyObject* s =
      PyUnicode_DecodeLatin1(bytes.data(), static_cast<Py_ssize_t>(bytes.size()), nullptr);
  if (s == nullptr) throw pybind11::error_already_set();
  return pybind11::reinterpret_steal<pybind11::str>(s);
}

/// The bytes of a str whose characters are all below U+0100 (UnicodeEncodeError, a
/// ValueError, for any other), or of a bytes object as it is.
inline std::string latin1_bytes(pybind11::handle text) {
  if (PyBytes_Check(text.ptr()))
    return std::string(PyBytes_AS_STRING(text.ptr()),
                       static_cast<std::size_t>(PyBytes_GET_SIZE(text.ptr())));
  PyObject* b = PyUnicode_AsLatin1String(text.ptr());
  if (b == nullptr) throw pybind11::error_already_set();
  std::string out(PyBytes_AS_STRING(b), static_cast<std::size_t>(PyBytes_GET_SIZE(b)));
  Py_DECREF(b);
  return out;
}

} // namespace recio::python
