// Fixed-column write statements of the first convention set.
#include "failure.h"
#include "fixed_format.h"
#include "messages.h"

namespace recio {
namespace {

class UnitSink final : public RecordSink {
public:
  explicit UnitSink(Unit& unit) : unit_(unit) {}
  int put(std::string_view record, bool) override {
    return append_record(unit_, record) == 0 ? 0 : msg::write_error;
  }

private:
  Unit& unit_;
};

} // namespace

void write_fixed(int unit, const FixedFormat& format, std::span<const OutItem> items,
                 StatusTarget status) {
  Unit& u = unit_or_fail(unit, msg::write_error);
  if (u.read_only) return finish(msg::write_read_only, status, unit);
  // "(A)" with one text item is the record itself: the common case of copying lines.
  const auto& list = format.descriptors();
  if (items.size() == 1 && list.size() == 1 && items[0].kind == OutItem::Kind::text &&
      list[0].kind == FixedFormat::Kind::text && list[0].width == 0) {
    return finish(append_record(u, items[0].text) == 0 ? 0 : msg::write_error, status, unit);
  }
  UnitSink sink(u);
  finish(lay_out_records(format, items, TieRule::to_even, sink), status, unit);
}

} // namespace recio
