// read_heads: the records of a binary head file as named tuples of the header and a numpy array.
#pragma once

#include <pybind11/pybind11.h>

namespace recio::python {

/// Adds read_heads, its iterator type and the record's named tuple to the module.
void add_head_reading(pybind11::module_& m);

} // namespace recio::python
