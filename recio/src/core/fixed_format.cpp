// Format parsing into descriptors and the interpreter that builds records from items.
#include "core/fixed_format.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace recio {
namespace {

[[noreturn]] void bad_format(std::string_view text, const char* why) {
  std::fprintf(stderr, "recio: malformed format \"%.*s\": %s\n", static_cast<int>(text.size()),
               text.data(), why);
  std::abort();
}

class Parser {
public:
  explicit Parser(std::string_view text) : text_(text) {}

  void parse(std::vector<FixedFormat::Descriptor>& out, std::size_t& reversion) {
    skip_blanks();
    if (!eat('(')) bad_format(text_, "missing opening parenthesis");
    int depth = 0;
    reversion = 0;
    for (;;) {
      skip_blanks();
      if (at_end()) bad_format(text_, "missing closing parenthesis");
      char c = peek();
      if (c == ',') {
        ++pos_;
        continue;
      }
      if (c == ')') {
        ++pos_;
        if (depth == 0) break;
        --depth;
        out.push_back({FixedFormat::Kind::group_close, 1, 0, 0, {}});
        continue;
      }
      if (c == '\'' || c == '"') {
        out.push_back({FixedFormat::Kind::literal, 1, 0, 0, quoted(c)});
        continue;
      }
      int number = -1;
      bool negative = false;
      if (c == '-' || c == '+') {
        negative = c == '-';
        ++pos_;
      }
      if (!at_end() && is_digit(peek())) number = digits();
      if (negative) number = -number;
      skip_blanks();
      if (at_end()) bad_format(text_, "unexpected end");
      c = upper(peek());
      if (c == '(') {
        ++pos_;
        if (depth == 0) reversion = out.size();
        ++depth;
        out.push_back({FixedFormat::Kind::group_open, number < 0 ? 1 : number, 0, 0, {}});
        continue;
      }
      ++pos_;
      switch (c) {
      case 'A': {
        int w = (!at_end() && is_digit(peek())) ? digits() : 0;
        out.push_back({FixedFormat::Kind::text, number < 1 ? 1 : number, w, 0, {}});
        break;
      }
      case 'F':
      case 'G': {
        int w = digits();
        int d = 0;
        if (eat('.')) d = digits();
        out.push_back({c == 'F' ? FixedFormat::Kind::fixed : FixedFormat::Kind::general,
                       number < 1 ? 1 : number,
                       w,
                       d,
                       {}});
        break;
      }
      case 'X': out.push_back({FixedFormat::Kind::skip, number < 1 ? 1 : number, 0, 0, {}}); break;
      case 'P':
        // A scale factor may stand directly before the descriptor it applies to.
        out.push_back({FixedFormat::Kind::scale, number < 0 && !negative ? 0 : number, 0, 0, {}});
        break;
      default: bad_format(text_, "unknown edit descriptor");
      }
    }
    if (depth != 0) bad_format(text_, "unbalanced parentheses");
  }

private:
  static bool is_digit(char c) { return c >= '0' && c <= '9'; }
  static char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }
  bool at_end() const { return pos_ >= text_.size(); }
  char peek() const { return text_[pos_]; }
  bool eat(char c) {
    if (!at_end() && peek() == c) {
      ++pos_;
      return true;
    }
    return false;
  }
  void skip_blanks() {
    while (!at_end() && peek() == ' ') ++pos_;
  }
  int digits() {
    if (at_end() || !is_digit(peek())) bad_format(text_, "number expected");
    int n = 0;
    while (!at_end() && is_digit(peek())) {
      n = n * 10 + (peek() - '0');
      if (n > 1000000) bad_format(text_, "number too large");
      ++pos_;
    }
    return n;
  }
  std::string quoted(char delim) {
    ++pos_;
    std::string s;
    for (;;) {
      if (at_end()) bad_format(text_, "unclosed literal");
      char c = text_[pos_++];
      if (c == delim) {
        if (!at_end() && peek() == delim) {
          s += delim;
          ++pos_;
          continue;
        }
        return s;
      }
      s += c;
    }
  }

  std::string_view text_;
  std::size_t pos_ = 0;
};

