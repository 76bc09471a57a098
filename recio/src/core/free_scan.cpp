// Free-format scanning: separators, null values, slash, repeat counts, text and numbers.
#include "core/free_scan.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <type_traits>

namespace recio {
namespace {

constexpr std::size_t text_value_limit = 2049;
// Characters of a refused value kept for its message: one more than it shows.
constexpr std::size_t shown_value_length = 61;

// The characters that end a number token, one set for each combination of the rules
// that decide it (CR and LF as blanks, ")" as an end), so that cutting a token costs
// one look-up per character.
using CharSet = std::array<bool, 256>;

const CharSet& number_stops(const FreeRules& rules) {
  static const std::array<CharSet, 8> sets = [] {
    std::array<CharSet, 8> all{};
    for (std::size_t k = 0; k < all.size(); ++k) {
      CharSet& set = all[k];
      set[' '] = set['\t'] = set[','] = set['/'] = true;
      set['\r'] = (k & 1) != 0;
      set['\n'] = (k & 2) != 0;
      set[')'] = (k & 4) != 0;
    }
    return all;
  }();
  return sets[(rules.cr_is_blank ? 1u : 0u) | (rules.lf_is_blank ? 2u : 0u) |
              (rules.paren_ends_token ? 4u : 0u)];
}

// The blanks of each combination of the rules that decide them (CR, LF).
const CharSet& blanks(const FreeRules& rules) {
  static const std::array<CharSet, 4> sets = [] {
    std::array<CharSet, 4> all{};
    for (std::size_t k = 0; k < all.size(); ++k) {
      CharSet& set = all[k];
      set[' '] = set['\t'] = true;
      set['\r'] = (k & 1) != 0;
      set['\n'] = (k & 2) != 0;
    }
    return all;
  }();
  return sets[(rules.cr_is_blank ? 1u : 0u) | (rules.lf_is_blank ? 2u : 0u)];
}

// An array section as a list of 4-byte real items.
struct RealRun {
  std::span<float> reals;
  std::size_t size() const noexcept { return reals.size(); }
  FreeItem operator[](std::size_t k) const noexcept { return FreeItem::real4(reals[k]); }
};

class Scanner {
public:
  Scanner(RecordSource& source, std::string_view first, const FreeRules& rules)
      : source_(source),
        rec_(first),
        rules_(rules),
        slack_(source.slack()),
        number_stops_(number_stops(rules)),
        blanks_(blanks(rules)) {}

  // `Items` is a list of FreeItems or a run of reals that hands out one item each.
  template <typename Items> FreeResult run(const Items& items) {
    return run<Items, false>(items, nullptr);
  }
  // The same, setting the flag of each item that receives a value when `flagged` (the
  // caller clears them all first); the statements that do not ask pay nothing for it.
  template <typename Items, bool flagged> FreeResult run(const Items& items, bool* assigned) {
    for (std::size_t k = 0; k < items.size(); ++k) {
      const FreeItem item = items[k];
      if (slash_) continue;
      if (repeat_left_ > 0) {
        --repeat_left_;
        if (!repeat_null_) {
          // Each repetition reads the kept value anew, from the plain reader on: it is the
          // value after the count, which no stage saw as a value of its own.
          if (FreeResult m = assign(item, repeat_value_, repeat_quoted_, ScanStage::plain); !m.ok())
            return m;
          if constexpr (flagged) assigned[k] = true;
        }
        continue;
      }
      if (FreeResult found = find_value(); !found.ok()) return found;
      if (null_) continue;
      if (slash_) continue;
      StageRead<float> so_far; // what the stages have made of this value
      if constexpr (std::is_same_v<Items, RealRun>) {
        // The values of an array row mostly come as a run of plain numbers: the run is
        // read at once, up to the first value that needs more than that, which goes on
        // from where the run left it.
        const char* p = rec_.data() + pos_;
        if (p != run_left_.at) {
          const std::size_t taken =
              scan_real4_run(p, rec_.data() + rec_.size(), slack_, items.reals.data() + k,
                             items.size() - k, run_left_);
          if (taken != 0) {
            pos_ = static_cast<std::size_t>(p - rec_.data());
            k += taken - 1;
            continue;
          }
        }
        if (p == run_left_.at) so_far = run_left_.read;
        run_left_.at = nullptr;
      }
      if (take_plain_number(item, so_far)) {
        if constexpr (flagged) assigned[k] = true;
        continue;
      }
      // A repeat form of null values assigns nothing; no repetition is owed here, so the
      // flag of the last one is free to tell.
      if constexpr (flagged) repeat_null_ = false;
      if (FreeResult m = take_value(item); !m.ok()) return m;
      if constexpr (flagged) assigned[k] = !repeat_null_;
    }
    return {};
  }

private:
  bool is_blank(char c) const { return blanks_[static_cast<unsigned char>(c)]; }
  bool ends_text(char c) const { return is_blank(c) || c == ',' || c == '/'; }
  bool ends_number(char c) const { return number_stops_[static_cast<unsigned char>(c)]; }

