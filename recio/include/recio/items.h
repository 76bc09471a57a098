// The vocabulary both convention sets share: open choices, statuses, the items of read and
// write statements, parsed formats. Types only; the statements are declared by recio.h and
// console.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace recio {

/// What an open demands of the file's existence.
enum class OpenStatus : std::uint8_t {
  old,    ///< the file must exist
  unknown ///< an existing file is kept as it is; a missing one is created empty
};

/// How a unit's bytes are organised.
enum class FileForm : std::uint8_t {
  formatted, ///< text records: read up to LF, written with CR LF
  binary     ///< a plain byte stream without records
};

/// 0 when a statement completed, -1 at end of file, otherwise a message number.
using IoStatus = std::int32_t;
/// Where a statement stores its IoStatus. A null target means none was asked for:
/// any condition other than success then takes the failure path.
using StatusTarget = IoStatus*;

/// What a program says about itself on its command line. The programs of the kit give
/// their name and help only; a program of its own gives its version, copyright and
/// licence, which --version then shows in place of the kit's.
struct ToolInfo {
  std::string_view name;           ///< program name, e.g. "ombrel"
  std::string_view help;           ///< the --help text: files read and written, exit statuses
  std::string_view version = {};   ///< the program's version; empty: the kit's
  std::string_view copyright = {}; ///< its copyright line or lines
  std::string_view licence = {};   ///< its licence line or lines
  /// Whether the program takes operands: they are handed back in order. A program that
  /// takes none refuses every operand as a usage error.
  bool takes_operands = false;
};

/// One item of a free-format read, receiving a value in statement order.
struct FreeItem {
  enum class Kind : std::uint8_t { text, real8, int32, real4 };
  Kind kind;
  void* dest;
  std::size_t length; ///< declared length of a text item

  static FreeItem text(std::span<char> s) noexcept { return {Kind::text, s.data(), s.size()}; }
  static FreeItem real8(double& d) noexcept { return {Kind::real8, &d, 8}; }
  static FreeItem int32(std::int32_t& i) noexcept { return {Kind::int32, &i, 4}; }
  static FreeItem real4(float& f) noexcept { return {Kind::real4, &f, 4}; }
};

/// Why a format text is not a format: the first fault met reading it from the left.
enum class FormatFault : std::uint8_t {
  none,
  missing_open_paren,      ///< the first character that is not a blank is not "("
  missing_close_paren,     ///< the text ends before the format's parentheses are closed
  text_after_format,       ///< a character other than a blank after the closing parenthesis
  empty_item,              ///< a comma after "(" or after a comma, or ")" after a comma
  empty_group,             ///< ")" directly after the "(" of a group
  missing_comma,           ///< an item that follows another without the comma it needs
  unexpected_character,    ///< a character that cannot continue an item and begins none
  unknown_descriptor,      ///< an item that begins with a character no descriptor begins with
  unsupported_descriptor,  ///< B, O, Z, EX, DT, DC, DP, RU, RD, RZ, RN, RC, RP
  missing_descriptor,      ///< a number with nothing after it that it could count
  misplaced_sign,          ///< a sign that is not the sign of the k of kP
  number_too_large,        ///< a number above 1000000
  nesting_too_deep,        ///< the "(" of a group at level 17
  literal_not_closed,      ///< a quoted literal without its closing quote, or nH short of n
  missing_width,           ///< I, F, E, ES, EN, D, G or L without its width
  zero_width,              ///< a width of 0
  missing_decimals,        ///< F, E, ES, EN, D or G without ".d", or "." with no digits
  digits_exceed_width,     ///< m, d or e larger than w
  missing_exponent_digits, ///< the E of Ee with no digits after it
  zero_exponent_digits,    ///< e = 0
  exponent_not_allowed,    ///< an Ee after Fw.d or Dw.d
  zero_repeat,             ///< a repeat count of 0
  repeat_not_allowed,      ///< a count before a literal, T, TL, TR, S, SP, SS, BN, BZ or ":"
  missing_count,           ///< X, P, H, T, TL or TR without its number
  zero_count,              ///< 0 as the n of nX, nH, Tn, TLn or TRn
};

