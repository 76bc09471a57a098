// Queries about a connected unit that tools may make between statements.
#include "unit/unit.h"
#include "recio/recio.h"

namespace recio {

std::uint64_t unit_position(int unit) noexcept {
  const Unit* u = unit_table().find(unit);
  return u == nullptr ? 0 : u->position();
}

} // namespace recio
