// The walk over a compiled format: fields, literals, positioning, slashes, reversion.
#include "core/record_layout.h"

#include "core/field_layout.h"
#include "core/float_fields.h"

#include <algorithm>
#include <string>

namespace recio {
namespace {

using Kind = FixedFormat::Kind;
using Descriptor = FixedFormat::Descriptor;

// The record under construction: blank columns, the current column and the high-water
// mark, the number of columns written up to the last one. Columns are counted from 0.
class RecordBuffer {
public:
  // Room for a field of `width` columns at `col`, now part of the record; nullptr
  // for a field of no columns, which writes nothing and moves nothing.
  char* field(std::size_t col, std::size_t width) {
    if (width == 0) return nullptr;
    if (buf_.size() < col + width) buf_.resize(col + width, ' ');
    if (col + width > high_) high_ = col + width;
    return buf_.data() + col;
  }
  std::string_view record() const { return std::string_view(buf_.data(), high_); }
  // Only the columns of the last record can hold anything but blanks: blanking just
  // those keeps a record after a very long one as cheap as any other.
  void reset() {
    std::fill_n(buf_.begin(), std::min(high_, buf_.size()), ' ');
    high_ = 0;
  }

private:
  std::string buf_;
  std::size_t high_ = 0;
};

// A text field: the item's bytes as they stand (A), or w columns of them (Aw): blanks
// in front of a shorter text, the leftmost w bytes of a longer one.
void text_field(RecordBuffer& rec, std::size_t& col, std::size_t width, std::string_view text) {
  const std::size_t w = width == 0 ? text.size() : width;
  char* out = rec.field(col, w);
  if (out == nullptr) return;
  if (w > text.size()) {
    std::fill(out, out + (w - text.size()), ' ');
    text.copy(out + (w - text.size()), text.size());
  } else {
    text.copy(out, w);
  }
  col += w;
}

constexpr bool is_real(OutItem::Kind k) noexcept {
  return k == OutItem::Kind::real8 || k == OutItem::Kind::real4;
}

RealForm form_of(Kind k) noexcept {
  switch (k) {
  case Kind::fixed: return RealForm::f;
  case Kind::exponent: return RealForm::e;
  case Kind::exponent_d: return RealForm::d;
  case Kind::scientific: return RealForm::es;
  case Kind::engineering: return RealForm::en;
  default: return RealForm::g;
  }
}

ItemFault fault_of(FieldError e) noexcept {
  return e == FieldError::scale_factor_out_of_range ? ItemFault::scale_factor_out_of_range
                                                    : ItemFault::zero_digits_for_real;
}

} // namespace

RecordLayout::RecordLayout(const FixedFormat& format, std::span<const OutItem> items,
                           TieRule tie) noexcept
    : format_(format), items_(items.data()), item_count_(items.size()), tie_(tie) {}

RecordLayout::RecordLayout(const FixedFormat& format, std::span<const float> reals,
                           TieRule tie) noexcept
    : format_(format), reals_(reals.data()), item_count_(reals.size()), tie_(tie) {
  if (!reals.empty() && format.shape() == FixedFormat::Shape::rows)
    row_fields_ = static_cast<std::size_t>(format.row_fields());
}

char* RecordLayout::lay_rows(char* out, std::size_t values, std::string_view line_end) noexcept {
  char* end = layout_g14_7_records(out, {reals_ + next_item_, values}, row_fields_, line_end, tie_);
  next_item_ += values;
  return end;
}

LayoutStep RecordLayout::next(std::string_view& record) {
  if (row_fields_ > 0) {
    // A row at a time, through the same writer as rows laid out in place.
    thread_local std::string row;
    row.resize(row_fields_ * g14_7_slot + g14_7_slot + 1);
    const std::size_t n = std::min(values_left(), row_fields_);
    lay_rows(row.data(), n, {});
    record = std::string_view(row.data(), n * g14_7_slot);
    return values_left() == 0 ? LayoutStep::last_record : LayoutStep::record;
  }
  thread_local RecordBuffer rec;
  rec.reset();
  if (slashes_left_ > 0) {
    // The records a repeated slash ends after its first have nothing in them.
    --slashes_left_;
    record = rec.record();
    return LayoutStep::record;
  }
  // The descriptor list is read through locals: the calls below could, as far as the
  // compiler knows, change the vector, which would make it reload both on every step.
  const Descriptor* const list = format_.descriptors().data();
  const std::size_t list_size = format_.descriptors().size();
  std::size_t col = 0;
  std::size_t i = at_;

  for (;;) {
    if (i == list_size) {
      // The format's closing parenthesis: the statement ends, or the format reverts.
      if (next_item_ == item_count_) break;
      if (!format_.reverts_to_data())
        return stop_at(ItemFault::no_data_descriptor, format_.close_column());
      at_ = format_.reversion_point();
      depth_ = 0;
      record = rec.record();
      return LayoutStep::record;
    }
    const Descriptor& d = list[i];
    switch (d.kind) {
    case Kind::group_open:
      open_[depth_++] = {i, d.count};
      ++i;
      continue;
    case Kind::group_close:
      if (--open_[depth_ - 1].left > 0) {
        i = open_[depth_ - 1].start + 1;
      } else {
        --depth_;
        ++i;
      }
      continue;
    case Kind::literal:
      if (char* out = rec.field(col, d.literal.size())) {
        d.literal.copy(out, d.literal.size());
        col += d.literal.size();
      }
      ++i;
      continue;
    case Kind::skip:
      col += static_cast<std::size_t>(d.distance);
      ++i;
      continue;
    case Kind::back:
      col -= std::min(col, static_cast<std::size_t>(d.distance));
      ++i;
      continue;
    case Kind::tab:
      col = static_cast<std::size_t>(d.distance) - 1;
      ++i;
      continue;
    case Kind::slash:
      at_ = i + 1;
      slashes_left_ = d.count - 1;
      record = rec.record();
      return LayoutStep::record;
    case Kind::colon:
      if (next_item_ == item_count_) {
        record = rec.record();
        return LayoutStep::last_record;
      }
      ++i;
      continue;
    case Kind::scale:
      scale_ = d.scale;
      ++i;
      continue;
    case Kind::sign:
      plus_ = d.plus;
      ++i;
      continue;
    default: break;
    }
    // A data descriptor, d.count copies of it: each takes one item, and the statement
    // ends at a copy that finds none.
    const SignControl sign = plus_ ? SignControl::plus : SignControl::no_plus;
    const auto width = static_cast<std::size_t>(d.width);
    for (int copy = 0; copy < d.count; ++copy) {
      if (next_item_ == item_count_) {
        record = rec.record();
        return LayoutStep::last_record;
      }
      const OutItem it = item(next_item_);
      switch (d.kind) {
      case Kind::integer:
        if (it.kind != OutItem::Kind::integer)
          return stop_at(ItemFault::integer_item_expected, d.column);
        layout_integer(rec.field(col, width), d.width, d.digits, sign, it.integer);
        col += width;
        break;
      case Kind::logical:
        if (it.kind != OutItem::Kind::logical)
          return stop_at(ItemFault::logical_item_expected, d.column);
        layout_logical(rec.field(col, width), d.width, it.integer != 0);
        col += width;
        break;
      case Kind::text:
        if (it.kind != OutItem::Kind::text) return stop_at(ItemFault::text_item_expected, d.column);
        text_field(rec, col, width, it.text);
        break;
      default:
        // The real descriptors, and G on any item.
        if (!is_real(it.kind)) {
          if (d.kind != Kind::general) return stop_at(ItemFault::real_item_expected, d.column);
          // G on the other kinds: as Iw, Lw and Aw with the descriptor's w.
          if (it.kind == OutItem::Kind::text) {
            text_field(rec, col, width, it.text);
            break;
          }
          if (it.kind == OutItem::Kind::integer)
            layout_integer(rec.field(col, width), d.width, -1, sign, it.integer);
          else
            layout_logical(rec.field(col, width), d.width, it.integer != 0);
          col += width;
          break;
        }
        const RealField field{form_of(d.kind), d.width, d.digits, d.exponent, scale_, sign};
        if (const FieldError e = real_field_error(field); e != FieldError::none)
          return stop_at(fault_of(e), d.column);
        (void)layout_real(rec.field(col, width), field, it.value, tie_);
        col += width;
        break;
      }
      ++next_item_;
    }
    ++i;
  }
  record = rec.record();
  return LayoutStep::last_record;
}

std::string_view item_fault_name(ItemFault fault) noexcept {
  switch (fault) {
  case ItemFault::none: return "none";
  case ItemFault::integer_item_expected: return "integer_item_expected";
  case ItemFault::real_item_expected: return "real_item_expected";
  case ItemFault::logical_item_expected: return "logical_item_expected";
  case ItemFault::text_item_expected: return "text_item_expected";
  case ItemFault::scale_factor_out_of_range: return "scale_factor_out_of_range";
  case ItemFault::zero_digits_for_real: return "zero_digits_for_real";
  case ItemFault::no_data_descriptor: return "no_data_descriptor";
  }
  return "none";
}

} // namespace recio
