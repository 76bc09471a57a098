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
    OsError error;
    switch (unit_.next_record(rec, error)) {
    case ReadResult::ok: break;
    case ReadResult::end: return SourceResult::end;
    case ReadResult::error: return SourceResult::refused;
    }
    while (!rec.empty() && rec.back() == '\r') rec.remove_suffix(1);
    return SourceResult::record;
  }

private:
  Unit& unit_;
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
  finish(r == ReadResult::end ? -1 : message_for(error, Statement::read), status, unit);
  return false;
}

// A whole record loses exactly one CR before its LF: it belongs to the line end.
std::string_view without_line_end_cr(std::string_view rec) {
  if (!rec.empty() && rec.back() == '\r') rec.remove_suffix(1);
  return rec;
}

} // namespace

void read_free(int unit, std::span<const FreeItem> items, StatusTarget status) {
  Unit* u = nullptr;
  std::string_view rec;
  if (!first_record(unit, status, u, rec)) return;
  while (!rec.empty() && rec.back() == '\r') rec.remove_suffix(1);
  UnitSource source(*u);
  finish(status_for(scan_free(source, rec, file_rules, items)), status, unit);
}

void read_record(int unit, std::span<char> text, StatusTarget status) {
  Unit* u = nullptr;
  std::string_view rec;
  if (!first_record(unit, status, u, rec)) return;
  rec = without_line_end_cr(rec);
  std::size_t n = rec.size() < text.size() ? rec.size() : text.size();
  std::memcpy(text.data(), rec.data(), n);
  std::memset(text.data() + n, ' ', text.size() - n);
  finish(0, status, unit);
}

void read_record(int unit, std::string& line, std::size_t min_length, StatusTarget status) {
  Unit* u = nullptr;
  std::string_view rec;
  if (!first_record(unit, status, u, rec)) return;
  line.assign(without_line_end_cr(rec));
  if (line.size() < min_length) line.resize(min_length, ' ');
  finish(0, status, unit);
}

void read_free_internal(std::string_view text, std::size_t first, std::size_t last,
                        std::span<const FreeItem> items, StatusTarget status) {
  if (first < 1) first = 1;
  if (last > text.size()) last = text.size();
  std::string_view range = last >= first ? text.substr(first - 1, last - first + 1) : std::string_view{};
  NoMoreRecords source;
  finish(status_for(scan_free(source, range, text_rules, items)), status, internal_unit);
}

} // namespace recio
