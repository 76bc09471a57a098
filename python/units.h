// Units of the process's table for one call or one iterator of the module, under one lock.
#pragma once

#include "unit/stop.h"
#include "unit/unit.h"

#include <pybind11/pybind11.h>

#include <optional>
#include <string>

namespace recio::python {

/// The file name of a path argument (str, bytes or os.PathLike) as the system takes it
/// (os.fsencode). Raises ValueError for a name with a NUL character.
std::string file_name(pybind11::handle path);

/// A unit of its own on the file `name`, connected while it lives. The table of units is
/// the process's: it is touched under the module's lock only, so that calls in several
/// threads (the interpreter lock released) open and close their units safely; the unit
/// itself belongs to its owner alone. A file connected to another unit of the process is
/// refused, as every open of the library refuses it. Needs no interpreter lock.
class OpenUnit {
public:
  /// Opens; a refusal goes to `refused` (with the words of the batch set's open), and the
  /// object holds no unit.
  OpenUnit(const std::string& name, Disposition disposition, FileForm form,
           std::optional<Stop>& refused);
  OpenUnit(const OpenUnit&) = delete;
  OpenUnit& operator=(const OpenUnit&) = delete;
  /// Closes a unit still open (output written where the file takes it, any refusal
  /// dropped) and disconnects it.
  ~OpenUnit();

  Unit& get() const noexcept { return *unit_; }
  /// Writes what is held back, closes and disconnects; the refusal, if any.
  std::optional<Stop> close();

private:
  void disconnect() noexcept;

  int number_ = 0;
  Unit* unit_ = nullptr;
};

} // namespace recio::python
