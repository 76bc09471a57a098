// Fuzz target for format texts: every text compiles to a format or to a fault with its column.
//
// The input's first bytes are a format text; the rest choose a few items. Every text must
// give either a format (descriptors whose numbers keep their limits, groups that pair up,
// nesting within 16 levels) or a fault named with a column inside the text or one past
// its end, and no descriptor. A format whose walk is small enough is then run as a
// statement over the items: it must end with its last record or stop at an item with a
// reason, after no more records than its walk can make.
#include <recio/items.h>

#include "core/record_layout.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <string>
#include <vector>

namespace {

using Kind = recio::FixedFormat::Kind;
using Descriptor = recio::FixedFormat::Descriptor;

[[noreturn]] void fail(const std::string& text, const std::string& why) {
  std::fprintf(stderr, "format_parse: \"%s\": %s\n", text.c_str(), why.c_str());
  std::abort();
}

// The steps one pass over the descriptors [first, last) takes, groups taken their full
// counts; the records it can end are at most that many. Saturates at `cap`.
std::uint64_t walk_steps(const std::vector<Descriptor>& d, std::size_t first, std::size_t last,
                         std::uint64_t cap) {
  std::uint64_t steps = 0;
  for (std::size_t i = first; i < last && steps < cap; ++i) {
    if (d[i].kind == Kind::group_open) {
      const std::uint64_t body = walk_steps(d, i + 1, d[i].partner, cap);
      steps += body * static_cast<std::uint64_t>(d[i].count) + 1;
      i = d[i].partner;
    } else if (d[i].kind == Kind::literal) {
      steps += 1 + d[i].literal.size();
    } else {
      steps += static_cast<std::uint64_t>(d[i].count) + static_cast<std::uint64_t>(d[i].width) +
               static_cast<std::uint64_t>(d[i].distance);
    }
  }
  return steps < cap ? steps : cap;
}

void check_format(const std::string& text, const recio::FixedFormat& f) {
  const int length = static_cast<int>(text.size());
  if (!f.ok()) {
    if (f.error().column < 1 || f.error().column > length + 1) fail(text, "fault column outside");
    if (!f.descriptors().empty()) fail(text, "a fault with descriptors");
    return;
  }
  const std::vector<Descriptor>& d = f.descriptors();
  int depth = 0;
  for (std::size_t i = 0; i < d.size(); ++i) {
    if (d[i].count < 1 || d[i].count > 1000000) fail(text, "count outside 1..1000000");
    if (d[i].column < 1 || d[i].column > length) fail(text, "descriptor column outside");
    if (d[i].kind == Kind::group_open) {
      if (++depth > 16) fail(text, "groups nested deeper than 16");
      if (d[i].partner <= i || d[i].partner >= d.size() ||
          d[d[i].partner].kind != Kind::group_close || d[d[i].partner].partner != i)
        fail(text, "a group without its close");
    }
    if (d[i].kind == Kind::group_close) --depth;
    if (d[i].kind <= Kind::logical && (d[i].width < 1 || d[i].digits > d[i].width))
      fail(text, "a width or digit count outside its limits");
  }
  if (depth != 0) fail(text, "groups left open");
  if (f.close_column() < 1 || f.close_column() > length) fail(text, "close column outside");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider fdp(data, size);
  const std::string text = fdp.ConsumeRandomLengthString(512);
  const recio::FixedFormat f = recio::FixedFormat::parse(text);
  check_format(text, f);
  if (!f.ok()) return 0;

  constexpr std::uint64_t budget = 20000;
  const std::uint64_t pass = walk_steps(f.descriptors(), 0, f.descriptors().size(), budget);
  if (pass >= budget) return 0;

  std::deque<std::string> texts;
  std::vector<recio::OutItem> items;
  const std::size_t count = fdp.ConsumeIntegralInRange<std::size_t>(0, 6);
  for (std::size_t k = 0; k < count; ++k) {
    switch (fdp.ConsumeIntegralInRange(0, 4)) {
    case 0: items.push_back(recio::OutItem::of_int64(fdp.ConsumeIntegral<std::int64_t>())); break;
    case 1: items.push_back(recio::OutItem::of_logical(fdp.ConsumeBool())); break;
    case 2:
      texts.push_back(fdp.ConsumeRandomLengthString(20));
      items.push_back(recio::OutItem::of_text(texts.back()));
      break;
    case 3: items.push_back(recio::OutItem::of_real4(fdp.ConsumeFloatingPoint<float>())); break;
    default: items.push_back(recio::OutItem::of_real8(fdp.ConsumeFloatingPoint<double>())); break;
    }
  }
  recio::RecordLayout layout(
      f, items, fdp.ConsumeBool() ? recio::TieRule::to_even : recio::TieRule::away_from_zero);
  // Each pass over the format takes an item or ends the statement.
  const std::uint64_t limit = (pass + 1) * (items.size() + 1) + 1;
  for (std::uint64_t records = 0;; ++records) {
    if (records > limit) fail(text, "more records than the walk can make");
    std::string_view record;
    const recio::LayoutStep step = layout.next(record);
    if (step == recio::LayoutStep::item_error) {
      if (layout.error().fault == recio::ItemFault::none || layout.error().item < 1 ||
          layout.error().item > items.size())
        fail(text, "an item error without its reason or item");
      break;
    }
    if (step == recio::LayoutStep::last_record) break;
  }
  return 0;
}
