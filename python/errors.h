// The module's exceptions: malformed formats, items a descriptor does not take, failed reads and writes.
#pragma once

#include "core/record_layout.h"
#include "recio/items.h"
#include "unit/stop.h"

#include <pybind11/pybind11.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace recio::python {

/// Creates recio.FormatError, recio.ItemError and recio.RecordError in module `m`.
void add_exceptions(pybind11::module_& m);

/// Raises recio.FormatError for a format that is not one.
[[noreturn]] void raise_format_error(const FixedFormat& format);

/// Raises recio.ItemError for a statement stopped at an item; `records` are the records
/// the call made before it.
[[noreturn]] void raise_item_error(const FixedFormat& format, const ItemError& error,
                                   std::vector<std::string> records);

/// Where a read or write failed, for recio.RecordError.
struct Place {
  pybind11::object filename = pybind11::none(); ///< the file (or the text's name) as given
  std::optional<std::uint64_t> record;          ///< the record (from 1) the statement stood at
};

/// Raises recio.RecordError for a statement that stopped: the batch set's message number,
/// the stop's words, and the refused system call's errno where one stopped it.
[[noreturn]] void raise_record_error(const Stop& stop, const Place& place);

/// The text of a StopReason as RecordError.reason gives it: "end_of_file".
std::string_view reason_name(StopReason reason) noexcept;

} // namespace recio::python
