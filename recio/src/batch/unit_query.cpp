// Queries about a connected unit that tools may make between statements.
#include "recio/recio.h"
#include "unit/unit.h"

namespace recio {

std::uint64_t unit_position(int unit) noexcept {
  const Unit* u = unit_table().find(unit);
  return u == nullptr ? 0 : u->position();
}

} // namespace recio
