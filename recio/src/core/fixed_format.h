// Laying out write-statement items in records by a parsed format.
#pragma once

#include "core/field_layout.h"
#include "recio/items.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace recio {

/// What the layout of a write statement gives at each step.
enum class LayoutStep : std::uint8_t {
  record,       ///< a record of the statement; more follow
  last_record,  ///< the record that ends the statement
  item_mismatch ///< an item that does not suit its descriptor (text under F or G): the
                ///< statement stops, and the record under construction is dropped
};

/// The records of one write statement, laid out one at a time: the statement's owner
/// takes each record to its unit before it asks for the next, and stops where the unit
/// refuses one. G fields under a scale factor of 1 use the scaled layout; `tie` decides
/// exact halfway cases. The format and the items must outlive the layout.
class RecordLayout {
public:
  RecordLayout(const FixedFormat& format, std::span<const OutItem> items, TieRule tie) noexcept;
  /// The same statement whose items are the consecutive 4-byte reals of `reals` (an
  /// array section), one item per element, without an OutItem for each of them.
  RecordLayout(const FixedFormat& format, std::span<const float> reals, TieRule tie) noexcept;

  /// The next record (columns 1 to the last written), valid until the next call. After
  /// last_record or item_mismatch there is nothing more to ask.
  LayoutStep next(std::string_view& record);

private:
  OutItem item(std::size_t k) const noexcept {
    return reals_ != nullptr ? OutItem::of_real4(reals_[k]) : items_[k];
  }
  LayoutStep walk(std::string_view& record);
  LayoutStep next_row(std::string_view& record);

  // A group the walk is inside: where it starts and the passes it has left.
  struct Open {
    std::size_t start;
    int left;
  };
  // Where the walk over the format stands between two records.
  const FixedFormat& format_;
  const OutItem* items_ = nullptr;
  const float* reals_ = nullptr;
  std::size_t item_count_ = 0;
  TieRule tie_;
  std::size_t next_item_ = 0;
  std::size_t at_ = 0; ///< the descriptor the walk goes on with
  int scale_ = 0;
  int row_fields_ = 0; ///< fields of a record of the "(n(1X,1PG14.7))" rows, or 0
};

/// The number of fields a record holds when `format` is "(n(1X,1PG14.7))" for some n
/// (from 1 to max_g14_7_fields): the layout layout_g14_7_records makes of 4-byte reals.
/// 0 for any other format.
int g14_7_record_fields(const FixedFormat& format) noexcept;
inline constexpr int max_g14_7_fields = 64;

} // namespace recio
