// Laying out the items of a write statement in records, by a compiled format.
#pragma once

#include "core/decimal_out.h"
#include "recio/items.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace recio {

/// What the layout of a write statement gives at each step.
enum class LayoutStep : std::uint8_t {
  record,      ///< a record of the statement; more follow
  last_record, ///< the record that ends the statement
  item_error   ///< the statement stops at an item (error() says why); the record under
               ///< construction is dropped
};

/// Why a statement stops at an item.
enum class ItemFault : std::uint8_t {
  none,
  integer_item_expected,     ///< I takes a real, logical or text item
  real_item_expected,        ///< F, E, ES, EN or D takes an integer, logical or text item
  logical_item_expected,     ///< L takes an integer, real or text item
  text_item_expected,        ///< A takes an integer, real or logical item
  scale_factor_out_of_range, ///< E, D or the plain G layout under a scale factor it cannot take
  zero_digits_for_real,      ///< G with d = 0 takes a real
  no_data_descriptor         ///< items are left, and the part the format reverts to takes none
};

/// The name of an item fault as messages give it: "integer_item_expected".
std::string_view item_fault_name(ItemFault fault) noexcept;

/// A statement error: the reason, the item it stopped at (from 1, in statement order)
/// and the column of the descriptor's first letter (for no_data_descriptor, of the
/// format's closing parenthesis).
struct ItemError {
  ItemFault fault = ItemFault::none;
  std::size_t item = 0;
  int column = 0;
};

/// The records of one write statement, laid out one at a time: the statement's owner
/// takes each record to its unit before it asks for the next, and stops where the unit
/// refuses one. A statement begins with scale factor 0 and no plus signs; `tie` decides
/// exact halfway values. The format must be one (format.ok()); it and the items must
/// outlive the layout.
class RecordLayout {
public:
  RecordLayout(const FixedFormat& format, std::span<const OutItem> items, TieRule tie) noexcept;
  /// The same statement whose items are the consecutive 4-byte reals of `reals` (an
  /// array section), one item per element, without an OutItem for each of them.
  RecordLayout(const FixedFormat& format, std::span<const float> reals, TieRule tie) noexcept;

  /// The next record (columns 1 to the last written), valid until the next call. After
  /// last_record or item_error there is nothing more to ask.
  LayoutStep next(std::string_view& record);

  /// Why the statement stopped, after item_error.
  const ItemError& error() const noexcept { return error_; }

  /// Whether every record of the statement is a row of the rows shape, all of
  /// row_fields() values but the last, which holds what is left: such records may be
  /// laid out in place by lay_rows instead of one at a time.
  bool in_rows() const noexcept { return row_fields_ > 0; }
  std::size_t row_fields() const noexcept { return row_fields_; }
  /// Values not laid out yet.
  std::size_t values_left() const noexcept { return item_count_ - next_item_; }
  /// Lays the records of the next `values` values (values_left() at most) from `out` on,
  /// each followed by `line_end`; may write one byte after them. Returns the end.
  char* lay_rows(char* out, std::size_t values, std::string_view line_end) noexcept;

private:
  OutItem item(std::size_t k) const noexcept {
    return reals_ != nullptr ? OutItem::of_real4(reals_[k]) : items_[k];
  }
  LayoutStep stop_at(ItemFault fault, int column) noexcept {
    error_ = {fault, next_item_ + 1, column};
    return LayoutStep::item_error;
  }

  // A group the walk is inside: its "(" and the passes it has left.
  struct Open {
    std::size_t start;
    int left;
  };
  static constexpr int deepest = 16;

  const FixedFormat& format_;
  const OutItem* items_ = nullptr;
  const float* reals_ = nullptr;
  std::size_t item_count_ = 0;
  TieRule tie_;
  std::size_t row_fields_ = 0;
  // Where the walk over the format stands between two records, and the statement's
  // modes, which hold across records.
  std::size_t next_item_ = 0;
  std::size_t at_ = 0;
  Open open_[deepest];
  int depth_ = 0;
  int slashes_left_ = 0;
  int scale_ = 0;
  bool plus_ = false;
  ItemError error_;
};

} // namespace recio
