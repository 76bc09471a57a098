// The console convention set: standard units, carriage control, handed-back outcomes, diagnostics.
#include "recio/console.h"

#include "console/messages.h"
#include "core/free_scan.h"
#include "os/memory.h"
#include "os/terminal.h"
#include "unit/program.h"
#include "unit/record_sink.h"
#include "unit/record_source.h"
#include "unit/report.h"
#include "unit/text.h"
#include "unit/unit.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

namespace recio::console_set {
namespace {

// The descriptor of standard input.
constexpr int input_unit_fd = 0;
// The platform's line end on the standard streams.
constexpr std::string_view console_line_end = "\n";
// The layer's own question for a blank file name takes at most this many characters.
constexpr std::size_t answer_limit = 255;

// Lexical conventions of free-format input: blanks are space and tab only, a ")" is an
// ordinary character, and bad values carry this set's message numbers.
constexpr FreeRules console_rules{
    .cr_is_blank = false,
    .lf_is_blank = false,
    .paren_ends_token = false,
    .star_value_is_repeat = true,
};

// State of the whole run.
struct ConsoleState {
  bool line_end_owed = false;   ///< an advancing record on unit 6 still lacks its line end
  bool terminal = false;        ///< standard output is a terminal
  std::uint64_t used_bytes = 0; ///< bytes claimed by the arrays created and not released
  /// The words for the last condition a statement handed back to the program, shown at
  /// the end of standard error when the program ends with a status other than 0.
  std::string handed_back;
  /// The last name an open could not find, and why: named when standard input ends.
  std::string unopened_name;
  /// What the dialogue asks for, in the program's words ("the input file"), until an
  /// open succeeds.
  std::string asked_for;
  /// The unit whose blank name the layer is asking for itself; 0 when it is not asking.
  int asking_unit = 0;
};

ConsoleState& state() noexcept {
  static ConsoleState s;
  return s;
}

bool is_standard(int number) noexcept {
  return number == error_unit || number == input_unit || number == output_unit;
}

Unit& connect_standard(int number) {
  switch (number) {
  case error_unit: return connect_standard_stream(error_unit, 2, console_line_end, "stderr");
  case input_unit: return connect_standard_stream(input_unit, 0, console_line_end, "stdin");
  default: return connect_standard_stream(output_unit, 1, console_line_end, "stdout");
  }
}

// Writes the owed console line end, if any, ignoring a refusal: used on the way out, and
// before anything goes to standard error, so that where standard output and standard error
// are one file, pipe or terminal, what goes there starts on a line of its own.
void settle_line_end_quietly() noexcept {
  if (!state().line_end_owed) return;
  state().line_end_owed = false;
  if (Unit* out = unit_table().find(output_unit)) {
    if (!out->append_bytes(console_line_end)) (void)out->flush();
  }
}

// Ends the run: every unit closed as at a normal end, then exit with `status`.
[[noreturn]] void end_run(int status) {
  settle_line_end_quietly();
  close_all_units_quietly();
  std::exit(status);
}

// The diagnostic path: the message line and its location line on standard error, then
// the words of `context` for what caused it.
[[noreturn]] void diagnose(int number, int unit, std::string_view detail, const Where& where,
                           std::string_view context = {}) {
  settle_line_end_quietly();
  std::string text = diagnostic_text(number, unit, detail);
  text += console_line_end;
  text += location_line(where);
  text += console_line_end;
  text += context_line(context);
  write_stderr(text);
  end_run(exit_status_for(number));
}

// Message 912 goes to the terminal itself, so that it is seen whatever the redirections.
[[noreturn]] void no_area(std::uint64_t required_bytes) {
  settle_line_end_quietly();
  std::string text = no_area_text(state().used_bytes, required_bytes);
  text += console_line_end;
  if (!write_to_terminal_device(text)) write_stderr(text);
  end_run(exit_status_for(cmsg::no_area));
}

// Any other storage the run cannot get (a unit's buffer, a record) ends the run as the
// array's creation would: message 912, never an unhandled exception.
[[noreturn]] void storage_not_reserved() {
  std::set_new_handler(nullptr);
  no_area(0);
}

// A statement that stopped and does not hand the condition back: its diagnostic, the
// refused system call shown in the message of 22.
[[noreturn]] void diagnose(const Stop& stop, int unit, const Where& where) {
  const int number = message_for(stop);
  diagnose(number, unit, number == cmsg::io_error ? system_call_detail(stop.error) : std::string(),
           where, stop.words);
}

// A refused transfer on a unit: a read names the record it was to take.
[[noreturn]] void refused(Unit& unit, const OsError& error, const Where& where) {
  diagnose(
      error.call == OsOp::read ? stop_read_refused(unit, error) : stop_write_refused(unit, error),
      unit.number(), where);
}

// What the dialogue was waiting for when standard input ended: a name the layer asked
// for itself, the answer after a name that could not be opened, or the name the program
// asks for; empty when the program said nothing of what it asks.
std::string unanswered_question() {
  const ConsoleState& s = state();
  if (s.asking_unit != 0)
    return "standard input ended before a name for unit " + std::to_string(s.asking_unit) +
           " was given, asked for because the name " +
           (s.asked_for.empty() ? std::string("given") : "of " + s.asked_for) + " was blank";
  if (!s.unopened_name.empty()) return "standard input ended after " + s.unopened_name;
  if (!s.asked_for.empty())
    return "standard input ended before the name of " + s.asked_for + " was given";
  return {};
}

// End of file that the statement does not hand back. Standard input ends the run where
// the program waits for a name; the words then say which one.
[[noreturn]] void ended(const Unit& unit, const Where& where) {
  Stop stop = stop_at_end(unit);
  if (unit.number() == input_unit)
    if (std::string question = unanswered_question(); !question.empty())
      stop.words = std::move(question);
  diagnose(stop, unit.number(), where);
}

// The unit of a statement; the standard units connect themselves on first use.
Unit& unit_for(int number, const Where& where) {
  if (Unit* u = unit_table().find(number)) return *u;
  if (is_standard(number)) return connect_standard(number);
  diagnose(cmsg::io_error, number, "stream operation=transfer on a unit not connected", where);
}

// ---------------------------------------------------------------------------
// Records in

// The next line of a unit for a whole-record read; end of file and refusals end the run.
// The view stays valid until the next operation on the unit.
std::string_view take_line(Unit& unit, const Where& where) {
  std::string_view rec;
  OsError error;
  switch (next_text_record(unit, CrRule::one_before_lf, rec, error)) {
  case SourceResult::record: break;
  case SourceResult::end: ended(unit, where);
  case SourceResult::refused: refused(unit, error, where);
  }
  return rec;
}

// What a free-format statement's stop becomes for the tool: the conditions it asked to
// handle come back as outcomes, with their words kept for the end of the run.
IoOutcome outcome_of(const Stop& stop, const Unit& unit, Handles handles, const Where& where) {
  switch (stop.reason) {
  case StopReason::none: return IoOutcome::ok;
  case StopReason::end_of_file:
    if (!handles.end) ended(unit, where);
    state().handed_back = stop.words;
    return IoOutcome::end;
  case StopReason::unclosed_quote:
  case StopReason::value_too_long:
  case StopReason::quoted_number:
  case StopReason::bad_repeat:
  case StopReason::bad_value:
    if (!handles.error) break;
    state().handed_back = stop.words;
    return IoOutcome::error;
  default: break;
  }
  diagnose(stop, unit.number(), where);
}

template <typename Items>
IoOutcome read_free_items(int unit, Items items, Handles handles, const Where& where) {
  Unit& u = unit_for(unit, where);
  UnitRecords records(u, CrRule::one_before_lf);
  const FreeResult result = scan_free(records, console_rules, items);
  if (result.ok()) [[likely]]
    return IoOutcome::ok;
  return outcome_of(stop_of_free(result, u, records.error()), u, handles, where);
}

// ---------------------------------------------------------------------------
// Records out

// One record on unit 6. Its first character is carriage control and is not shown: it
// stands for the line movement before the record. With a line end owed, "0" gives an
// empty line, "1" a new page, "+" overwrites the line (the owed line end is dropped)
// and a blank gives the line end. With none owed, "0" gives a line end, "1" a form feed,
// and "+" or a blank only return to the start of the line at a terminal. An advancing
// record owes its line end until the next record or the end of the run.
OsError put_console_record(Unit& out, std::string_view record, bool advance) {
  ConsoleState& s = state();
  const char control = record.empty() ? ' ' : record.front();
  const std::string_view rest = record.empty() ? record : record.substr(1);
  std::string bytes;
  if (s.line_end_owed) {
    switch (control) {
    case '0': bytes.append(console_line_end).append(console_line_end); break;
    case '1': bytes.append(console_line_end).append("\f"); break;
    case '+': bytes = "\r"; break;
    default: bytes.append(console_line_end); break;
    }
    bytes.append(rest);
  } else if (record.size() == 1) {
    // A record made of the control character alone is written as it stands.
    bytes.append(record);
  } else {
    switch (control) {
    case '0': bytes.append(console_line_end); break;
    case '1': bytes = "\f"; break;
    default:
      if (s.terminal) bytes = "\r";
      break;
    }
    bytes.append(rest);
  }
  s.line_end_owed = advance;
  return out.append_bytes(bytes);
}

// Ends a write statement: the console's output is passed on at once, so that a prompt
// is seen before the answer is read; refusals end the run.
void finish_write(Unit& u, const std::optional<Stop>& stop, const Where& where) {
  if (stop) diagnose(*stop, u.number(), where);
  if (u.is_console()) {
    if (OsError e = u.flush()) refused(u, e, where);
  }
}

// The sink of a write statement on `u`: records on the console unit take their carriage
// control.
UnitSink sink_for(Unit& u, bool advance) noexcept {
  return UnitSink(u, advance, u.number() == output_unit ? put_console_record : nullptr);
}

template <typename Items> void write_items(int unit, const FixedFormat& format, Items items,
                                           bool advance, const Where& where) {
  Unit& u = unit_for(unit, where);
  UnitSink sink = sink_for(u, advance);
  finish_write(u, write_statement(format, items, TieRule::away_from_zero, sink), where);
}

// ---------------------------------------------------------------------------
// File names

bool is_slash(char c) noexcept { return c == '/' || c == '\\'; }

// A "/" or "\" that ends the text, stands before another one or follows a blank makes
// a name malformed; so does a NUL, which no file name can hold.
bool malformed_name(std::string_view text) noexcept {
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\0') return true;
    if (!is_slash(text[i])) continue;
    if (i + 1 == text.size() || is_slash(text[i + 1])) return true;
    if (i > 0 && text[i - 1] == ' ') return true;
  }
  return false;
}

// The layer's own question for a blank name, asked on standard output (outside the
// console's carriage control) until standard input gives a usable name.
std::string ask_for_name(int unit, const Where& where) {
  Unit& out = unit_for(output_unit, where);
  Unit& in = unit_for(input_unit, where);
  std::string question = "Please enter file name";
  question += console_line_end;
  question += " UNIT ";
  question += std::to_string(unit);
  question += ':';
  state().asking_unit = unit;
  for (;;) {
    OsError e = out.append_bytes(question);
    if (!e) e = out.flush();
    if (e) refused(out, e, where);
    std::string_view line = take_line(in, where);
    line = without_trailing_blanks(line.substr(0, std::min(line.size(), answer_limit)));
    if (!line.empty() && !malformed_name(line)) {
      state().asking_unit = 0;
      return std::string(line);
    }
  }
}

} // namespace

