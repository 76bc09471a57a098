// Laying out write-statement items in records by a parsed format.
#pragma once

#include "core/field_layout.h"
#include "recio/items.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace recio {

/// Receives the records of one write statement in order.
class RecordSink {
public:
  virtual ~RecordSink() = default;
  /// One finished record (columns 1 to the last written). `last` marks the record that
  /// ends the statement. False stops the statement: the sink keeps why.
  virtual bool put(std::string_view record, bool last) = 0;
};

/// Why a write statement's layout stopped.
enum class LayoutStop : std::uint8_t {
  done,         ///< every item was laid out and every record taken
  sink_refused, ///< the sink refused a record
  item_mismatch ///< an item that does not suit its descriptor (text under F or G)
};

/// Interprets `format` over `items` and hands each record to `sink`. G fields under a
/// scale factor of 1 use the scaled layout; `tie` decides exact halfway cases.
LayoutStop lay_out_records(const FixedFormat& format, std::span<const OutItem> items, TieRule tie,
                           RecordSink& sink);

/// The same statement whose items are the consecutive 4-byte reals of `reals` (an
/// array section), one item per element, without an OutItem for each of them.
LayoutStop lay_out_records(const FixedFormat& format, std::span<const float> reals, TieRule tie,
                           RecordSink& sink);

/// The number of fields a record holds when `format` is "(n(1X,1PG14.7))" for some n
/// (from 1 to max_g14_7_fields): the layout layout_g14_7_records makes of 4-byte reals.
/// 0 for any other format.
int g14_7_record_fields(const FixedFormat& format) noexcept;
inline constexpr int max_g14_7_fields = 64;

} // namespace recio