  static FreeResult stop(FreeStop why) noexcept { return {why, ScanError::none, {}, 0}; }
  // A stop at a value, which keeps the start of its text for the message.
  FreeResult stop_at(FreeStop why, std::string_view text, ScanError scan = ScanError::none) const {
    return {why, scan, std::string(text.substr(0, shown_value_length)),
            records_taken_ - value_record_};
  }
  // The text from pos_ up to the next separator of text values, for a value refused
  // before it was cut.
  std::string_view text_at_pos() const {
    std::size_t end = pos_;
    while (end < rec_.size() && !ends_text(rec_[end])) ++end;
    return rec_.substr(pos_, end - pos_);
  }

  bool next_record() {
    std::string_view rec;
    last_source_ = source_.next(rec);
    if (last_source_ != SourceResult::record) return false;
    ++records_taken_;
    rec_ = rec;
    pos_ = 0;
    run_left_.at = nullptr; // the run's report is of the record before
    return true;
  }

  // End of file or a refused read while a value is needed.
  FreeResult lost_record() const {
    return stop(last_source_ == SourceResult::refused ? FreeStop::read_refused
                                                      : FreeStop::end_of_file);
  }

  // Moves to the start of the next value. Sets null_ for a null value, slash_ for a
  // slash; stops at end of file or a refused record.
  FreeResult find_value() {
    null_ = false;
    for (;;) {
      // Through locals: a character of the record may, as far as the compiler can
      // tell, be part of this scanner, which would make it reload the members at
      // every character.
      const char* const data = rec_.data();
      const std::size_t size = rec_.size();
      std::size_t pos = pos_;
      while (pos < size && is_blank(data[pos])) ++pos;
      pos_ = pos;
      if (pos_ == size) {
        if (!next_record()) return lost_record();
        continue;
      }
      char c = rec_[pos_];
      if (c == ',') {
        ++pos_;
        if (after_comma_) {
          null_ = true;
          return {};
        }
        after_comma_ = true;
        continue;
      }
      if (c == '/') {
        slash_ = true;
        return {};
      }
      after_comma_ = false;
      return {};
    }
  }