// ---------------------------------------------------------------------------
// Operations

int handle_command_line(int argc, char** argv, const ToolInfo& info,
                        std::vector<std::string>* operands) {
  return answer_command_line(argc, argv, info, operands);
}

int run_program(int (*main_routine)(), Where where) {
  start_program(storage_not_reserved);
  state() = ConsoleState{};
  state().terminal = is_terminal(1);
  for (int n : {error_unit, input_unit, output_unit})
    if (unit_table().find(n) == nullptr) connect_standard(n);

  const int status = main_routine();
  for (int n : unit_table().numbers())
    if (!is_standard(n)) close_unit(n, where);
  if (Unit* out = unit_table().find(output_unit); out != nullptr && state().line_end_owed) {
    state().line_end_owed = false;
    OsError e = out->append_bytes(console_line_end);
    if (!e) e = out->flush();
    if (e) refused(*out, e, where);
  }
  // A run that ends with a status other than 0 after a condition it handled itself
  // says what that condition was, last on standard error, after the console's last line
  // has been ended.
  if (status != 0) write_stderr(context_line(state().handed_back));
  for (int n : unit_table().numbers()) close_unit(n, where);
  return status;
}

void asking_for(std::string_view what) { state().asked_for.assign(what); }

std::string shown_name(std::string_view name) { return escape_controls(name); }

