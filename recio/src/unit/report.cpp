// Context lines of failure reports: value texts, refusals and file ends in words.
#include "unit/report.h"

#include "os/memory.h"
#include "os/os_file.h"

#include <algorithm>
#include <utility>

namespace recio {
namespace {

// Puts failures into words and packs them, with a reason and any system error, into Stop values.
// The stop functions read the state of the unit, format or head layout they are given and build
// their text from the describing and quoting helpers; context_line turns a text into one printable
// line behind the program's name. That name is a single shared string, "recio" until
// set_program_name replaces it. program_name returns a view into it, so a view taken earlier must
// not be used after the name is set again.
std::string& name_of_program() {
  static std::string name = "recio";
  return name;
}

// Characters of a value a message shows.
constexpr std::size_t shown_characters = 60;

// A byte as \xNN.
void append_hex_escape(std::string& out, unsigned char c) {
  static constexpr char hex_digits[] = "0123456789ABCDEF";
  out += "\\x";
  out += hex_digits[c >> 4];
  out += hex_digits[c & 0xF];
}

// An empty answer means that no value is at fault, and describe_value passes it on as an empty
// text. Only bad_value leaves the first switch; its words then depend on the scan error, with "is
// not a number" for those not listed.
std::string_view what_is_wrong(const FreeResult& r) {
  switch (r.stop) {
  case FreeStop::done:
  case FreeStop::end_of_file:
  case FreeStop::read_refused: return {};
  case FreeStop::unclosed_quote: return "is a quoted text that is never closed";
  case FreeStop::value_too_long: return "is longer than 2049 characters";
  case FreeStop::quoted_number: return "is a quoted text where a number is read";
  case FreeStop::bad_repeat: return "is not a repeat count (a count of 1 or more, then \"*\")";
  case FreeStop::bad_value: break;
  }
  switch (r.scan) {
  case ScanError::overflow: return "is beyond the largest 8-byte real";
  case ScanError::characters_after_number: return "has characters after the number";
  case ScanError::unknown_word: return "is not a number (the words read are INF, INFINITY and NAN)";
  case ScanError::integer_invalid_character: return "is not an integer";
  case ScanError::integer_out_of_range: return "is outside the range of a 4-byte integer";
  case ScanError::real4_unknown_word: return "is not a number (the words read are INF and NAN)";
  case ScanError::real4_overflow: return "is beyond the largest 4-byte real";
  default: return "is not a number";
  }
}

} // namespace

std::string_view program_name() noexcept { return name_of_program(); }
void set_program_name(std::string_view name) { name_of_program().assign(name); }

// Copies everything before the first control byte in one go and goes byte by byte from there.
// Bytes from 0x80 up are kept, so UTF-8 names stay readable. A backslash is not doubled, so the
// result is for showing, not for turning back into the name.
std::string escape_controls(std::string_view text) {
  const auto is_control = [](char ch) {
    // Where char is signed, a byte from 0x80 up would be negative and pass for a control byte
    // without this cast.
    const auto c = static_cast<unsigned char>(ch);
    return c < 0x20 || c == 0x7F;
  };
  // Names hold none, mostly: they are copied as they are.
  const auto first = std::find_if(text.begin(), text.end(), is_control);
  std::string out(text.begin(), first);
  for (auto at = first; at != text.end(); ++at) {
    if (is_control(*at))
      append_hex_escape(out, static_cast<unsigned char>(*at));
    else
      out += *at;
  }
  return out;
}

std::string quoted_name(std::string_view name) {
  std::string out = "\"";
  out += name;
  out += '"';
  return out;
}

// The limit counts bytes of the value, not of the output, where one byte can become four
// characters such as \x1B. A value of exactly 60 bytes is shown whole; one of 61 loses its last
// byte and gets "..." after the closing quote, so the dots cannot be taken for part of the value.
std::string quoted_value(std::string_view text) {
  std::string out = "\"";
  for (std::size_t i = 0; i < text.size() && i < shown_characters; ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    switch (c) {
    case '\t': out += "\\t"; break;
    case '\r': out += "\\r"; break;
    case '\n': out += "\\n"; break;
    case '"': out += "\\\""; break;
    case '\\': out += "\\\\"; break;
    default:
      if (c >= 0x20 && c < 0x7F)
        out += static_cast<char>(c);
      else
        append_hex_escape(out, c);
    }
  }
  out += '"';
  if (text.size() > shown_characters) out += "...";
  return out;
}

// For the value 1.5x with characters_after_number this gives "1.5x" in quotes, then "has
// characters after the number".
std::string describe_value(const FreeResult& result) {
  const std::string_view what = what_is_wrong(result);
  if (what.empty()) return {};
  return quoted_value(result.value) + " " + std::string(what);
}

// An empty name leaves out its space as well, so the text is the call, a colon and the reason.
std::string describe_refusal(const OsError& error, std::string_view name) {
  std::string text = os_op_name(error.call);
  if (!name.empty()) {
    text += ' ';
    text += name;
  }
  text += ": ";
  text += reason_text(error.code);
  return text;
}

std::string describe_end(std::string_view name, std::uint64_t records_read) {
  std::string text(name);
  if (records_read == 0) return text + " is empty";
  return text + " ends after record " + std::to_string(records_read);
}

// The count is of records already read, so the failing one is the next: after 4 records the place
// is record 5.
std::string describe_place(std::uint64_t records_read) {
  return "at record " + std::to_string(records_read + 1);
}

namespace {

// There is no default case, so a compiler that checks switches can point out an enumerator added
// later; the final return serves only a value that is no enumerator.
StopReason reason_of(FreeStop stop) noexcept {
  switch (stop) {
  case FreeStop::done: return StopReason::none;
  case FreeStop::end_of_file: return StopReason::end_of_file;
  case FreeStop::read_refused: return StopReason::read_refused;
  case FreeStop::unclosed_quote: return StopReason::unclosed_quote;
  case FreeStop::value_too_long: return StopReason::value_too_long;
  case FreeStop::quoted_number: return StopReason::quoted_number;
  case FreeStop::bad_repeat: return StopReason::bad_repeat;
  case FreeStop::bad_value: return StopReason::bad_value;
  }
  return StopReason::bad_value;
}

bool is_binary(const Unit& unit) noexcept { return unit.form() == FileForm::binary; }

} // namespace

// Binary units are placed by byte and the others by record count. The test for a file created by
// the open must come before describe_end, which would merely call it empty.
Stop stop_at_end(const Unit& unit) {
  if (is_binary(unit))
    return {StopReason::end_of_file,
            {},
            {},
            unit.name() + " ends at byte " + std::to_string(unit.position())};
  // A missing input that the open created: what to mend is the missing file.
  if (unit.records_read() == 0 && unit.created_by_open())
    return {
        StopReason::end_of_file, {}, {}, unit.name() + " did not exist: this run created it empty"};
  return {StopReason::end_of_file, {}, {}, describe_end(unit.name(), unit.records_read())};
}

Stop stop_read_refused(const Unit& unit, const OsError& error) {
  const std::string place = is_binary(unit) ? " at byte " + std::to_string(unit.position())
                                            : " " + describe_place(unit.records_read());
  return {StopReason::read_refused, error, {}, describe_refusal(error, unit.name() + place)};
}

Stop stop_write_refused(const Unit& unit, const OsError& error) {
  return {StopReason::write_refused, error, {}, describe_refusal(error, unit.name())};
}

// The error carried is the one the unit keeps for being read-only, not one from a write.
Stop stop_read_only(const Unit& unit) {
  return {StopReason::read_only,
          unit.read_only_reason(),
          {},
          "write " + unit.name() + ": the file could only be opened for reading (" +
              reason_text(unit.read_only_reason().code) + ")"};
}

Stop stop_rewind_refused(const Unit& unit, const OsError& error) {
  return {StopReason::rewind_refused, error, {}, describe_refusal(error, unit.name())};
}

Stop stop_close_refused(const Unit& unit, const OsError& error) {
  return {StopReason::close_refused, error, {}, describe_refusal(error, unit.name())};
}

// `read_error` is used only for read_refused; `done` gives an empty Stop. What passes the switch
// has a value to quote.
Stop stop_of_free(const FreeResult& result, const Unit& unit, const OsError& read_error) {
  switch (result.stop) {
  case FreeStop::done: return {};
  case FreeStop::end_of_file: return stop_at_end(unit);
  case FreeStop::read_refused: return stop_read_refused(unit, read_error);
  default: break;
  }
  return {reason_of(result.stop),
          {},
          result.scan,
          unit.name() + " record " +
              std::to_string(unit.records_read() - result.records_since_value) + ": " +
              describe_value(result)};
}

// Here end_of_file means that the text ran out, not a file. describe_value has no words for that
// case, so they are supplied on the spot.
Stop stop_of_free_text(const FreeResult& result, std::string_view where) {
  if (result.ok()) return {};
  const std::string what = result.stop == FreeStop::end_of_file
                               ? std::string("no value there (the characters are blank)")
                               : describe_value(result);
  return {reason_of(result.stop), {}, result.scan, std::string(where) + ": " + what};
}

// quoted_value shortens a long format, so the column can lie beyond the part shown.
Stop stop_malformed_format(const FixedFormat& format) {
  return {StopReason::malformed_format,
          {},
          {},
          "format " + quoted_value(format.text()) + ": " +
              std::string(format_fault_name(format.error().fault)) + " at column " +
              std::to_string(format.error().column)};
}

// The four "expected" faults mean that the item's type does not suit its descriptor; any other
// fault is put down to the use of the format. The words are built alike for both.
Stop stop_at_item(const FixedFormat& format, const ItemError& error) {
  const bool mismatch = error.fault == ItemFault::integer_item_expected ||
                        error.fault == ItemFault::real_item_expected ||
                        error.fault == ItemFault::logical_item_expected ||
                        error.fault == ItemFault::text_item_expected;
  return {mismatch ? StopReason::item_mismatch : StopReason::format_misuse,
          {},
          {},
          "format " + quoted_value(format.text()) + ": " +
              std::string(item_fault_name(error.fault)) + " at item " + std::to_string(error.item) +
              ", column " + std::to_string(error.column)};
}

// An existing connection is tested first, and its message names the unit holding the file instead
// of a system reason. A directory comes before a missing file. ENOTDIR counts as missing because a
// part of the path that is no directory cannot contain the file; without `must_exist`, both codes
// stay open_refused.
Stop stop_at_open(const OpenAttempt& attempt, std::string_view shown, bool must_exist) {
  if (attempt.connected != nullptr)
    return {StopReason::already_connected,
            attempt.error,
            {},
            "open " + std::string(shown) + ": the file is already connected to unit " +
                std::to_string(attempt.connected->number()) + " (" + attempt.connected->name() +
                ")"};
  StopReason reason = StopReason::open_refused;
  if (attempt.directory)
    reason = StopReason::directory;
  else if (must_exist && (attempt.error.code == ENOENT || attempt.error.code == ENOTDIR))
    reason = StopReason::file_missing;
  return {reason, attempt.error, {}, describe_refusal(attempt.error, shown)};
}

// Zero bytes means that the size is not known, so the text leaves it out. The shell's ulimit
// counts memory in units of 1024 bytes: a limit of 1048576 bytes is shown as 1024 there.
std::string describe_storage_refusal(std::uint64_t bytes) {
  std::string text = bytes > 0 ? std::to_string(bytes) + " bytes of memory were asked for"
                               : std::string("memory was asked for");
  text += " and could not be had: ";
  const MemoryLimit limit = memory_limit();
  if (limit.what == nullptr) return text + "the system has none left to give";
  return text + "the " + limit.what + " is limited to " + std::to_string(limit.bytes) +
         " bytes (ulimit " + limit.ulimit + " " + std::to_string(limit.bytes / 1024) + ")";
}

// An empty text gives no line at all, not a bare program name. The line feed is added after
// escaping, so it is the only one the text can bring: one inside the text becomes \x0A.
std::string context_line(std::string_view text) {
  if (text.empty()) return {};
  std::string line(program_name());
  line += ": ";
  line += escape_controls(text);
  line += '\n';
  return line;
}

// ---------------------------------------------------------------------------
// Records of binary head files

namespace {

// Works on the unsigned value so that right shifts bring in zeros, not copies of the sign: 1
// becomes 0x01000000, which is 16777216.
std::uint32_t byte_swapped(std::int32_t v) noexcept {
  const auto u = static_cast<std::uint32_t>(v);
  return (u >> 24) | ((u >> 8) & 0xFF00u) | ((u << 8) & 0xFF0000u) | (u << 24);
}

// The 4-byte integer at byte `at` of `bytes`, least significant byte first.
std::int64_t word_at(std::string_view bytes, std::size_t at) noexcept {
  std::uint32_t u = 0;
  // Runs from the byte at + 3 down to the one at `at`, so bytes 34 12 00 00 give 0x1234, or 4660.
  // Nothing checks the bounds: the caller must make sure that four bytes are there.
  for (std::size_t i = 4; i-- > 0;) u = (u << 8) | static_cast<unsigned char>(bytes[at + i]);
  return static_cast<std::int32_t>(u);
}

// The record that began at byte `start`, counted from 1 at the start of the file.
std::string head_record_name(const Unit& unit, const HeadLayout& layout, std::uint64_t start) {
  // With records of 444 bytes, a start at byte 888 gives 888 / 444 + 1, record 3.
  return "record " + std::to_string(start / layout.record_bytes() + 1) + " of " + unit.name();
}

// What a header that does not fit the layout says about the file it came from. The
// usual cases are files of another make: most significant byte first, reals of the
// other size (a header 8 bytes longer or shorter, so that the counts stand elsewhere), a
// 4-byte length before and after every record, more layers, another grid.
std::string what_the_file_is(const HeadLayout& layout, const HeadFields& h) {
  // The first likeness found wins, so the order of the tests matters: the broad ones on the layer
  // number stand last. Sizes are compared as signed 64-bit numbers, so a negative header field is
  // not taken for a huge one.
  const auto rows = static_cast<std::int64_t>(layout.rows);
  const auto columns = static_cast<std::int64_t>(layout.columns);
  const auto layers = static_cast<std::int64_t>(layout.layers);
  // A layer 1 stored most significant byte first is read as 16777216, which is above 1000 and
  // swaps back to 1.
  if (byte_swapped(h.layer) >= 1 && byte_swapped(h.layer) <= 1000 && h.layer > 1000)
    return "the file looks written most significant byte first";
  // A leading marker holds the header's length and stands where the step is read, so a 44-byte
  // header shows up as time step 44.
  if (h.step == static_cast<std::int64_t>(layout.header_bytes()))
    return "the file looks written with record markers (the length " + std::to_string(h.step) +
           " before the header)";
  // With 4-byte reals the layer is read where an 8-byte file holds its column count; with
  // 8-byte reals the label's last 8 bytes are where a 4-byte file holds its counts.
  if (layout.real_bytes == 4 && h.layer == columns && h.row_count != rows)
    return "the file looks written with 8-byte reals (a 52-byte header: the counts stand "
           "8 bytes later)";
  // The label's size is tested before word_at reads its bytes 8 to 15.
  if (layout.real_bytes == 8 && h.label.size() == 16 && word_at(h.label, 8) == columns &&
      word_at(h.label, 12) == rows)
    return "the file looks written with 4-byte reals (a 44-byte header: the counts stand "
           "8 bytes earlier)";
  if (h.layer > layers && h.layer <= 1000)
    return layers == 1 ? std::string("the file looks to hold more than one layer per time step")
                       : "the file looks to hold more than " + std::to_string(layers) +
                             " layers per time step";
  if (h.layer >= 1 && h.layer <= layers)
    return "the file looks to hold another grid (" + std::to_string(h.row_count) + " x " +
           std::to_string(h.column_count) + " heads)";
  // Left over are layers below 1, or above both 1000 and the layout's own count.
  return "the header does not match that layout";
}

} // namespace

// The unit must stand where the file ended, at or after `start`, or the subtraction would wrap. A
// start at 888 and an end at 1000 are told as 112 bytes into the record.
Stop stop_inside_head_record(const Unit& unit, const HeadLayout& layout, std::uint64_t start) {
  return {StopReason::record_cut,
          {},
          {},
          head_record_name(unit, layout, start) + " is cut short: the file ends " +
              std::to_string(unit.position() - start) + " bytes into it, where a record has " +
              std::to_string(layout.record_bytes())};
}

// Gives the header's numbers as read, then the layout expected, and only then the guess of
// what_the_file_is, which goes by likeness and can miss.
Stop stop_head_mismatch(const Unit& unit, const HeadLayout& layout, std::uint64_t start,
                        const HeadFields& header) {
  std::string words = head_record_name(unit, layout, start);
  words += " has time step " + std::to_string(header.step);
  words += ", stress period " + std::to_string(header.period);
  words += ", column count " + std::to_string(header.column_count);
  words += ", row count " + std::to_string(header.row_count);
  words += ", layer " + std::to_string(header.layer);
  words += "; ";
  words += program_name();
  words += " reads records of a " + std::to_string(layout.header_bytes()) + "-byte header and ";
  words += std::to_string(layout.rows) + " x " + std::to_string(layout.columns);
  words += layout.real_bytes == 8 ? " double-precision heads, " : " single-precision heads, ";
  words +=
      layout.layers == 1 ? std::string("one layer") : std::to_string(layout.layers) + " layers";
  words += ", least significant byte first, no record markers: ";
  words += what_the_file_is(layout, header);
  return {StopReason::header_mismatch, {}, {}, std::move(words)};
}

} // namespace recio