  // Reads the value at pos_ (repeat form included) into `item`; the fast stages have
  // declined it already (take_plain_number).
  FreeResult take_value(const FreeItem& item) {
    value_record_ = records_taken_;
    std::size_t j = pos_;
    while (j < rec_.size() && rec_[j] >= '0' && rec_[j] <= '9') ++j;
    // Only digits followed directly by "*" make a repeat form; a value that begins with
    // "*" is an ordinary value, unless the rules make it a repeat without its count.
    if (j > pos_ && j < rec_.size() && rec_[j] == '*') {
      std::uint64_t r = 0;
      for (std::size_t k = pos_; k < j; ++k) {
        r = r * 10 + static_cast<std::uint64_t>(rec_[k] - '0');
        if (r > 0xFFFFFFFFu) r = 0xFFFFFFFFu;
      }
      if (r == 0) return stop_at(FreeStop::bad_repeat, text_at_pos());
      pos_ = j + 1;
      repeat_left_ = r - 1;
      if (pos_ == rec_.size() || is_blank(rec_[pos_]) || rec_[pos_] == ',') {
        repeat_null_ = true;
        return {};
      }
      repeat_null_ = false;
      std::string_view value;
      if (FreeResult m = cut_value(item, repeat_value_, value, repeat_quoted_); !m.ok()) {
        repeat_left_ = 0;
        return m;
      }
      // The value is kept for the repetitions, which may come after its record has gone.
      if (!repeat_quoted_) repeat_value_.assign(value);
      return assign(item, repeat_value_, repeat_quoted_, ScanStage::plain);
    }
    if (rules_.star_value_is_repeat && rec_[pos_] == '*')
      return stop_at(FreeStop::bad_repeat, text_at_pos());
    bool quoted = false;
    std::string_view value;
    if (FreeResult m = cut_value(item, value_, value, quoted); !m.ok()) return m;
    return assign(item, value, quoted, ScanStage::grammar);
  }

  // Most values of a number item are plain numbers ending at a separator: the number
  // reader's fast stages read them straight from the record, with no separate pass to
  // look for a repeat count or to cut the token, from where `so_far` leaves the value.
  // Anything else (a repeat form, a quote, a fault, a number they decline) is left for
  // the full path.
  bool take_plain_number(const FreeItem& item, StageRead<float> so_far) {
    const char* const first = rec_.data() + pos_;
    const char* const last = rec_.data() + rec_.size();
    const char* stop = nullptr;
    if (item.kind == FreeItem::Kind::real4) {
      const StageRead<float> r = read_real4(first, last, slack_, number_stops_, so_far);
      if (r.stop == nullptr) return false;
      *static_cast<float*>(item.dest) = r.value;
      stop = r.stop;
    } else if (item.kind == FreeItem::Kind::real8) {
      stop = read_real8(first, last, number_stops_, *static_cast<double*>(item.dest));
      if (stop == nullptr) return false;
    } else {
      return false;
    }
    pos_ = static_cast<std::size_t>(stop - rec_.data());
    return true;
  }

  // Cuts the value at pos_ for `item` into `value`. An unquoted value is a view of the
  // current record; a quoted one is built in `buffer` with its delimiters removed and
  // doubled delimiters undone, and may run over record ends.
  FreeResult cut_value(const FreeItem& item, std::string& buffer, std::string_view& value,
                       bool& quoted) {
    char c = rec_[pos_];
    bool text = item.kind == FreeItem::Kind::text;
    if (c == '\'' || c == '"') {
      if (!text) return stop_at(FreeStop::quoted_number, text_at_pos());
      quoted = true;
      buffer.clear();
      FreeResult m = cut_quoted(c, buffer);
      value = buffer;
      return m;
    }
    quoted = false;
    std::size_t start = pos_;
    if (text) {
      while (pos_ < rec_.size() && !ends_text(rec_[pos_])) ++pos_;
      if (pos_ - start > text_value_limit)
        return stop_at(FreeStop::value_too_long, rec_.substr(start));
    } else {
      while (pos_ < rec_.size() && !ends_number(rec_[pos_])) ++pos_;
    }
    value = rec_.substr(start, pos_ - start);
    return {};
  }

