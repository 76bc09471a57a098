// format_records and write_records: the records of write statements as strings or into a file.
#pragma once

#include <pybind11/pybind11.h>

namespace recio::python {

/// Adds format_records and write_records to the module.
void add_record_functions(pybind11::module_& m);

} // namespace recio::python
