// The module's units: connected and disconnected under one lock, each owned by one call or iterator.
#include "units.h"

#include "unit/report.h"

#include <mutex>

namespace py = pybind11;

namespace recio::python {
namespace {

std::mutex table_lock;
// Each unit of the module has a number of its own.
int last_number = 0;

} // namespace

std::string file_name(py::handle path) {
  py::bytes encoded = py::module_::import("os").attr("fsencode")(path);
  std::string name = encoded;
  if (name.find('\0') != std::string::npos) throw py::value_error("embedded null byte");
  return name;
}

OpenUnit::OpenUnit(const std::string& name, Disposition disposition, FileForm form,
                   std::optional<Stop>& refused) {
  // Messages name the file by its absolute path, as the batch set's opens do.
  std::string path = absolute_path(name);
  if (path.empty()) path = name;
  const std::lock_guard<std::mutex> lock(table_lock);
  const int number = ++last_number;
  const OpenAttempt attempt = open_file_unit(number, path, name, disposition, form);
  if (attempt.connected != nullptr || attempt.error) {
    refused = stop_at_open(attempt, name, disposition == Disposition::open_existing);
    return;
  }
  number_ = number;
  unit_ = unit_table().find(number);
}

OpenUnit::~OpenUnit() {
  if (unit_ == nullptr) return;
  (void)unit_->close();
  disconnect();
}

std::optional<Stop> OpenUnit::close() {
  std::optional<Stop> stop;
  if (OsError e = unit_->close()) stop = stop_close_refused(*unit_, e);
  disconnect();
  return stop;
}

void OpenUnit::disconnect() noexcept {
  const std::lock_guard<std::mutex> lock(table_lock);
  unit_table().remove(number_);
  unit_ = nullptr;
}

} // namespace recio::python
