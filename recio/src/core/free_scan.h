// The free-format value scanner shared by file records and reads from text.
#pragma once

#include "core/number_scan.h"
#include "recio/items.h"

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace recio {

/// What a record source hands a free-format statement.
enum class SourceResult : std::uint8_t {
  record, ///< the next record
  end,    ///< no record left
  refused ///< the record could not be read; the source keeps why
};

/// Where a free-format statement takes its records from.
class RecordSource {
public:
  virtual ~RecordSource() = default;
  /// The next record, valid until the next call.
  virtual SourceResult next(std::string_view& rec) = 0;
  /// How many bytes after the end of each record the source hands out (the statement's
  /// first record included) may be read; what they hold has no meaning. The number
  /// scanner reads a few characters at a time and may read past a token's end.
  virtual std::size_t slack() const noexcept { return 0; }
};

/// The lexical conventions of one convention set.
struct FreeRules {
  bool cr_is_blank = false;          ///< records of a file: CR counts as a blank
  bool lf_is_blank = false;          ///< reads from text: LF counts as a blank
  bool paren_ends_token = true;      ///< ")" ends a number token
  bool star_value_is_repeat = false; ///< a value beginning with "*" is a bad repeat count
};

/// Why a free-format statement stopped.
enum class FreeStop : std::uint8_t {
  done,           ///< every item was served
  end_of_file,    ///< no record left while a value was needed
  read_refused,   ///< the source refused a record
  unclosed_quote, ///< a quoted value ran into the end of the records
  value_too_long, ///< a text value of more than 2049 characters
  quoted_number,  ///< a quoted value given for a number item
  bad_repeat,     ///< a zero repeat count, a "*" without a count (see FreeRules)
  bad_value       ///< a number token refused by the number scanner: see `scan`
};

/// The outcome of one free-format statement.
struct FreeResult {
  FreeStop stop = FreeStop::done;
  ScanError scan = ScanError::none; ///< why the token was refused, for bad_value
  /// The text of the value that stopped the statement (its first 61 characters at most,
  /// enough to show that it was longer than 60); empty at end of file or a refused read.
  std::string value;
  /// Records the statement took after the one where that value began (a quoted text
  /// runs over record ends).
  std::uint64_t records_since_value = 0;

  bool ok() const noexcept { return stop == FreeStop::done; }
};

/// A read from text: its one record, then the end.
class TextRecord final : public RecordSource {
public:
  explicit TextRecord(std::string_view text) noexcept : text_(text) {}
  SourceResult next(std::string_view& rec) override {
    if (taken_) return SourceResult::end;
    taken_ = true;
    rec = text_;
    return SourceResult::record;
  }

private:
  std::string_view text_;
  bool taken_ = false;
};

namespace detail {
/// Why a statement whose source gives no first record stops: end of file or a refusal.
FreeResult no_first_record(SourceResult why) noexcept;
/// The short ways of scan_free: one text or one 8-byte real item over a first record of
/// the plainest form. True when taken, the item assigned.
bool plain_statement(std::string_view first, const FreeRules& rules, const FreeItem& item);
/// The statement by the general scanner from its first record `first` on.
FreeResult scan_from(RecordSource& source, std::string_view first, const FreeRules& rules,
                     std::span<const FreeItem> items);
} // namespace detail

/// Runs one free-format statement over `source`, from the next record it gives on.
/// Items assigned before the condition keep their values. A source with no record left
/// stops the statement at end of file before any item. Written in the header so that a
/// source of a final type is asked for its first record without a virtual call.
template <std::derived_from<RecordSource> Source>
FreeResult scan_free(Source& source, const FreeRules& rules, std::span<const FreeItem> items) {
  std::string_view first;
  if (const SourceResult r = source.next(first); r != SourceResult::record) [[unlikely]]
    return detail::no_first_record(r);
  // The commonest statements, one text item (a line skipped or taken whole) or one
  // 8-byte real, mostly meet a record of the plainest form: taken without the scanner.
  if (items.size() == 1 && detail::plain_statement(first, rules, items[0])) return {};
  return detail::scan_from(source, first, rules, items);
}

/// The same statement, which also says which items received a value: `assigned[k]` is
/// set for item k when it did and cleared when it kept its value (a null value, an item
/// after a slash, the items from the one the statement stopped at on). `assigned` has as
/// many flags as there are items.
FreeResult scan_free(RecordSource& source, const FreeRules& rules, std::span<const FreeItem> items,
                     std::span<bool> assigned);

/// The same statement by the general scanner alone, without the short ways scan_free
/// takes for one text or one 8-byte real item in their plainest forms: what scan_free
/// gives, by the longer road.
FreeResult scan_free_general(RecordSource& source, const FreeRules& rules,
                             std::span<const FreeItem> items);

/// The statement of one 8-byte real item over the single record `rec` in its most
/// common form: blanks, then a plain number that ends at a separator or at the end of
/// the record. True with `value` assigned when the record has that form; false with
/// nothing assigned otherwise, and the full statement decides.
bool scan_free_plain_real8(std::string_view rec, const FreeRules& rules, double& value);

/// The statement of one text item over the record `rec` in its most common form:
/// blanks, then an unquoted value that begins with neither a digit (it might be a
/// repeat count) nor a separator, ends within the record and is not over-long. True with
/// `dest` assigned (the value cut or blank-padded) when the record has that form; false
/// with nothing assigned otherwise, and the full statement decides.
bool scan_free_plain_text(std::string_view rec, const FreeRules& rules, std::span<char> dest);

/// The same statement whose items are the consecutive 4-byte reals of `reals` (an
/// array section), one item per element, without a FreeItem for each of them.
FreeResult scan_free(RecordSource& source, const FreeRules& rules, std::span<float> reals);

} // namespace recio