IoOutcome open_unit(int unit, std::string_view name, OpenStatus status, Handles handles,
                    Where where) {
  std::string_view given = without_trailing_blanks(name);
  if (given.find('\0') != std::string_view::npos)
    diagnose(cmsg::bad_file_name, unit, {}, where,
             quoted_name(given) + " holds a NUL byte, which no file name can hold");
  if (malformed_name(name))
    diagnose(cmsg::bad_file_name, unit, {}, where,
             quoted_name(given) +
                 " is not a file name (a \"/\" or \"\\\" ends it, follows a blank or "
                 "stands before another)");
  std::string file = given.empty() ? ask_for_name(unit, where) : std::string(given);

  if (unit_table().find(unit) != nullptr) close_unit(unit, where);
  const Disposition disposition =
      status == OpenStatus::old ? Disposition::open_existing : Disposition::open_or_create;
  const OpenAttempt attempt = open_file_unit(unit, file, file, disposition, FileForm::formatted);
  if (!attempt.error) {
    state().unopened_name.clear();
    state().asked_for.clear();
    return IoOutcome::ok;
  }
  const Stop stop = stop_at_open(attempt, quoted_name(file), status == OpenStatus::old);
  if (stop.reason == StopReason::file_missing && handles.error) {
    const std::string reason = reason_text(attempt.error.code);
    state().unopened_name = quoted_name(file) + ", which could not be opened: " + reason;
    // Names from a script: the refused one is said now, before the next line of the
    // script is taken as the name asked for again. At a terminal the user sees it.
    if (!is_terminal(input_unit_fd))
      write_stderr(context_line(
          quoted_name(file) + ": " + reason +
          (state().asked_for.empty() ? std::string() : "; asking again for " + state().asked_for)));
    return IoOutcome::error;
  }
  diagnose(stop, unit, where);
}

