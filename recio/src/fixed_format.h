// Laying out write-statement items in records by a parsed format.
#pragma once

#include "field_layout.h"
#include "recio/recio.h"

#include <string>
#include <string_view>

namespace recio {

/// Receives the records of one write statement in order.
class RecordSink {
public:
  virtual ~RecordSink() = default;
  /// One finished record (columns 1 to the last written). `last` marks the record that
  /// ends the statement. Returns 0 or a condition that stops the statement.
  virtual int put(std::string_view record, bool last) = 0;
};

/// Interprets `format` over `items` and hands each record to `sink`. G fields under a
/// scale factor of 1 use the scaled layout; `tie` decides exact halfway cases. Returns
/// 0, the sink's condition, or 61 for an item that does not suit its descriptor.
int lay_out_records(const FixedFormat& format, std::span<const OutItem> items, TieRule tie,
                    RecordSink& sink);

/// The same statement whose items are the consecutive 4-byte reals of `reals` (an
/// array section), one item per element, without an OutItem for each of them.
int lay_out_records(const FixedFormat& format, std::span<const float> reals, TieRule tie,
                    RecordSink& sink);

} // namespace recio