  FreeResult cut_quoted(char delim, std::string& out) {
    ++pos_;
    for (;;) {
      if (pos_ == rec_.size()) {
        // The value goes on in the next record; nothing stands for the record end.
        if (!next_record())
          return last_source_ == SourceResult::refused
                     ? stop(FreeStop::read_refused)
                     : stop_at(FreeStop::unclosed_quote, std::string(1, delim) + out);
        continue;
      }
      const char* start = rec_.data() + pos_;
      const void* hit = std::memchr(start, delim, rec_.size() - pos_);
      std::size_t run = hit ? static_cast<std::size_t>(static_cast<const char*>(hit) - start)
                            : rec_.size() - pos_;
      out.append(start, run);
      pos_ += run;
      if (out.size() > text_value_limit) return stop_at(FreeStop::value_too_long, out);
      if (hit == nullptr) continue;
      // A doubled delimiter stands for one delimiter character.
      if (pos_ + 1 < rec_.size() && rec_[pos_ + 1] == delim) {
        out += delim;
        pos_ += 2;
        if (out.size() > text_value_limit) return stop_at(FreeStop::value_too_long, out);
        continue;
      }
      ++pos_;
      return {};
    }
  }

  // Stores `value` in `item`; a number is read by its stages from `from` on.
  FreeResult assign(const FreeItem& item, std::string_view value, bool quoted, ScanStage from) {
    switch (item.kind) {
    case FreeItem::Kind::text: {
      char* dest = static_cast<char*>(item.dest);
      std::size_t n = value.size() < item.length ? value.size() : item.length;
      std::memcpy(dest, value.data(), n);
      std::memset(dest + n, ' ', item.length - n);
      return {};
    }
    case FreeItem::Kind::real8: {
      if (quoted) return stop_at(FreeStop::quoted_number, value);
      Real8Scan s = scan_real8(value, from);
      if (s.error != ScanError::none) return stop_at(FreeStop::bad_value, value, s.error);
      *static_cast<double*>(item.dest) = s.value;
      return {};
    }
    case FreeItem::Kind::int32: {
      if (quoted) return stop_at(FreeStop::quoted_number, value);
      Int32Scan s = scan_int32(value);
      if (s.error != ScanError::none) return stop_at(FreeStop::bad_value, value, s.error);
      *static_cast<std::int32_t*>(item.dest) = s.value;
      return {};
    }
    case FreeItem::Kind::real4: {
      if (quoted) return stop_at(FreeStop::quoted_number, value);
      Real4Scan s = scan_real4(value, from);
      if (s.error != ScanError::none) return stop_at(FreeStop::bad_value, value, s.error);
      *static_cast<float*>(item.dest) = s.value;
      return {};
    }
    }
    return stop_at(FreeStop::bad_value, value, ScanError::invalid_character);
  }

