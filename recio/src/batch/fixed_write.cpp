// Fixed-column write statements of the batch convention set.
#include "batch/failure.h"
#include "core/fixed_format.h"

namespace recio {
namespace {

class UnitSink final : public RecordSink {
public:
  explicit UnitSink(Unit& unit) : unit_(unit) {}
  bool put(std::string_view record, bool) override {
    error_ = unit_.append_record(record);
    return !error_;
  }
  const OsError& error() const noexcept { return error_; }

private:
  Unit& unit_;
  OsError error_;
};

} // namespace

void write_fixed(int unit, const FixedFormat& format, std::span<const OutItem> items,
                 StatusTarget status) {
  Unit& u = unit_or_fail(unit, msg::write_error);
  if (u.read_only()) return finish(msg::write_read_only, status, unit);
  // "(A)" with one text item is the record itself: the common case of copying lines.
  const auto& list = format.descriptors();
  if (items.size() == 1 && list.size() == 1 && items[0].kind == OutItem::Kind::text &&
      list[0].kind == FixedFormat::Kind::text && list[0].width == 0) {
    OsError e = u.append_record(items[0].text);
    if (!e) [[likely]]
      return finish(0, status, unit);
    return finish(message_for(e, Statement::write), status, unit, Cause::refused(e));
  }
  UnitSink sink(u);
  finish(status_for(lay_out_records(format, items, TieRule::to_even, sink)), status, unit,
         Cause::refused(sink.error()));
}

} // namespace recio