/// A format fault and the column of the format text (from 1, blanks included) where
/// it was found; one past the end for a text that ends too soon.
struct FormatError {
  FormatFault fault = FormatFault::none;
  int column = 0;

  explicit operator bool() const noexcept { return fault != FormatFault::none; }
};

/// The name of a format fault as messages give it: "missing_close_paren".
std::string_view format_fault_name(FormatFault fault) noexcept;

/// A format compiled once: its descriptors in order, each group's extent, where the
/// format reverts, and the shapes that have a short way of their own. A text that is
/// not a format compiles to a format that holds its error and no descriptor; every
/// statement given it stops with that error.
class FixedFormat {
public:
  enum class Kind : std::uint8_t {
    integer,     ///< Iw, Iw.m
    fixed,       ///< Fw.d
    exponent,    ///< Ew.d, Ew.dEe
    scientific,  ///< ESw.d, ESw.dEe
    engineering, ///< ENw.d, ENw.dEe
    exponent_d,  ///< Dw.d
    general,     ///< Gw.d, Gw.dEe
    logical,     ///< Lw
    text,        ///< A or Aw (width 0: the item's length)
    literal,     ///< quoted or counted text written as it stands
    skip,        ///< nX, TRn: n columns to the right
    back,        ///< TLn: n columns to the left, never before column 1
    tab,         ///< Tn: to column n
    slash,       ///< r/: the record ends, r times
    colon,       ///< ":": the statement ends here when no item is left
    scale,       ///< kP
    sign,        ///< SP (plus signs) or SS and S (none)
    group_open,  ///< the "(" of a group taken `count` times
    group_close  ///< its ")"
  };
  struct Descriptor {
    Kind kind;
    int count = 1;     ///< repeat count of a data descriptor, a group or a slash
    int width = 0;     ///< w (0 for A without a width)
    int digits = -1;   ///< d, or the m of Iw.m; -1 when none
    int exponent = 0;  ///< the e of Ee; 0 when none
    int distance = 0;  ///< the n of nX, TRn, TLn; the column n of Tn
    int scale = 0;     ///< the k of kP
    bool plus = false; ///< sign: SP
    int column = 0;    ///< column of the descriptor's first letter (a group's "(")
    /// group_open: index of its group_close; group_close: index of its group_open.
    std::size_t partner = 0;
    std::string literal = {}; ///< the text of a literal, doubled quotes undone
  };
  /// Formats whose records the layer lays out in a way of their own, with the same bytes.
  enum class Shape : std::uint8_t {
    general,     ///< any other
    copy_record, ///< "(A)": one text item is the record itself
    rows         ///< "(n(1X,1PG14.7))" with n from 1 to max_row_fields: 4-byte reals in rows
  };
  static constexpr int max_row_fields = 64;

  FixedFormat() = default;

  /// Compiles a parenthesised format such as "(7G15.6)", "(7(1X,1PG14.7))" or
  /// "(' - file ',A,' read ok.')". Blanks outside literals mean nothing; descriptor
  /// letters may be in either case. A malformed text gives a format whose error() says
  /// why and where; nothing is thrown or aborted.
  static FixedFormat parse(std::string_view text);

  /// The fault of a text that is not a format; none for a format.
  const FormatError& error() const noexcept { return error_; }
  bool ok() const noexcept { return !error_; }
  /// The format text as given, for messages.
  const std::string& text() const noexcept { return text_; }

