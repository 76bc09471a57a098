// Free-format and whole-record reads of the batch convention set.
#include "batch/failure.h"
#include "core/free_scan.h"

#include <cstring>

namespace recio {
namespace {

// Records of a file for a free-format statement: every CR at the end is dropped.
class UnitSource final : public RecordSource {
public:
  explicit UnitSource(Unit& unit) : unit_(unit) {}
  SourceResult next(std::string_view& rec) override {
    switch (unit_.next_record(rec, error_)) {
    case ReadResult::ok: break;
    case ReadResult::end: return SourceResult::end;
    case ReadResult::error: return SourceResult::refused;
    }
    // Every CR before the LF belongs to the line end here; a last line without LF keeps
    // its own (a blank to the scanner all the same).
    if (unit_.last_record_ended_by_lf())
      while (!rec.empty() && rec.back() == '\r') rec.remove_suffix(1);
    return SourceResult::record;
  }
  const OsError& error() const noexcept { return error_; }

private:
  Unit& unit_;
  OsError error_;
};

// A read from text has one record only.
class NoMoreRecords final : public RecordSource {
public:
  SourceResult next(std::string_view&) override { return SourceResult::end; }
};

constexpr FreeRules file_rules{.cr_is_blank = true};
constexpr FreeRules text_rules{.lf_is_blank = true};

// Takes the record a statement begins with. On end of file or a refused read the
// statement is finished here and false comes back.
bool first_record(int unit, StatusTarget status, Unit*& u, std::string_view& rec) {
  u = &unit_or_fail(unit, msg::read_error);
  OsError error;
  ReadResult r = u->next_record(rec, error);
  if (r == ReadResult::ok) return true;
  if (r == ReadResult::end)
    finish(-1, status, unit);
  else
    finish(message_for(error, Statement::read), status, unit, Cause::refused(error));
  return false;
}

// A whole record loses exactly one CR before its LF: it belongs to the line end. A
// last line without LF keeps a final CR as part of the record.
std::string_view without_line_end_cr(const Unit& u, std::string_view rec) {
  if (u.last_record_ended_by_lf() && !rec.empty() && rec.back() == '\r') rec.remove_suffix(1);
  return rec;
}

// Where the text of the last whole-record read into a fixed text went, so that a read
// from that text can say which file and record it came from.
struct TextOrigin {
  const char* data = nullptr;
  std::size_t size = 0;
  std::string name;
  std::uint64_t record = 0;
  std::uint64_t unit = 0; ///< the serial of a unit whose name is `name`
};
TextOrigin text_origin;

// The words for the range of a text read from: "flowrightface.dat record 5, columns
// 56-75", or "the text, characters 56-75" when its origin is not known.
std::string place_of(std::string_view text, std::size_t first, std::size_t last) {
  const std::string range = std::to_string(first) + "-" + std::to_string(last);
  if (text_origin.data != nullptr && text.data() == text_origin.data &&
      text.size() == text_origin.size)
    return text_origin.name + " record " + std::to_string(text_origin.record) + ", columns " +
           range;
  return "the text read from, characters " + range;
}

} // namespace

void read_free(int unit, std::span<const FreeItem> items, StatusTarget status) {
  Unit* u = nullptr;
  std::string_view rec;
  if (!first_record(unit, status, u, rec)) return;
  if (u->last_record_ended_by_lf())
    while (!rec.empty() && rec.back() == '\r') rec.remove_suffix(1);
  if (items.size() == 1 && items[0].kind == FreeItem::Kind::text &&
      scan_free_plain_text(rec, file_rules,
                           std::span<char>(static_cast<char*>(items[0].dest), items[0].length)))
    return finish(0, status, unit);
  UnitSource source(*u);
  const FreeResult result = scan_free(source, rec, file_rules, items);
  if (result.ok()) [[likely]]
    return finish(0, status, unit);
  finish(status_for(result), status, unit, Cause::read(result, source.error()));
}

void read_record(int unit, std::span<char> text, StatusTarget status) {
  Unit* u = nullptr;
  std::string_view rec;
  if (!first_record(unit, status, u, rec)) return;
  rec = without_line_end_cr(*u, rec);
  std::size_t n = rec.size() < text.size() ? rec.size() : text.size();
  std::memcpy(text.data(), rec.data(), n);
  std::memset(text.data() + n, ' ', text.size() - n);
  // The same unit as before has the same name: only another unit's name is compared.
  if (text_origin.data != text.data() ||
      (text_origin.unit != u->serial() && text_origin.name != u->name()))
    text_origin = {text.data(), text.size(), u->name(), 0, 0};
  text_origin.unit = u->serial();
  text_origin.record = u->records_read();
  finish(0, status, unit);
}

void read_record(int unit, std::string& line, std::size_t min_length, StatusTarget status) {
  Unit* u = nullptr;
  std::string_view rec;
  if (!first_record(unit, status, u, rec)) return;
  line.assign(without_line_end_cr(*u, rec));
  if (line.size() < min_length) line.resize(min_length, ' ');
  finish(0, status, unit);
}

void read_free_internal(std::string_view text, std::size_t first, std::size_t last,
                        std::span<const FreeItem> items, StatusTarget status) {
  if (first < 1) first = 1;
  if (last > text.size()) last = text.size();
  std::string_view range =
      last >= first ? text.substr(first - 1, last - first + 1) : std::string_view{};
  if (items.size() == 1 && items[0].kind == FreeItem::Kind::real8 &&
      scan_free_plain_real8(range, text_rules, *static_cast<double*>(items[0].dest)))
    return finish(0, status, internal_unit);
  NoMoreRecords source;
  const FreeResult result = scan_free(source, range, text_rules, items);
  if (result.ok()) [[likely]]
    return finish(0, status, internal_unit);
  const std::string where = place_of(text, first, last);
  finish(status_for(result), status, internal_unit, Cause::text(result, where));
}

} // namespace recio