  RecordSource& source_;
  std::string_view rec_;
  std::size_t pos_ = 0;
  const FreeRules& rules_;
  const std::size_t slack_;
  const CharSet& number_stops_;
  const CharSet& blanks_;
  SourceResult last_source_ = SourceResult::record;
  std::uint64_t records_taken_ = 0; // records taken after the statement's first
  std::uint64_t value_record_ = 0;  // records_taken_ when the current value began
  bool after_comma_ = true;         // a comma before any value is a null value
  bool null_ = false;
  bool slash_ = false;
  std::uint64_t repeat_left_ = 0;
  bool repeat_null_ = false;
  bool repeat_quoted_ = false;
  std::string repeat_value_;
  std::string value_;
  RunStop run_left_; // where the last run of reals stopped, and what it made of the value there
};

} // namespace

namespace {

// The first character at or after p that is not a blank of `blank`; runs of eight
// spaces at a time.
const char* skip_blanks(const char* p, const char* const last, const CharSet& blank) {
  constexpr std::uint64_t spaces = 0x2020202020202020ULL;
  while (last - p >= 8) {
    std::uint64_t chunk = 0;
    std::memcpy(&chunk, p, 8);
    if (chunk != spaces) break;
    p += 8;
  }
  while (p != last && blank[static_cast<unsigned char>(*p)]) ++p;
  return p;
}

} // namespace

bool scan_free_plain_text(std::string_view rec, const FreeRules& rules, std::span<char> dest) {
  // As the statement goes: the blanks before the value, then a null value (comma), a
  // slash, a quoted value, a repeat form or a plain value; only the last is taken here,
  // when it cannot be a repeat form.
  const CharSet& blank = blanks(rules);
  const char* const last = rec.data() + rec.size();
  const char* const first = skip_blanks(rec.data(), last, blank);
  if (first == last) return false;
  const char c = *first;
  if (c == ',' || c == '/' || c == '\'' || c == '"' || (c >= '0' && c <= '9') ||
      (c == '*' && rules.star_value_is_repeat))
    return false;
  const char* p = first;
  while (p != last && !blank[static_cast<unsigned char>(*p)] && *p != ',' && *p != '/') ++p;
  const std::size_t length = static_cast<std::size_t>(p - first);
  if (length > text_value_limit) return false;
  const std::size_t n = length < dest.size() ? length : dest.size();
  std::memcpy(dest.data(), first, n);
  std::memset(dest.data() + n, ' ', dest.size() - n);
  return true;
}

bool scan_free_plain_real8(std::string_view rec, const FreeRules& rules, double& value) {
  // As the statement goes: the blanks before the value, then a null value (comma), a
  // slash or the value itself; only a plain number is taken here.
  const char* const last = rec.data() + rec.size();
  const char* const p = skip_blanks(rec.data(), last, blanks(rules));
  if (p == last || *p == ',' || *p == '/') return false;
  return read_real8(p, last, number_stops(rules), value) != nullptr;
}

namespace {

// The statement's first record, or why there is none.
bool first_record(RecordSource& source, std::string_view& rec, FreeResult& stopped) {
  switch (source.next(rec)) {
  case SourceResult::record: return true;
  case SourceResult::end: stopped.stop = FreeStop::end_of_file; return false;
  case SourceResult::refused: stopped.stop = FreeStop::read_refused; return false;
  }
  return false;
}

} // namespace

FreeResult detail::no_first_record(SourceResult why) noexcept {
  FreeResult stopped;
  stopped.stop = why == SourceResult::refused ? FreeStop::read_refused : FreeStop::end_of_file;
  return stopped;
}

bool detail::plain_statement(std::string_view first, const FreeRules& rules, const FreeItem& item) {
  if (item.kind == FreeItem::Kind::text)
    return scan_free_plain_text(first, rules,
                                std::span<char>(static_cast<char*>(item.dest), item.length));
  if (item.kind == FreeItem::Kind::real8)
    return scan_free_plain_real8(first, rules, *static_cast<double*>(item.dest));
  return false;
}

FreeResult detail::scan_from(RecordSource& source, std::string_view first, const FreeRules& rules,
                             std::span<const FreeItem> items) {
  Scanner s(source, first, rules);
  return s.run(items);
}

FreeResult scan_free(RecordSource& source, const FreeRules& rules, std::span<const FreeItem> items,
                     std::span<bool> assigned) {
  std::fill(assigned.begin(), assigned.end(), false);
  FreeResult stopped;
  std::string_view first;
  if (!first_record(source, first, stopped)) return stopped;
  Scanner s(source, first, rules);
  return s.run<std::span<const FreeItem>, true>(items, assigned.data());
}

FreeResult scan_free_general(RecordSource& source, const FreeRules& rules,
                             std::span<const FreeItem> items) {
  FreeResult stopped;
  std::string_view first;
  if (!first_record(source, first, stopped)) return stopped;
  Scanner s(source, first, rules);
  return s.run(items);
}

FreeResult scan_free(RecordSource& source, const FreeRules& rules, std::span<float> reals) {
  FreeResult stopped;
  std::string_view first;
  if (!first_record(source, first, stopped)) return stopped;
  Scanner s(source, first, rules);
  return s.run(RealRun{reals});
}

} // namespace recio