  const std::vector<Descriptor>& descriptors() const noexcept { return list_; }
  /// Index of the descriptor where the format goes on when items remain at its closing
  /// parenthesis: the start of its last outermost group, or 0.
  std::size_t reversion_point() const noexcept { return reversion_; }
  /// Whether the part the format reverts to holds a data descriptor.
  bool reverts_to_data() const noexcept { return reverts_to_data_; }
  /// Column of the format's closing parenthesis.
  int close_column() const noexcept { return close_column_; }
  Shape shape() const noexcept { return shape_; }
  /// The fields of a record of the `rows` shape.
  int row_fields() const noexcept { return row_fields_; }

private:
  friend class FormatCompiler;

  std::string text_;
  FormatError error_;
  std::vector<Descriptor> list_;
  std::size_t reversion_ = 0;
  bool reverts_to_data_ = false;
  int close_column_ = 0;
  Shape shape_ = Shape::general;
  int row_fields_ = 0;
};

/// One item of a write statement.
struct OutItem {
  enum class Kind : std::uint8_t { text, real8, real4, integer, logical };
  Kind kind;
  std::string_view text;
  double value;             ///< a real, a 4-byte real widened exactly
  std::int64_t integer = 0; ///< an integer of up to 8 bytes; a logical's 1 or 0

  static OutItem of_text(std::string_view t) noexcept { return {Kind::text, t, 0.0, 0}; }
  static OutItem of_real8(double d) noexcept { return {Kind::real8, {}, d, 0}; }
  static OutItem of_real4(float f) noexcept { return {Kind::real4, {}, static_cast<double>(f), 0}; }
  static OutItem of_int32(std::int32_t i) noexcept { return {Kind::integer, {}, 0.0, i}; }
  static OutItem of_int64(std::int64_t i) noexcept { return {Kind::integer, {}, 0.0, i}; }
  static OutItem of_logical(bool b) noexcept { return {Kind::logical, {}, 0.0, b ? 1 : 0}; }
};

/// One item of a binary stream read. `real32s` stands for `count` consecutive real32
/// items whose destinations are `dest`, `dest + stride`, ... in list order; `real64s`
/// the same for real64 items.
struct StreamItem {
  enum class Kind : std::uint8_t { int32, real32, text, real32s, real64, real64s };
  Kind kind;
  void* dest;
  std::size_t length;    ///< bytes of a text item; count of a real32s or real64s item
  std::ptrdiff_t stride; ///< element stride of a real32s or real64s item
  /// Bytes of the caller's storage right after the last value of a real32s or real64s
  /// item of stride 1 that belong to no item: the read may bring the bytes after the item
  /// into them on their way to the unit's buffer, and leaves them with no particular
  /// content.
  std::size_t room = 0;

  static StreamItem int32(std::int32_t& i) noexcept { return {Kind::int32, &i, 4, 1}; }
  static StreamItem real32(float& f) noexcept { return {Kind::real32, &f, 4, 1}; }
  /// An 8-byte real: IEEE 754 binary64, least significant byte first, bits unchanged.
  static StreamItem real64(double& d) noexcept { return {Kind::real64, &d, 8, 1}; }
  static StreamItem text(std::span<char> s) noexcept { return {Kind::text, s.data(), s.size(), 1}; }
  static StreamItem real32s(float* first, std::size_t count, std::ptrdiff_t stride = 1) noexcept {
    return {Kind::real32s, first, count, stride};
  }
  /// `count` consecutive real32 items at `first`, with `room` bytes of scratch after them.
  static StreamItem real32s_with_room(float* first, std::size_t count, std::size_t room) noexcept {
    return {Kind::real32s, first, count, 1, room};
  }
  static StreamItem real64s(double* first, std::size_t count, std::ptrdiff_t stride = 1) noexcept {
    return {Kind::real64s, first, count, stride};
  }
  /// `count` consecutive real64 items at `first`, with `room` bytes of scratch after them.
  static StreamItem real64s_with_room(double* first, std::size_t count, std::size_t room) noexcept {
    return {Kind::real64s, first, count, 1, room};
  }
};

} // namespace recio
