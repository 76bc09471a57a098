// read_free: one free-format read of a text, by the batch set's rules for the records of files.
#pragma once

#include <pybind11/pybind11.h>

namespace recio::python {

/// Adds read_free to the module.
void add_free_read(pybind11::module_& m);

} // namespace recio::python
