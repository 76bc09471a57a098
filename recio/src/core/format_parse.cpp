// Format text to a compiled format: the notation's grammar, its faults with their columns.
#include "recio/items.h"

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace recio {
namespace {

using Kind = FixedFormat::Kind;
using Descriptor = FixedFormat::Descriptor;

constexpr int largest_number = 1000000;
constexpr int deepest_group = 16;

constexpr bool is_digit(char c) noexcept { return c >= '0' && c <= '9'; }
constexpr bool is_letter(char c) noexcept {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
constexpr char upper(char c) noexcept {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - ('a' - 'A')) : c;
}
constexpr bool is_data(Kind k) noexcept { return k <= Kind::text; }

// The names of the notation's items, as read after any count. Blanks mean nothing in
// a format, inside names too: "E S12.4" is ES12.4.
enum class Name : std::uint8_t {
  i,
  f,
  e,
  es,
  en,
  d,
  g,
  l,
  a, // data descriptors
  p,
  x,
  h,
  t,
  tl,
  tr,
  s,
  sp,
  ss,
  bn,
  bz,
  unsupported, // a descriptor of the notation this writer does not write
  unknown      // a letter that begins no descriptor
};

// Reads a format text and builds its descriptors; the first fault stops it.
class Parser {
public:
  explicit Parser(std::string_view text) : text_(text) {}

  // The whole text: blanks, "(", the list, ")", blanks.
  bool format(std::vector<Descriptor>& out, int& close_column) {
    out_ = &out;
    if (at_end()) return fail(FormatFault::missing_open_paren, column());
    if (peek() != '(') return fail(FormatFault::missing_open_paren, column());
    ++pos_;
    if (!list()) return false;
    close_column = column();
    ++pos_;
    if (!at_end()) return fail(FormatFault::text_after_format, column());
    return true;
  }

  const FormatError& error() const noexcept { return error_; }

private:
  // The position moves past blanks before every look at the text, except inside
  // literals, which read the text as it stands.
  void skip_blanks() noexcept {
    while (pos_ < text_.size() && text_[pos_] == ' ') ++pos_;
  }
  bool at_end() noexcept {
    skip_blanks();
    return pos_ >= text_.size();
  }
  char peek() noexcept {
    skip_blanks();
    return pos_ < text_.size() ? text_[pos_] : '\0';
  }
  int column() const noexcept { return static_cast<int>(pos_) + 1; }
  bool fail(FormatFault fault, int at) noexcept {
    error_ = {fault, at};
    return false;
  }

  // A run of digits (blanks between them mean nothing); at most largest_number.
  bool number(int& value, int& at) {
    at = column();
    long long v = 0;
    while (is_digit(peek())) {
      v = v * 10 + (text_[pos_] - '0');
      if (v > largest_number) return fail(FormatFault::number_too_large, at);
      ++pos_;
    }
    value = static_cast<int>(v);
    return true;
  }

  // The name at the position, its letters consumed.
  Name name() noexcept {
    const char c = upper(peek());
    ++pos_;
    // The second letter of a two-letter name; never looked for after H, whose
    // characters follow it as they stand.
    const auto next = [this] { return upper(peek()); };
    auto two = [&](Name n) {
      ++pos_;
      return n;
    };
    switch (c) {
    case 'I': return Name::i;
    case 'F': return Name::f;
    case 'E':
      if (next() == 'S') return two(Name::es);
      if (next() == 'N') return two(Name::en);
      if (next() == 'X') return two(Name::unsupported);
      return Name::e;
    case 'D':
      if (next() == 'T' || next() == 'C' || next() == 'P') return two(Name::unsupported);
      return Name::d;
    case 'G': return Name::g;
    case 'L': return Name::l;
    case 'A': return Name::a;
    case 'P': return Name::p;
    case 'X': return Name::x;
    case 'H': return Name::h;
    case 'T':
      if (next() == 'L') return two(Name::tl);
      if (next() == 'R') return two(Name::tr);
      return Name::t;
    case 'S':
      if (next() == 'P') return two(Name::sp);
      if (next() == 'S') return two(Name::ss);
      return Name::s;
    case 'B':
      if (next() == 'N') return two(Name::bn);
      if (next() == 'Z') return two(Name::bz);
      return Name::unsupported;
    case 'O':
    case 'Z': return Name::unsupported;
    case 'R':
      if (const char n = next();
          n == 'U' || n == 'D' || n == 'Z' || n == 'N' || n == 'C' || n == 'P')
        return two(Name::unsupported);
      return Name::unknown;
    default: return Name::unknown;
    }
  }

  // The items of a list up to its ")" (not consumed), after its "(", at level_ (0 for
  // the format's own parentheses).
  bool list() {
    bool first = true;
    bool after_comma = false;
    // The item before may be followed by the next without a comma: a slash, a colon,
    // or a scale factor before a real descriptor.
    bool free_after = false;
    bool after_scale = false;
    for (;;) {
      if (at_end()) return fail(FormatFault::missing_close_paren, column());
      const char c = peek();
      const int at = column();
      if (c == ')') {
        if (after_comma) return fail(FormatFault::empty_item, at);
        if (first && level_ > 0) return fail(FormatFault::empty_group, at);
        return true;
      }
      if (c == ',') {
        if (first || after_comma) return fail(FormatFault::empty_item, at);
        ++pos_;
        after_comma = true;
        continue;
      }
      const bool slash_or_colon = c == '/' || c == ':';
      if (!first && !after_comma && !free_after && !slash_or_colon &&
          !(after_scale && real_descriptor_follows())) {
        if (begins_item(c)) return fail(FormatFault::missing_comma, at);
        return fail(FormatFault::unexpected_character, at);
      }
      const std::size_t before = out_->size();
      if (!item()) return false;
      // BN and BZ leave no descriptor behind.
      const bool added = out_->size() > before;
      const Kind last = added ? out_->back().kind : Kind::sign;
      free_after = added && (last == Kind::slash || last == Kind::colon);
      after_scale = added && last == Kind::scale;
      first = false;
      after_comma = false;
    }
  }

  static bool begins_item(char c) noexcept {
    return is_letter(c) || is_digit(c) || c == '(' || c == '\'' || c == '"' || c == '+' || c == '-';
  }

  // Whether the text at the position is an F, E, ES, EN, D or G descriptor, with or
  // without a repeat count: what may follow a scale factor without a comma.
  bool real_descriptor_follows() noexcept {
    const std::size_t keep = pos_;
    while (is_digit(peek())) ++pos_;
    const char c = upper(peek());
    pos_ = keep;
    return c == 'F' || c == 'E' || c == 'D' || c == 'G';
  }

  void add(Descriptor d) { out_->push_back(std::move(d)); }

  // One item at the position.
  bool item() {
    const char c = peek();
    const int at = column();
    if (c == '(') return group(1, at);
    if (c == '\'' || c == '"') return quoted(c, at);
    if (c == '/') {
      ++pos_;
      add({.kind = Kind::slash, .count = 1, .column = at});
      return true;
    }
    if (c == ':') {
      ++pos_;
      add({.kind = Kind::colon, .column = at});
      return true;
    }
    if (c == '+' || c == '-') return signed_scale(at);
    if (is_digit(c)) return counted(at);
    if (c == '\t') return fail(FormatFault::unexpected_character, at);
    if (!is_letter(c)) return fail(FormatFault::unknown_descriptor, at);
    return named(1, false, 0, at);
  }

  // "-2P", "+1P": the only place a sign may stand.
  bool signed_scale(int sign_at) {
    const bool negative = peek() == '-';
    ++pos_;
    if (!is_digit(peek())) return fail(FormatFault::misplaced_sign, sign_at);
    int k = 0;
    int k_at = 0;
    if (!number(k, k_at)) return false;
    if (upper(peek()) != 'P') return fail(FormatFault::misplaced_sign, sign_at);
    const int letter_at = column();
    ++pos_;
    add({.kind = Kind::scale, .scale = negative ? -k : k, .column = letter_at});
    return true;
  }

  // An item that begins with a number: a repeat count, or the n of nX, nH and kP.
  bool counted(int count_at) {
    int n = 0;
    int n_at = 0;
    if (!number(n, n_at)) return false;
    const char c = peek();
    const int at = column();
    if (c == '\0' || c == ',' || c == ')') return fail(FormatFault::missing_descriptor, at);
    if (c == '(') {
      if (n == 0) return fail(FormatFault::zero_repeat, count_at);
      return group(n, at);
    }
    if (c == '/') {
      if (n == 0) return fail(FormatFault::zero_repeat, count_at);
      ++pos_;
      add({.kind = Kind::slash, .count = n, .column = at});
      return true;
    }
    if (c == '\'' || c == '"' || c == ':') return fail(FormatFault::repeat_not_allowed, count_at);
    if (c == '\t') return fail(FormatFault::unexpected_character, at);
    if (!is_letter(c)) return fail(FormatFault::unknown_descriptor, at);
    return named(n, true, count_at, at);
  }

  // A named item, after its count when `has_count`.
  bool named(int count, bool has_count, int count_at, int letter_at) {
    const Name n = name();
    switch (n) {
    case Name::unsupported: return fail(FormatFault::unsupported_descriptor, letter_at);
    case Name::unknown: return fail(FormatFault::unknown_descriptor, letter_at);
    case Name::p:
      if (!has_count) return fail(FormatFault::missing_count, letter_at);
      add({.kind = Kind::scale, .scale = count, .column = letter_at});
      return true;
    case Name::x:
      if (!has_count) return fail(FormatFault::missing_count, letter_at);
      if (count == 0) return fail(FormatFault::zero_count, count_at);
      add({.kind = Kind::skip, .distance = count, .column = letter_at});
      return true;
    case Name::h:
      if (!has_count) return fail(FormatFault::missing_count, letter_at);
      if (count == 0) return fail(FormatFault::zero_count, count_at);
      return counted_literal(count, letter_at);
    case Name::t:
    case Name::tl:
    case Name::tr:
    case Name::s:
    case Name::sp:
    case Name::ss:
    case Name::bn:
    case Name::bz:
      if (has_count) return fail(FormatFault::repeat_not_allowed, count_at);
      return unrepeated(n, letter_at);
    default: break;
    }
    if (has_count && count == 0) return fail(FormatFault::zero_repeat, count_at);
    return data(n, count, letter_at);
  }

  // T, TL, TR with their numbers; sign control; BN and BZ, which change nothing here.
  bool unrepeated(Name n, int letter_at) {
    switch (n) {
    case Name::s:
    case Name::ss: add({.kind = Kind::sign, .plus = false, .column = letter_at}); return true;
    case Name::sp: add({.kind = Kind::sign, .plus = true, .column = letter_at}); return true;
    case Name::bn:
    case Name::bz: return true;
    default: break;
    }
    if (!is_digit(peek())) return fail(FormatFault::missing_count, column());
    int d = 0;
    int d_at = 0;
    if (!number(d, d_at)) return false;
    if (d == 0) return fail(FormatFault::zero_count, d_at);
    const Kind kind = n == Name::t ? Kind::tab : n == Name::tl ? Kind::back : Kind::skip;
    add({.kind = kind, .distance = d, .column = letter_at});
    return true;
  }

  // A number that must be there: w, d, m or e.
  bool required(int& value, int& at, FormatFault missing) {
    if (!is_digit(peek())) return fail(missing, column());
    return number(value, at);
  }

  // A data descriptor after its name.
  bool data(Name n, int count, int letter_at) {
    static constexpr std::array<Kind, 9> kinds{
        Kind::integer,    Kind::fixed,   Kind::exponent, Kind::scientific, Kind::engineering,
        Kind::exponent_d, Kind::general, Kind::logical,  Kind::text};
    Descriptor d{.kind = kinds[static_cast<std::size_t>(n)], .count = count, .column = letter_at};
    int at = 0;
    if (n == Name::a) {
      if (is_digit(peek())) {
        if (!number(d.width, at)) return false;
        if (d.width == 0) return fail(FormatFault::zero_width, at);
      }
      add(std::move(d));
      return true;
    }
    if (!required(d.width, at, FormatFault::missing_width)) return false;
    if (d.width == 0) return fail(FormatFault::zero_width, at);
    if (n == Name::l) {
      add(std::move(d));
      return true;
    }
    if (n == Name::i) {
      if (peek() == '.') {
        ++pos_;
        if (!required(d.digits, at, FormatFault::missing_decimals)) return false;
        if (d.digits > d.width) return fail(FormatFault::digits_exceed_width, at);
      }
      add(std::move(d));
      return true;
    }
    if (peek() != '.') return fail(FormatFault::missing_decimals, column());
    ++pos_;
    if (!required(d.digits, at, FormatFault::missing_decimals)) return false;
    if (d.digits > d.width) return fail(FormatFault::digits_exceed_width, at);
    if (upper(peek()) == 'E') {
      if (n == Name::f || n == Name::d) return fail(FormatFault::exponent_not_allowed, column());
      ++pos_;
      if (!required(d.exponent, at, FormatFault::missing_exponent_digits)) return false;
      if (d.exponent == 0) return fail(FormatFault::zero_exponent_digits, at);
      if (d.exponent > d.width) return fail(FormatFault::digits_exceed_width, at);
    }
    add(std::move(d));
    return true;
  }

  // A group taken `count` times; `at` is its "(".
  bool group(int count, int at) {
    if (level_ + 1 > deepest_group) return fail(FormatFault::nesting_too_deep, at);
    ++pos_;
    const std::size_t open = out_->size();
    add({.kind = Kind::group_open, .count = count, .column = at});
    ++level_;
    if (!list()) return false;
    --level_;
    const int close_at = column();
    ++pos_;
    (*out_)[open].partner = out_->size();
    add({.kind = Kind::group_close, .column = close_at, .partner = open});
    return true;
  }

  // 'text' or "text": a doubled quote stands for one.
  bool quoted(char quote, int at) {
    ++pos_;
    std::string s;
    for (;;) {
      if (pos_ >= text_.size()) return fail(FormatFault::literal_not_closed, at);
      const char c = text_[pos_++];
      if (c == quote) {
        if (pos_ < text_.size() && text_[pos_] == quote) {
          s += quote;
          ++pos_;
          continue;
        }
        break;
      }
      s += c;
    }
    add({.kind = Kind::literal, .column = at, .literal = std::move(s)});
    return true;
  }

  // nH: the next n characters of the text, whatever they are.
  bool counted_literal(int n, int letter_at) {
    const auto length = static_cast<std::size_t>(n);
    if (text_.size() - pos_ < length) return fail(FormatFault::literal_not_closed, letter_at);
    add({.kind = Kind::literal,
         .column = letter_at,
         .literal = std::string(text_.substr(pos_, length))});
    pos_ += length;
    return true;
  }

  std::string_view text_;
  std::size_t pos_ = 0;
  int level_ = 0; // the level of the list being read
  FormatError error_;
  std::vector<Descriptor>* out_ = nullptr;
};

} // namespace

// Compiles a parsed descriptor list: where the format reverts, and its shape.
class FormatCompiler {
public:
  static FixedFormat compile(std::string_view text) {
    FixedFormat f;
    f.text_.assign(text);
    Parser parser(text);
    if (!parser.format(f.list_, f.close_column_)) {
      f.error_ = parser.error();
      f.list_.clear();
      return f;
    }
    reversion(f);
    shape(f);
    return f;
  }

private:
  // The reverting part begins at the last group that stands directly in the format's
  // own parentheses, or at the format's start when it has none.
  static void reversion(FixedFormat& f) {
    const std::vector<FixedFormat::Descriptor>& list = f.list_;
    std::size_t i = 0;
    f.reversion_ = 0;
    while (i < list.size()) {
      if (list[i].kind == Kind::group_open) {
        f.reversion_ = i;
        i = list[i].partner + 1;
      } else {
        ++i;
      }
    }
    f.reverts_to_data_ = false;
    for (std::size_t j = f.reversion_; j < list.size(); ++j)
      if (is_data(list[j].kind)) f.reverts_to_data_ = true;
  }

  static void shape(FixedFormat& f) {
    const std::vector<FixedFormat::Descriptor>& d = f.list_;
    if (d.size() == 1 && d[0].kind == Kind::text && d[0].width == 0 && d[0].count == 1) {
      f.shape_ = FixedFormat::Shape::copy_record;
      return;
    }
    // "(n(1X,1PG14.7))", the scale factor written apart or not.
    const bool rows = d.size() == 5 && d[0].kind == Kind::group_open && d[0].count >= 1 &&
                      d[0].count <= FixedFormat::max_row_fields && d[1].kind == Kind::skip &&
                      d[1].distance == 1 && d[2].kind == Kind::scale && d[2].scale == 1 &&
                      d[3].kind == Kind::general && d[3].count == 1 && d[3].width == 14 &&
                      d[3].digits == 7 && d[3].exponent == 0 && d[4].kind == Kind::group_close;
    if (rows) {
      f.shape_ = FixedFormat::Shape::rows;
      f.row_fields_ = d[0].count;
    }
  }
};

FixedFormat FixedFormat::parse(std::string_view text) { return FormatCompiler::compile(text); }

std::string_view format_fault_name(FormatFault fault) noexcept {
  switch (fault) {
  case FormatFault::none: return "none";
  case FormatFault::missing_open_paren: return "missing_open_paren";
  case FormatFault::missing_close_paren: return "missing_close_paren";
  case FormatFault::text_after_format: return "text_after_format";
  case FormatFault::empty_item: return "empty_item";
  case FormatFault::empty_group: return "empty_group";
  case FormatFault::missing_comma: return "missing_comma";
  case FormatFault::unexpected_character: return "unexpected_character";
  case FormatFault::unknown_descriptor: return "unknown_descriptor";
  case FormatFault::unsupported_descriptor: return "unsupported_descriptor";
  case FormatFault::missing_descriptor: return "missing_descriptor";
  case FormatFault::misplaced_sign: return "misplaced_sign";
  case FormatFault::number_too_large: return "number_too_large";
  case FormatFault::nesting_too_deep: return "nesting_too_deep";
  case FormatFault::literal_not_closed: return "literal_not_closed";
  case FormatFault::missing_width: return "missing_width";
  case FormatFault::zero_width: return "zero_width";
  case FormatFault::missing_decimals: return "missing_decimals";
  case FormatFault::digits_exceed_width: return "digits_exceed_width";
  case FormatFault::missing_exponent_digits: return "missing_exponent_digits";
  case FormatFault::zero_exponent_digits: return "zero_exponent_digits";
  case FormatFault::exponent_not_allowed: return "exponent_not_allowed";
  case FormatFault::zero_repeat: return "zero_repeat";
  case FormatFault::repeat_not_allowed: return "repeat_not_allowed";
  case FormatFault::missing_count: return "missing_count";
  case FormatFault::zero_count: return "zero_count";
  }
  return "none";
}

} // namespace recio