void close_unit(int unit, Where where) {
  Unit* u = unit_table().find(unit);
  if (u == nullptr) return;
  const OsError error = u->close();
  // Still in the table, so that the words for a refusal name its file.
  if (error) diagnose(stop_close_refused(*u, error), unit, where);
  unit_table().remove(unit);
}

void read_record(int unit, std::span<char> text, Where where) {
  Unit& u = unit_for(unit, where);
  std::string_view rec = take_line(u, where);
  const std::size_t n = std::min(rec.size(), text.size());
  std::memcpy(text.data(), rec.data(), n);
  std::memset(text.data() + n, ' ', text.size() - n);
}

IoOutcome read_free(int unit, std::span<const FreeItem> items, Handles handles, Where where) {
  return read_free_items(unit, items, handles, where);
}

IoOutcome read_free(int unit, std::span<float> reals, Handles handles, Where where) {
  return read_free_items(unit, reals, handles, where);
}

void write_fixed(int unit, const FixedFormat& format, std::span<const OutItem> items, bool advance,
                 Where where) {
  write_items(unit, format, items, advance, where);
}

void write_fixed(int unit, const FixedFormat& format, std::span<const float> reals, bool advance,
                 Where where) {
  write_items(unit, format, reals, advance, where);
}

void write_free(int unit, Where where) {
  Unit& u = unit_for(unit, where);
  const OsError e = sink_for(u, true).put(" ", true);
  finish_write(u, e ? std::optional<Stop>(stop_write_refused(u, e)) : std::nullopt, where);
}

void allocate_array(RealArray2& array, std::int32_t extent1, std::int32_t extent2) {
  release_array(array);
  const std::uint64_t n1 = extent1 > 0 ? static_cast<std::uint64_t>(extent1) : 0;
  const std::uint64_t n2 = extent2 > 0 ? static_cast<std::uint64_t>(extent2) : 0;
  // Extents below 2^31 keep count * 4 below 2^64: the product cannot wrap here.
  const std::uint64_t count = n1 * n2;
  const std::uint64_t bytes = count * sizeof(float);
  const std::uint64_t claimed = claimed_bytes(bytes);
  float* data = nullptr;
  if (count > 0) {
    if (bytes > static_cast<std::uint64_t>(PTRDIFF_MAX)) no_area(claimed);
    // Zeroed memory straight from the allocator: pages are touched only when read into,
    // and a large array's pages come 2 MiB at a time where the kernel has them.
    data = static_cast<float*>(std::calloc(static_cast<std::size_t>(count), sizeof(float)));
    if (data == nullptr) no_area(claimed);
    advise_huge_pages(data, static_cast<std::size_t>(bytes));
  }
  array.data_.reset(data);
  array.extent1_ = static_cast<std::int64_t>(n1);
  array.extent2_ = static_cast<std::int64_t>(n2);
  array.allocated_ = true;
  state().used_bytes += claimed;
}

void release_array(RealArray2& array) noexcept {
  if (!array.allocated_) return;
  const auto bytes = static_cast<std::uint64_t>(array.extent1_) *
                     static_cast<std::uint64_t>(array.extent2_) * sizeof(float);
  state().used_bytes -= std::min(state().used_bytes, claimed_bytes(bytes));
  array.data_.reset();
  array.extent1_ = array.extent2_ = 0;
  array.allocated_ = false;
}

} // namespace recio::console_set