// The record under construction: blank-filled columns and a high-water mark.
class RecordBuffer {
public:
  char* field(std::size_t col, std::size_t width) {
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

} // namespace

FixedFormat FixedFormat::parse(std::string_view text) {
  FixedFormat f;
  Parser(text).parse(f.list_, f.reversion_);
  return f;
}

namespace {

// One F or G field of a real at column `col`; G under scale factor 1 has its own layout.
[[gnu::always_inline]] inline void real_field(RecordBuffer& rec, std::size_t col,
                                              FixedFormat::Kind kind, int width, int digits,
                                              int scale, double value, TieRule tie) {
  char* out = rec.field(col, static_cast<std::size_t>(width));
  if (kind == FixedFormat::Kind::fixed)
    layout_f(out, width, digits, value, tie);
  else if (scale == 1)
    layout_g_scale1(out, width, digits, value, tie);
  else
    layout_g(out, width, digits, value, tie);
}

// The passes of a group whose contents are only column skips, scale factors and F or G
// descriptors, such as "7(1X,1PG14.7)", prepared once per group so that each value
// costs one step instead of a walk over several descriptors. A step is one data
// descriptor copy with the columns skipped before it and the scale factor set before
// it within the group (or none, when the factor in force is inherited: from before the
// group on the first pass, from the group's last factor on later ones).
struct GroupPlan {
  struct Step {
    std::size_t skip;
    FixedFormat::Kind kind;
    int width;
    int digits;
    int scale; // no_scale: the factor in force
  };
  static constexpr int no_scale = std::numeric_limits<int>::min();
  static constexpr int max_steps = 16;
  Step step[max_steps];
  int steps = 0;
  std::size_t trailing_skip = 0; // columns skipped after the last step of a pass
  int last_scale = no_scale;     // the factor the group leaves in force
  std::size_t close = 0;         // index of the group's closing parenthesis

