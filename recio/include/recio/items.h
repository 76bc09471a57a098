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

/// What a tool says about itself on its command line.
struct ToolInfo {
  std::string_view name; ///< program name, e.g. "ombrel"
  std::string_view help; ///< the --help text: files read and written, exit statuses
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

/// A parsed format: an immutable list of edit descriptors.
class FixedFormat {
public:
  enum class Kind : std::uint8_t {
    text,       ///< A or Aw (width 0: the item's length)
    fixed,      ///< Fw.d
    general,    ///< Gw.d
    literal,    ///< quoted text written as it stands
    skip,       ///< nX
    scale,      ///< kP
    group_open, ///< r( ... the start of a repeated group
    group_close ///< )
  };
  struct Descriptor {
    Kind kind;
    int repeat; ///< repeat count (1 when none); for scale: k; for skip: n
    int width;
    int digits;
    std::string literal; ///< the text of a literal, doubled quotes undone
  };

  /// Parses a parenthesised format such as "(7G15.6)", "(7(1X,1PG14.7))" or
  /// "(' - file ',A,' read ok.')". Malformed formats are a programming error: they
  /// abort with a message naming the format.
  static FixedFormat parse(std::string_view text);

  const std::vector<Descriptor>& descriptors() const noexcept { return list_; }
  /// Index of the descriptor where the format restarts when items remain at the
  /// closing parenthesis: the start of the last outermost group, or 0.
  std::size_t reversion_point() const noexcept { return reversion_; }

private:
  std::vector<Descriptor> list_;
  std::size_t reversion_ = 0;
};

/// One item of a write statement.
struct OutItem {
  enum class Kind : std::uint8_t { text, real8, real4 };
  Kind kind;
  std::string_view text;
  double value; ///< a 4-byte real widened exactly

  static OutItem of_text(std::string_view t) noexcept { return {Kind::text, t, 0.0}; }
  static OutItem of_real8(double d) noexcept { return {Kind::real8, {}, d}; }
  static OutItem of_real4(float f) noexcept { return {Kind::real4, {}, static_cast<double>(f)}; }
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
