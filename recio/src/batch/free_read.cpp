// Free-format and whole-record reads of the batch convention set.
#include "batch/failure.h"
#include "core/free_scan.h"
#include "unit/record_source.h"
#include "unit/report.h"

#include <cstring>

namespace recio {
namespace {

constexpr FreeRules file_rules{.cr_is_blank = true};
constexpr FreeRules text_rules{.lf_is_blank = true};

// The record a whole-record read takes; on end of file or a refused read the statement
// is finished here and false comes back.
bool whole_record(int unit, StatusTarget status, Unit*& u, std::string_view& rec) {
  u = &unit_or_fail(unit, msg::read_error);
  OsError error;
  switch (next_text_record(*u, CrRule::one_before_lf, rec, error)) {
  case SourceResult::record: return true;
  case SourceResult::end: finish(stop_at_end(*u), status, unit); return false;
  case SourceResult::refused: finish(stop_read_refused(*u, error), status, unit); return false;
  }
  return false;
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
  Unit& u = unit_or_fail(unit, msg::read_error);
  // Every CR before the LF belongs to the line end here; a last line without LF keeps
  // its own (a blank to the scanner all the same).
  UnitRecords records(u, CrRule::all_before_lf);
  const FreeResult result = scan_free(records, file_rules, items);
  if (!result.ok()) [[unlikely]]
    return finish(stop_of_free(result, u, records.error()), status, unit);
  finish_ok(status);
}

void read_record(int unit, std::span<char> text, StatusTarget status) {
  Unit* u = nullptr;
  std::string_view rec;
  if (!whole_record(unit, status, u, rec)) return;
  std::size_t n = rec.size() < text.size() ? rec.size() : text.size();
  std::memcpy(text.data(), rec.data(), n);
  std::memset(text.data() + n, ' ', text.size() - n);
  // The same unit as before has the same name: only another unit's name is compared.
  if (text_origin.data != text.data() ||
      (text_origin.unit != u->serial() && text_origin.name != u->name()))
    text_origin = {text.data(), text.size(), u->name(), 0, 0};
  text_origin.unit = u->serial();
  text_origin.record = u->records_read();
  finish_ok(status);
}

void read_record(int unit, std::string& line, std::size_t min_length, StatusTarget status) {
  Unit* u = nullptr;
  std::string_view rec;
  if (!whole_record(unit, status, u, rec)) return;
  line.assign(rec);
  if (line.size() < min_length) line.resize(min_length, ' ');
  finish_ok(status);
}

void read_free_internal(std::string_view text, std::size_t first, std::size_t last,
                        std::span<const FreeItem> items, StatusTarget status) {
  if (first < 1) first = 1;
  if (last > text.size()) last = text.size();
  std::string_view range =
      last >= first ? text.substr(first - 1, last - first + 1) : std::string_view{};
  TextRecord record(range);
  const FreeResult result = scan_free(record, text_rules, items);
  if (!result.ok()) [[unlikely]]
    return finish(stop_of_free_text(result, place_of(text, first, last)), status, internal_unit);
  finish_ok(status);
}

} // namespace recio