  // Prepares the group opening at `open`; false when its contents do not qualify.
  bool prepare(const FixedFormat::Descriptor* list, std::size_t size, std::size_t open) {
    std::size_t skip = 0;
    int scale = no_scale;
    for (std::size_t j = open + 1; j < size; ++j) {
      const FixedFormat::Descriptor& d = list[j];
      switch (d.kind) {
      case FixedFormat::Kind::group_close:
        if (steps == 0) return false;
        trailing_skip = skip;
        last_scale = scale;
        close = j;
        return true;
      case FixedFormat::Kind::skip: skip += static_cast<std::size_t>(d.repeat); break;
      case FixedFormat::Kind::scale: scale = d.repeat; break;
      case FixedFormat::Kind::fixed:
      case FixedFormat::Kind::general:
        for (int copy = 0; copy < d.repeat; ++copy) {
          if (steps == max_steps) return false;
          step[steps++] = {skip, d.kind, d.width, d.digits, scale};
          skip = 0;
        }
        break;
      default: return false;
      }
    }
    return false;
  }
};

} // namespace

RecordLayout::RecordLayout(const FixedFormat& format, std::span<const OutItem> items,
                           TieRule tie) noexcept
    : format_(format), items_(items.data()), item_count_(items.size()), tie_(tie) {}

RecordLayout::RecordLayout(const FixedFormat& format, std::span<const float> reals,
                           TieRule tie) noexcept
    : format_(format), reals_(reals.data()), item_count_(reals.size()), tie_(tie) {
  if (!reals.empty()) row_fields_ = g14_7_record_fields(format);
}

LayoutStep RecordLayout::next(std::string_view& record) {
  if (row_fields_ > 0) return next_row(record);
  return walk(record);
}

// A row of 4-byte reals under "(n(1X,1PG14.7))": whole records at a time.
LayoutStep RecordLayout::next_row(std::string_view& record) {
  thread_local std::string rec;
  const auto per_record = static_cast<std::size_t>(row_fields_);
  rec.resize(per_record * g14_7_slot + g14_7_slot + 1);
  const std::size_t n = std::min(item_count_ - next_item_, per_record);
  layout_g14_7_records(rec.data(), {reals_ + next_item_, n}, per_record, {}, tie_);
  next_item_ += n;
  record = std::string_view(rec.data(), n * g14_7_slot);
  return next_item_ == item_count_ ? LayoutStep::last_record : LayoutStep::record;
}

// The walk over the format from where the last record left it, up to the end of the
// next record: the format's closing parenthesis with items left (the format then goes
// on at its reversion point), or the statement's end.
LayoutStep RecordLayout::walk(std::string_view& record) {
  // The descriptor list is read through locals: the calls below could, as far as the
  // compiler knows, change the vector, which would make it reload both on every step.
  const FixedFormat::Descriptor* const list = format_.descriptors().data();
  const std::size_t list_size = format_.descriptors().size();
  const std::size_t item_count = item_count_;
  const TieRule tie = tie_;
  thread_local RecordBuffer rec;
  rec.reset();
  std::size_t col = 0;
  std::size_t next_item = next_item_;
  int scale = scale_;
  Open stack[16];
  int depth = 0;
  std::size_t i = at_;
  bool consumed_in_pass = false;

  for (;;) {
    if (i == list_size) {
      // The closing parenthesis of the format.
      if (next_item == item_count || !consumed_in_pass) break;
      next_item_ = next_item;
      scale_ = scale;
      at_ = format_.reversion_point();
      record = rec.record();
      return LayoutStep::record;
    }
    const FixedFormat::Descriptor& d = list[i];
    switch (d.kind) {
    case FixedFormat::Kind::group_open: {
      GroupPlan plan;
      if (d.repeat < 1 || !plan.prepare(list, list_size, i)) {
        if (depth < 16) stack[depth++] = {i, d.repeat};
        ++i;
        continue;
      }
      // The group's passes, step by step. When the items run out the statement ends at
      // the next data descriptor, which is the step about to be taken; after the last
      // pass the walk goes on behind the group's closing parenthesis.
      for (int pass = 0; pass < d.repeat; ++pass) {
        for (int k = 0; k < plan.steps; ++k) {
          if (next_item == item_count) {
            record = rec.record();
            return LayoutStep::last_record;
          }
          const GroupPlan::Step& step = plan.step[k];
          col += step.skip;
          const OutItem it = item(next_item++);
          consumed_in_pass = true;
          if (it.kind == OutItem::Kind::text) return LayoutStep::item_mismatch;
          if (step.scale != GroupPlan::no_scale) scale = step.scale;
          real_field(rec, col, step.kind, step.width, step.digits, scale, it.value, tie);
          col += static_cast<std::size_t>(step.width);
        }
        col += plan.trailing_skip;
        if (plan.last_scale != GroupPlan::no_scale) scale = plan.last_scale;
      }
      i = plan.close + 1;
      continue;
    }
    case FixedFormat::Kind::group_close:
      if (depth > 0 && --stack[depth - 1].left > 0) {
        i = stack[depth - 1].start + 1;
      } else {
        if (depth > 0) --depth;
        ++i;
      }
      continue;
    case FixedFormat::Kind::literal: {
      char* out = rec.field(col, d.literal.size());
      d.literal.copy(out, d.literal.size());
      col += d.literal.size();
      ++i;
      continue;
    }
    case FixedFormat::Kind::skip:
      col += static_cast<std::size_t>(d.repeat);
      ++i;
      continue;
    case FixedFormat::Kind::scale:
      scale = d.repeat;
      ++i;
      continue;
    case FixedFormat::Kind::text:
    case FixedFormat::Kind::fixed:
    case FixedFormat::Kind::general: break;
    }
    // A data descriptor, repeated d.repeat times: each copy takes one item.
    bool stop = false;
    for (int copy = 0; copy < d.repeat; ++copy) {
      if (next_item == item_count) {
        stop = true;
        break;
      }
      const OutItem it = item(next_item++);
      consumed_in_pass = true;
      if (d.kind == FixedFormat::Kind::text) {
        if (it.kind != OutItem::Kind::text) return LayoutStep::item_mismatch;
        std::size_t len = it.text.size();
        std::size_t w = d.width == 0 ? len : static_cast<std::size_t>(d.width);
        char* out = rec.field(col, w);
        if (w > len) {
          std::fill(out, out + (w - len), ' ');
          it.text.copy(out + (w - len), len);
        } else {
          it.text.copy(out, w);
        }
        col += w;
        continue;
      }
      if (it.kind == OutItem::Kind::text) return LayoutStep::item_mismatch;
      real_field(rec, col, d.kind, d.width, d.digits, scale, it.value, tie);
      col += static_cast<std::size_t>(d.width);
    }
    if (stop) break;
    ++i;
  }
  record = rec.record();
  return LayoutStep::last_record;
}

int g14_7_record_fields(const FixedFormat& format) noexcept {
  using Kind = FixedFormat::Kind;
  const std::vector<FixedFormat::Descriptor>& d = format.descriptors();
  if (d.size() != 5 || format.reversion_point() != 0) return 0;
  const bool shape = d[0].kind == Kind::group_open && d[0].repeat >= 1 &&
                     d[0].repeat <= max_g14_7_fields && d[1].kind == Kind::skip &&
                     d[1].repeat == 1 && d[2].kind == Kind::scale && d[2].repeat == 1 &&
                     d[3].kind == Kind::general && d[3].repeat == 1 && d[3].width == 14 &&
                     d[3].digits == 7 && d[4].kind == Kind::group_close;
  return shape ? d[0].repeat : 0;
}

} // namespace recio
