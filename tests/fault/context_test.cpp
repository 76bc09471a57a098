// The line that ends a failure report, for each tool: what caused the failure (file, record
// and value, a read from text, the refused call and the system's reason, what a head file
// looks like, a name that opened nothing), checked against the fixture that caused it.
// With it the mends of the same change: a head file without the chosen step fails, output
// to a device or a FIFO is not cut, a value beginning with "*" is an ordinary value in the
// batch set, only a CR before an LF is dropped, and closed standard streams are held.
#include "fault/fault_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace fault;

// ---------------------------------------------------------------------------
// A reader on the far end of a FIFO

/// A process that takes everything written to the FIFO `fifo` (made here) until it is
/// told to stop, and keeps it in a file of its own.
class FifoReader {
public:
  explicit FifoReader(const fs::path& fifo) {
    if (::mkfifo(fifo.c_str(), 0666) != 0) {
      ADD_FAILURE() << "mkfifo " << fifo << ": " << std::strerror(errno);
      return;
    }
    const std::string sink = (keep_ / "taken").string();
    int ready[2];
    int stop[2];
    if (::pipe2(ready, O_CLOEXEC) != 0 || ::pipe2(stop, O_CLOEXEC) != 0) {
      ADD_FAILURE() << "no pipe";
      return;
    }
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(ready[0]);
      ::close(stop[1]);
      // Open for reading and writing: the open waits for no writer, and what the tool
      // wrote stays in the FIFO after it has closed its end, until it is read here.
      const int in = ::open(fifo.c_str(), O_RDWR | O_NONBLOCK);
      const int out = ::open(sink.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      if (in < 0 || out < 0 || ::write(ready[1], "r", 1) != 1) ::_exit(1);
      pollfd p[2] = {{in, POLLIN, 0}, {stop[0], POLLIN, 0}};
      char buf[65536];
      for (;;) {
        if (::poll(p, 2, -1) < 0 && errno != EINTR) ::_exit(2);
        const bool stopping = p[1].revents != 0;
        for (;;) {
          const ssize_t n = ::read(in, buf, sizeof buf);
          if (n < 0 && errno == EINTR) continue;
          if (n <= 0) break;
          for (ssize_t done = 0; done < n;) {
            const ssize_t w = ::write(out, buf + done, static_cast<std::size_t>(n - done));
            if (w <= 0) ::_exit(3);
            done += w;
          }
        }
        // The tool has ended before the stop: all it wrote has been read.
        if (stopping) ::_exit(0);
      }
    }
    ::close(ready[1]);
    ::close(stop[0]);
    stop_ = stop[1];
    char c = 0;
    EXPECT_EQ(::read(ready[0], &c, 1), 1) << "the reader did not open the FIFO";
    ::close(ready[0]);
  }
  FifoReader(const FifoReader&) = delete;
  FifoReader& operator=(const FifoReader&) = delete;
  ~FifoReader() { (void)finish(); }

  /// Stops the reader (once the tool has ended) and returns what it took.
  std::string taken() {
    EXPECT_EQ(finish(), 0) << "the FIFO's reader failed";
    return keep_.read("taken");
  }

private:
  int finish() {
    if (pid_ <= 0) return -1;
    ::close(stop_);
    const int status = tool_run::wait_status(pid_);
    pid_ = -1;
    return status;
  }

  TempDir keep_;
  pid_t pid_ = -1;
  int stop_ = -1;
};

// ---------------------------------------------------------------------------
// Rows and their run

/// An entry of the run directory that is not a regular file.
enum class Entry { none, null_link, fifo, directory };

struct Row {
  std::string what{};
  Files given{};       ///< the regular files of the run directory before the run
  std::string input{}; ///< standard input
  ChildSetup setup{};  ///< refused calls, closed streams
  Entry entry = Entry::none;
  std::string entry_name{};
  int status = 0;
  std::string said{};    ///< standard error before the report: names refused under a script
  std::string message{}; ///< first line of the report, "$DIR" for the run directory
  std::string context{}; ///< last line of standard error; empty: there is none
  std::string out{};     ///< standard output
  Files after{};         ///< every regular file afterwards
  std::string through{}; ///< what the FIFO's reader took
};

/// How a tool reports a failure.
enum class Form { batch, console };

ChildSetup refusing(const std::string& plan) {
  ChildSetup s;
  // A call the clean run did not make cannot be planned: the plan that says so makes
  // the tool stop at once, so the row fails rather than run without its fault.
  s.plan = plan.empty() ? "unplanned" : plan;
  return s;
}

ChildSetup stdout_closed() {
  ChildSetup s;
  s.close_stdout = true;
  return s;
}

ChildSetup stderr_on_stdout() {
  ChildSetup s;
  s.stderr_to_stdout = true;
  return s;
}

ChildSetup stderr_closed() {
  ChildSetup s;
  s.close_stderr = true;
  return s;
}

/// The log of a clean run of `tool` over `given`; empty when the tools were built
/// without the fault plan.
std::vector<Call> clean_calls(const std::string& tool, const Files& given,
                              const std::string& input = {}) {
  TempDir logs;
  TempDir dir;
  for (const auto& [name, bytes] : given) dir.write(name, bytes);
  ChildSetup s;
  s.trace = (logs / "calls.log").string();
  const Result r = run_tool(tool, dir, input, s);
  EXPECT_EQ(r.status, 0) << r.err;
  return seam_compiled_in(s.trace) ? read_calls(s.trace) : std::vector<Call>{};
}

/// The plan that refuses the `k`-th call `op` on the file `name` of a logged run with
/// `code`. The plan counts the calls of one kind over all files. Empty when there is no
/// such call.
std::string refuse(const std::vector<Call>& calls, const std::string& op, const std::string& name,
                   int k, const std::string& code) {
  int of_kind = 0;
  int on_file = 0;
  for (const Call& c : calls) {
    if (c.op != op) continue;
    ++of_kind;
    if (c.name == name && ++on_file == k) return op + ":" + std::to_string(of_kind) + ":" + code;
  }
  return {};
}

/// What the `k`-th call `op` on `name` returned in a logged run; -1 when there is none.
long result_of(const std::vector<Call>& calls, const std::string& op, const std::string& name,
               int k) {
  int on_file = 0;
  for (const Call& c : calls)
    if (c.op == op && c.name == name && ++on_file == k) return c.result;
  return -1;
}

std::string with_dir(std::string text, const TempDir& dir) {
  const std::string mark = "$DIR";
  const std::string path = fs::canonical(dir.path()).string();
  for (std::size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at))
    text.replace(at, mark.size(), path);
  return text;
}

void check_report(const Result& run, Form form, const Row& row, const std::string& message) {
  ASSERT_EQ(run.err.substr(0, row.said.size()), row.said) << run.err;
  Result r = run;
  r.err = run.err.substr(row.said.size());
  const std::vector<std::string> lines = lines_of(r.err);
  if (message.empty()) {
    // A success says nothing; quellbarn's own messages of status 1 leave the context
    // line alone on standard error.
    EXPECT_EQ(r.status, row.status);
    EXPECT_EQ(r.err, row.context.empty() ? "" : row.context + "\n");
    return;
  }
  if (form == Form::console) {
    expect_diagnostic(r, row.status, message);
  } else if (row.status == 408) {
    // The subscript check text ends with its own line end: an empty line follows it.
    EXPECT_EQ(r.status, 408 % 256);
    ASSERT_GE(lines.size(), 4u) << r.err;
    EXPECT_EQ(lines[0], message);
    EXPECT_EQ(lines[1], "");
    EXPECT_EQ(lines[2], tool_run::trace_header);
  } else {
    expect_severe(r, row.status, message);
  }
  std::size_t context_lines = 0;
  for (std::size_t i = 1; i < lines.size(); ++i)
    if (tool_run::is_context_line(lines[i])) ++context_lines;
  if (row.context.empty()) {
    EXPECT_EQ(context_lines, 0u) << r.err;
  } else {
    EXPECT_EQ(context_lines, 1u) << r.err;
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), row.context);
    EXPECT_EQ(r.err.back(), '\n');
  }
}

void check_entry(const TempDir& dir, const Row& row) {
  const fs::path p = dir / row.entry_name;
  switch (row.entry) {
  case Entry::none: return;
  case Entry::null_link:
    ASSERT_TRUE(fs::is_symlink(fs::symlink_status(p))) << p;
    EXPECT_EQ(fs::read_symlink(p), "/dev/null");
    return;
  case Entry::fifo: EXPECT_TRUE(fs::is_fifo(fs::symlink_status(p))) << p; return;
  case Entry::directory: EXPECT_TRUE(fs::is_directory(fs::symlink_status(p))) << p; return;
  }
}

/// Runs every row; rows that refuse a call are left out (and the test skipped at the
/// end) when the tools were built without the fault plan.
void run_rows(const std::string& tool, Form form, const std::vector<Row>& rows, bool plan_works) {
  int left_out = 0;
  for (const Row& row : rows) {
    if (!row.setup.plan.empty() && !plan_works) {
      ++left_out;
      continue;
    }
    SCOPED_TRACE(tool + ": " + row.what);
    TempDir dir;
    for (const auto& [name, bytes] : row.given) dir.write(name, bytes);
    std::optional<FifoReader> reader;
    switch (row.entry) {
    case Entry::none: break;
    case Entry::null_link: fs::create_symlink("/dev/null", dir / row.entry_name); break;
    case Entry::fifo: reader.emplace(dir / row.entry_name); break;
    case Entry::directory: fs::create_directory(dir / row.entry_name); break;
    }
    const Result r = run_tool(tool, dir, row.input, row.setup);
    if (reader) {
      EXPECT_EQ(reader->taken(), row.through);
    }
    check_report(r, form, row, with_dir(row.message, dir));
    EXPECT_EQ(r.out, row.out);
    check_entry(dir, row);
    Files after = row.after;
    if (row.entry != Entry::none) after[row.entry_name] = "<dir>";
    expect_files(snapshot(dir), after);
  }
  if (left_out > 0)
    GTEST_SKIP() << left_out << " rows refuse a call: the tools were built without the fault plan";
}

/// The rows of an output that is not cut after its first record, being no regular
/// file: `name` through a link to /dev/null, then as a FIFO whose reader takes `written`.
std::vector<Row> uncut_output_rows(const std::string& name, const Files& inputs,
                                   const std::string& input, const std::string& out,
                                   const std::string& written) {
  return {{.what = name + " through a link to /dev/null",
           .given = inputs,
           .input = input,
           .entry = Entry::null_link,
           .entry_name = name,
           .status = 0,
           .out = out,
           .after = inputs},
          {.what = name + " as a FIFO with a reader",
           .given = inputs,
           .input = input,
           .entry = Entry::fifo,
           .entry_name = name,
           .status = 0,
           .out = out,
           .after = inputs,
           .through = written}};
}

void append(std::vector<Row>& rows, std::vector<Row> more) {
  for (Row& r : more) rows.push_back(std::move(r));
}

std::string replaced(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos;
       at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

// ---------------------------------------------------------------------------
// Ombrel

const std::string eof_text = "end-of-file during read";
const std::string syntax_text = "list-directed I/O syntax error";

/// The echo of lines `first` to `first + count - 1` (0 is the first) of a listing.
std::string echo_lines(const std::string& listing_bytes, std::size_t first, std::size_t count) {
  const std::vector<std::string> lines = lines_of(listing_bytes);
  std::string out;
  for (std::size_t i = first; i < first + count && i < lines.size(); ++i) out += echo_of(lines[i]);
  return out;
}

TEST(ContextLine, Ombrel) {
  const std::string front = listing(ombrel_front_header, {"1.0", "2.0", "4.0"});
  const std::string right = listing(ombrel_right_header, {"2.0", "2.0", "2.0"});
  const std::string report = "   2.33333333333333     \r\n   2.00000000000000     \r\n";
  const Files inputs{{"flowfrontface.dat", front}, {"flowrightface.dat", right}};
  auto plus_report = [](Files files, const std::string& bytes) {
    files["Ombrel_Report.out"] = bytes;
    return files;
  };
  // The front listing whole, then the first `lines` output lines of the right one.
  auto echo = [](const std::string& f, const std::string& r, std::size_t lines) {
    return echo_lines(f, 0, lines_of(f).size()) + echo_lines(r, 1, lines);
  };
  const std::string all_echo = echo(front, right, 3);
  const std::string front_path = "$DIR/flowfrontface.dat";
  const std::string right_path = "$DIR/flowrightface.dat";
  const std::string internal = "Internal List-Directed Read";

  const std::vector<Call> calls = clean_calls("ombrel", inputs);

  // Fault (a): a header beginning with "*" is a text value like any other.
  const std::string starred_right = "** RIGHT FACE **\n" + right.substr(right.find('\n') + 1);
  const std::string starred_front = "** FRONT FACE **\n" + front.substr(front.find('\n') + 1);
  // A trailer line of text is an output time to the count; its value field is blank.
  const std::string with_trailer = front + "*** end of data\n";
  // Fault (b): a CR before each LF belongs to the line end; a final CR without LF stays.
  const std::string front_crlf = replaced(front, "\n", "\r\n");
  const std::string right_crlf = replaced(right, "\n", "\r\n");
  const std::string right_final_cr = right.substr(0, right.size() - 1) + "\r";
  // The values of the front listing at record 3 (its second output line).
  const std::string front_degree = listing(ombrel_front_header, {"1.0", "1.5\xC2\xB0", "4.0"});
  const std::string front_huge = listing(ombrel_front_header, {"1.0", "1.8E308", "4.0"});
  // A header that opens a quotation never closed: the counting read runs to the end of
  // the listing, and the words name the record where the quotation began.
  const std::string front_quoted = "'" + front.substr(1);
  const std::string long_header =
      std::string(2050, 'H') + "\n" + front.substr(front.find('\n') + 1);
  // The worked example: the fourth output line of the right listing, record 5.
  const std::string front4 = listing(ombrel_front_header, {"1.0", "2.0", "4.0", "8.0"});
  const std::string right4 = listing(ombrel_right_header, {"2.0", "2.0", "2.0", "3.89x346E+00"});
  // The second output line of the right listing (record 3) ends before column 56.
  const std::string right_short_line = ombrel_right_header + "\n" + listing_line(1, "2.0") + "\n" +
                                       listing_line(2, "") + "\n" + listing_line(3, "2.0") + "\n";
  const std::string right_two = listing(ombrel_right_header, {"2.0", "2.0"});

  std::vector<Row> rows = {
      {.what = "a right header beginning with * is skipped as text",
       .given = {{"flowfrontface.dat", front}, {"flowrightface.dat", starred_right}},
       .status = 0,
       .out = all_echo,
       .after = {{"flowfrontface.dat", front},
                 {"flowrightface.dat", starred_right},
                 {"Ombrel_Report.out", report}}},
      {.what = "a front header beginning with * is counted as the header",
       .given = {{"flowfrontface.dat", starred_front}, {"flowrightface.dat", right}},
       .status = 0,
       .out = echo(starred_front, right, 3),
       .after = {{"flowfrontface.dat", starred_front},
                 {"flowrightface.dat", right},
                 {"Ombrel_Report.out", report}}},
      {.what = "a trailer line beginning with * is an output time without a value",
       .given = {{"flowfrontface.dat", with_trailer}, {"flowrightface.dat", right}},
       .status = 24,
       .message = severe(24, eof_text, -5, internal),
       .context = "ombrel: flowfrontface.dat record 5, columns 56-75: no value there (the "
                  "characters are blank)",
       .out = echo_lines(with_trailer, 0, 5),
       .after = {{"flowfrontface.dat", with_trailer}, {"flowrightface.dat", right}}},
      {.what = "CR LF line ends",
       .given = {{"flowfrontface.dat", front_crlf}, {"flowrightface.dat", right_crlf}},
       .status = 0,
       .out = all_echo,
       .after = {{"flowfrontface.dat", front_crlf},
                 {"flowrightface.dat", right_crlf},
                 {"Ombrel_Report.out", report}}},
      {.what = "a last line without LF keeps its final CR in the value field",
       .given = {{"flowfrontface.dat", front}, {"flowrightface.dat", right_final_cr}},
       .status = 59,
       .message = severe(59, syntax_text, -5, internal),
       .context = "ombrel: flowrightface.dat record 4, columns 56-75: \"2.0\\r\" is not a number",
       .out = echo(front, right_final_cr, 3),
       .after = {{"flowfrontface.dat", front}, {"flowrightface.dat", right_final_cr}}},
      {.what = "standard output closed: the echo is discarded",
       .given = inputs,
       .setup = stdout_closed(),
       .status = 0,
       .out = "",
       .after = plus_report(inputs, report)},
      // Were descriptor 2 left closed, the front listing would be opened on it and
      // receive the report.
      {.what = "standard error closed: the report goes nowhere, not into a listing",
       .given = {{"flowfrontface.dat", ""}, {"flowrightface.dat", right}},
       .setup = stderr_closed(),
       .status = 24,
       .out = "",
       .after = {{"flowfrontface.dat", ""}, {"flowrightface.dat", right}}},
      {.what = "a value of 2050 characters while the output times are counted",
       .given = {{"flowfrontface.dat", long_header}, {"flowrightface.dat", right}},
       .status = 59,
       .message = severe(59, syntax_text, 111, front_path),
       .context = "ombrel: flowfrontface.dat record 1: \"" + std::string(60, 'H') +
                  "\"... is longer than 2049 characters",
       .out = "",
       .after = {{"flowfrontface.dat", long_header}, {"flowrightface.dat", right}}},
      {.what = "text that is not a number in a value field",
       .given = {{"flowfrontface.dat", front4}, {"flowrightface.dat", right4}},
       .status = 59,
       .message = severe(59, syntax_text, -5, internal),
       .context = "ombrel: flowrightface.dat record 5, columns 56-75: \"3.89x346E+00\" is not a "
                  "number",
       .out = echo(front4, right4, 4),
       .after = {{"flowfrontface.dat", front4}, {"flowrightface.dat", right4}}},
      {.what = "bytes above 0x7F in a value field are shown escaped",
       .given = {{"flowfrontface.dat", front_degree}, {"flowrightface.dat", right}},
       .status = 59,
       .message = severe(59, syntax_text, -5, internal),
       .context = "ombrel: flowfrontface.dat record 3, columns 56-75: \"1.5\\xC2\\xB0\" is not a "
                  "number",
       .out = echo_lines(front_degree, 0, 3),
       .after = {{"flowfrontface.dat", front_degree}, {"flowrightface.dat", right}}},
      {.what = "a number beyond the largest 8-byte real in a value field",
       .given = {{"flowfrontface.dat", front_huge}, {"flowrightface.dat", right}},
       .status = 64,
       .message = severe(64, "input conversion error", -5, internal),
       .context = "ombrel: flowfrontface.dat record 3, columns 56-75: \"1.8E308\" is beyond the "
                  "largest 8-byte real",
       .out = echo_lines(front_huge, 0, 3),
       .after = {{"flowfrontface.dat", front_huge}, {"flowrightface.dat", right}}},
      {.what = "a line that ends before its value field",
       .given = {{"flowfrontface.dat", front}, {"flowrightface.dat", right_short_line}},
       .status = 24,
       .message = severe(24, eof_text, -5, internal),
       .context = "ombrel: flowrightface.dat record 3, columns 56-75: no value there (the "
                  "characters are blank)",
       .out = echo(front, right_short_line, 2),
       .after = {{"flowfrontface.dat", front}, {"flowrightface.dat", right_short_line}}},
      {.what = "a right listing one output line short",
       .given = {{"flowfrontface.dat", front}, {"flowrightface.dat", right_two}},
       .status = 24,
       .message = severe(24, eof_text, 111, right_path),
       .context = "ombrel: flowrightface.dat ends after record 3",
       .out = echo(front, right_two, 2),
       .after = {{"flowfrontface.dat", front}, {"flowrightface.dat", right_two}}},
      {.what = "a quotation opened in the header and never closed",
       .given = {{"flowfrontface.dat", front_quoted}, {"flowrightface.dat", right}},
       .status = 59,
       .message = severe(59, "list-directed I/O syntax error", 111, front_path),
       .context = "ombrel: flowfrontface.dat record 1: \"" + front_quoted.substr(0, 60) +
                  "\"... is a quoted text that is never closed",
       .out = "",
       .after = {{"flowfrontface.dat", front_quoted}, {"flowrightface.dat", right}}},
      // A missing listing is created empty: the words say that it was missing, not that
      // a listing was found empty.
      {.what = "a missing front listing is created empty",
       .given = {{"flowrightface.dat", right}},
       .status = 24,
       .message = severe(24, eof_text, 111, front_path),
       .context = "ombrel: flowfrontface.dat did not exist: this run created it empty",
       .out = "",
       .after = {{"flowfrontface.dat", ""}, {"flowrightface.dat", right}}},
      {.what = "a missing right listing is created empty",
       .given = {{"flowfrontface.dat", front}},
       .status = 24,
       .message = severe(24, eof_text, 111, right_path),
       .context = "ombrel: flowrightface.dat did not exist: this run created it empty",
       .out = echo(front, right, 0),
       .after = {{"flowfrontface.dat", front}, {"flowrightface.dat", ""}}},
      {.what = "an empty front listing",
       .given = {{"flowfrontface.dat", ""}, {"flowrightface.dat", right}},
       .status = 24,
       .message = severe(24, eof_text, 111, front_path),
       .context = "ombrel: flowfrontface.dat is empty",
       .out = "",
       .after = {{"flowfrontface.dat", ""}, {"flowrightface.dat", right}}},
      {.what = "the read of the right listing refused",
       .given = inputs,
       .setup = refusing(refuse(calls, "read", "flowrightface.dat", 1, "EIO")),
       .status = 39,
       .message = severe(39, "error during read", 111, right_path),
       .context = "ombrel: read flowrightface.dat at record 1: Input/output error",
       .out = echo(front, right, 0),
       .after = inputs},
      {.what = "the write of the report refused",
       .given = inputs,
       .setup = refusing(refuse(calls, "write", "Ombrel_Report.out", 1, "ENOSPC")),
       .status = 38,
       .message = severe(38, "error during write", 100, "$DIR/Ombrel_Report.out"),
       .context = "ombrel: write Ombrel_Report.out: No space left on device",
       .out = all_echo,
       .after = plus_report(inputs, "")},
  };
  append(rows, uncut_output_rows("Ombrel_Report.out", inputs, "", all_echo, report));
  run_rows("ombrel", Form::batch, rows, !calls.empty());
}

// ---------------------------------------------------------------------------
// Pellarin

TEST(ContextLine, Pellarin) {
  const std::vector<std::string> records = array_records_of();
  const std::string hcond2 = join_lines(records, "\n");
  const std::string complete = pellarin_output(records, array_records);
  const Files inputs{{"TValues.dat", pellarin_tvalues}, {"hcond2.ref", hcond2}};
  auto with_output = [&](const std::string& output) {
    Files files = inputs;
    files["hcond3.ref"] = output;
    return files;
  };
  auto with_record = [&](std::size_t number, const std::string& text) {
    std::vector<std::string> r = records;
    r[number - 1] = text;
    return r;
  };
  const std::string hcond2_path = "$DIR/hcond2.ref";

  const std::vector<Call> calls = clean_calls("pellarin", inputs);
  // A read refused in the middle of the array: the records before it are those whose
  // LF came with the first read.
  const long first_read = result_of(calls, "read", "hcond2.ref", 1);
  const std::size_t whole_before =
      first_read > 0
          ? static_cast<std::size_t>(std::count(hcond2.begin(), hcond2.begin() + first_read, '\n'))
          : 0;
  if (!calls.empty()) {
    ASSERT_GT(whole_before, row43_second) << "the first read should pass both patched records";
    ASSERT_LT(whole_before, array_records) << "the first read should not take the whole array";
  }

  // Fault (a): digits directly before "*" make a repeat form; "*" first makes no number.
  const std::string repeats = join_lines(with_record(row42_second, "4*12.5 3*12.5"), "\n");
  const std::string starred =
      join_lines(with_record(row42_second, "12.5 12.5 *12.5 12.5 12.5 12.5 12.5"), "\n");
  // Fault (b): one CR before an LF is the line end's; another, or one at the end of a
  // last line without LF, is the record's and is copied.
  const std::string crlf = join_lines(records, "\r\n");
  std::vector<std::string> in_file = records;
  in_file[6] += "\r\r";
  in_file.back() += "\r";
  std::string two_crs = join_lines(in_file, "\n");
  two_crs.pop_back();
  std::vector<std::string> kept_cr = records;
  kept_cr[6] += "\r";
  kept_cr.back() += "\r";
  const std::string malformed_1232 =
      join_lines(with_record(row42_second, "12.5 12.5 1.2.3 12.5 12.5 12.5 12.5"), "\n");
  const std::string cut_931 = join_lines({records.begin(), records.begin() + 931}, "\n");

  std::vector<Row> rows = {
      {.what = "repeat forms in a patched record",
       .given = {{"TValues.dat", pellarin_tvalues}, {"hcond2.ref", repeats}},
       .status = 0,
       .after = {{"TValues.dat", pellarin_tvalues},
                 {"hcond2.ref", repeats},
                 {"hcond3.ref", complete}}},
      {.what = "a value beginning with * in a patched record",
       .given = {{"TValues.dat", pellarin_tvalues}, {"hcond2.ref", starred}},
       .status = 59,
       .message = severe(59, syntax_text, 2, hcond2_path),
       .context = "pellarin: hcond2.ref record 1232: \"*12.5\" is not a number",
       .after = {{"TValues.dat", pellarin_tvalues},
                 {"hcond2.ref", starred},
                 {"hcond3.ref", pellarin_output(records, row42_second - 1)}}},
      {.what = "CR LF line ends",
       .given = {{"TValues.dat", "3\r\n12.5\r\n7\r\n"}, {"hcond2.ref", crlf}},
       .status = 0,
       .after = {{"TValues.dat", "3\r\n12.5\r\n7\r\n"},
                 {"hcond2.ref", crlf},
                 {"hcond3.ref", complete}}},
      {.what = "CR CR LF in record 7 and a last record ending with CR and no LF",
       .given = {{"TValues.dat", pellarin_tvalues}, {"hcond2.ref", two_crs}},
       .status = 0,
       .after = {{"TValues.dat", pellarin_tvalues},
                 {"hcond2.ref", two_crs},
                 {"hcond3.ref", pellarin_output(kept_cr, array_records)}}},
      // Were descriptor 2 left closed, TValues.dat would be opened on it and receive
      // the report.
      {.what = "standard error closed: the report goes nowhere, not into TValues.dat",
       .given = {{"TValues.dat", ""}, {"hcond2.ref", hcond2}},
       .setup = stderr_closed(),
       .status = 24,
       .after = {{"TValues.dat", ""}, {"hcond2.ref", hcond2}, {"hcond3.ref", ""}}},
      {.what = "a malformed replacement value",
       .given = {{"TValues.dat", "3\n1.2.3\n7\n"}, {"hcond2.ref", hcond2}},
       .status = 59,
       .message = severe(59, syntax_text, 1, "$DIR/TValues.dat"),
       .context = "pellarin: TValues.dat record 2: \"1.2.3\" is not a number",
       .after = {{"TValues.dat", "3\n1.2.3\n7\n"}, {"hcond2.ref", hcond2}, {"hcond3.ref", ""}}},
      {.what = "a malformed value in a patched record",
       .given = {{"TValues.dat", pellarin_tvalues}, {"hcond2.ref", malformed_1232}},
       .status = 59,
       .message = severe(59, syntax_text, 2, hcond2_path),
       .context = "pellarin: hcond2.ref record 1232: \"1.2.3\" is not a number",
       .after = {{"TValues.dat", pellarin_tvalues},
                 {"hcond2.ref", malformed_1232},
                 {"hcond3.ref", pellarin_output(records, row42_second - 1)}}},
      {.what = "an array that ends after record 931",
       .given = {{"TValues.dat", pellarin_tvalues}, {"hcond2.ref", cut_931}},
       .status = 24,
       .message = severe(24, eof_text, 2, hcond2_path),
       .context = "pellarin: hcond2.ref ends after record 931",
       .after = {{"TValues.dat", pellarin_tvalues},
                 {"hcond2.ref", cut_931},
                 {"hcond3.ref", pellarin_output(records, 931)}}},
      {.what = "an empty TValues.dat",
       .given = {{"TValues.dat", ""}, {"hcond2.ref", hcond2}},
       .status = 24,
       .message = severe(24, eof_text, 1, "$DIR/TValues.dat"),
       .context = "pellarin: TValues.dat is empty",
       .after = {{"TValues.dat", ""}, {"hcond2.ref", hcond2}, {"hcond3.ref", ""}}},
      {.what = "TValues.dat with two values",
       .given = {{"TValues.dat", "3\n12.5\n"}, {"hcond2.ref", hcond2}},
       .status = 24,
       .message = severe(24, eof_text, 1, "$DIR/TValues.dat"),
       .context = "pellarin: TValues.dat ends after record 2",
       .after = {{"TValues.dat", "3\n12.5\n"}, {"hcond2.ref", hcond2}, {"hcond3.ref", ""}}},
      {.what = "a missing array file",
       .given = {{"TValues.dat", pellarin_tvalues}},
       .status = 29,
       .message = severe(29, "file not found", 2, hcond2_path),
       .context = "pellarin: open hcond2.ref: No such file or directory",
       .after = {{"TValues.dat", pellarin_tvalues}}},
      {.what = "a read of the array refused after its first read",
       .given = inputs,
       .setup = refusing(refuse(calls, "read", "hcond2.ref", 2, "EIO")),
       .status = 39,
       .message = severe(39, "error during read", 2, hcond2_path),
       .context = "pellarin: read hcond2.ref at record " + std::to_string(whole_before + 1) +
                  ": Input/output error",
       .after = with_output(pellarin_output(records, whole_before))},
      {.what = "the first write of the output refused",
       .given = inputs,
       .setup = refusing(refuse(calls, "write", "hcond3.ref", 1, "ENOSPC")),
       .status = 38,
       .message = severe(38, "error during write", 3, "$DIR/hcond3.ref"),
       .context = "pellarin: write hcond3.ref: No space left on device",
       .after = with_output("")},
      {.what = "the output opened for reading only",
       .given = inputs,
       .setup = refusing(refuse(calls, "open", "hcond3.ref", 1, "EACCES")),
       .status = 47,
       .message = severe(47, "write to READONLY file", 3, "$DIR/hcond3.ref"),
       .context = "pellarin: write hcond3.ref: the file could only be opened for reading "
                  "(Permission denied)",
       .after = with_output("")},
  };
  append(rows, uncut_output_rows("hcond3.ref", inputs, "", "", complete));
  run_rows("pellarin", Form::batch, rows, !calls.empty());
}

// ---------------------------------------------------------------------------
// Kestrovan

/// The int32 at byte `at` of `bytes`, least significant byte first: what the tool reads
/// there.
std::int32_t word_at(const std::string& bytes, std::size_t at) {
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i)
    v = (v << 8) | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
  return static_cast<std::int32_t>(v);
}

/// A head record as a program writing most significant byte first leaves it: every
/// four-byte word turned round, the label as it is.
std::string most_significant_first(const std::string& record) {
  std::string r = record;
  for (std::size_t at = 0; at + 4 <= r.size(); at += 4) {
    if (at >= 16 && at < 32) continue;
    std::swap(r[at], r[at + 3]);
    std::swap(r[at + 1], r[at + 2]);
  }
  return r;
}

std::string le_double(double d) {
  std::uint64_t bits = 0;
  std::memcpy(&bits, &d, 8);
  return le32(static_cast<std::uint32_t>(bits)) + le32(static_cast<std::uint32_t>(bits >> 32));
}

/// A head record with 8-byte times: a 52-byte header, then the same heads.
std::string with_eight_byte_times(const std::string& record) {
  return record.substr(0, 8) + le_double(15.0) + le_double(1.0) + record.substr(16, 16) +
         record.substr(32, 12) + record.substr(44);
}

/// A head record as sequential records: the header and the heads each between two
/// four-byte lengths.
std::string with_record_markers(const std::string& record) {
  const std::uint32_t heads = static_cast<std::uint32_t>(record.size() - 44);
  return le32(44) + record.substr(0, 44) + le32(44) + le32(heads) + record.substr(44) + le32(heads);
}

/// Message 408 for a layer above 1.
std::string layer_above_one(std::int32_t layer) {
  return "recio: severe (408): zamt: (2): Subscript #3 of the array HD1 has value " +
         std::to_string(layer) + " which is greater than the upper bound of 1";
}

/// The context of message 408: the header of record `record` (1 for the first) as the
/// tool read it from `bytes`, then what the file looks like.
std::string layer_context(const std::string& bytes, std::size_t record, const std::string& looks) {
  const std::size_t at = (record - 1) * head_record_bytes;
  return "kestrovan: record " + std::to_string(record) + " of bigtrn.hds has time step " +
         std::to_string(word_at(bytes, at)) + ", stress period " +
         std::to_string(word_at(bytes, at + 4)) + ", column count " +
         std::to_string(word_at(bytes, at + 32)) + ", row count " +
         std::to_string(word_at(bytes, at + 36)) + ", layer " +
         std::to_string(word_at(bytes, at + 40)) +
         "; kestrovan reads records of a 44-byte header and 104 x 209 single-precision heads, "
         "one layer, least significant byte first, no record markers: the file looks " +
         looks;
}

TEST(ContextLine, Kestrovan) {
  const std::string heads = four_step_head_file();
  const std::string held = "held content from an earlier run\r\n";
  const std::string hds_path = "$DIR/bigtrn.hds";
  const std::string out_path = "$DIR/Kestrovan.out";
  // Two records before the chosen step: step 1 of periods 342 and 343.
  const std::string before_step =
      head_record(1, 342, 1.0f, 2.0f, 3.0f) + head_record(1, 343, 4.0f, 5.0f, 6.0f);
  // The chosen step, then 20 bytes of the header of record 3.
  const std::string cut_third = heads.substr(0, 2 * head_record_bytes + 20);
  const std::string chosen = head_record(2, 343, 1370.0f, 685.0f, 2740.0f);
  const std::string big_endian = most_significant_first(chosen);
  const std::string eight_byte = with_eight_byte_times(chosen);
  const std::string markers = with_record_markers(chosen);
  const std::string two_layers = chosen + head_record(2, 343, 1370.0f, 685.0f, 2740.0f, 2);
  // What the tool makes of those headers.
  ASSERT_EQ(word_at(big_endian, 40), 1 << 24);
  ASSERT_EQ(word_at(eight_byte, 40), 209);
  ASSERT_EQ(word_at(markers, 0), 44);
  ASSERT_EQ(word_at(markers, 40), 104);
  ASSERT_EQ(word_at(two_layers, head_record_bytes + 40), 2);

  const Files inputs{{"bigtrn.hds", heads}};
  const std::vector<Call> calls = clean_calls("kestrovan", inputs);
  // Only an output that holds bytes is cut: the calls of a clean run over the earlier one.
  Files over_held = inputs;
  over_held["Kestrovan.out"] = held;
  const std::vector<Call> calls_over_held = clean_calls("kestrovan", over_held);
  // A read refused after the first: the position is the bytes the first one took.
  const long first_read = result_of(calls, "read", "bigtrn.hds", 1);
  const bool chosen_read = first_read >= static_cast<long>(2 * head_record_bytes);

  std::vector<Row> rows = {
      {.what = "an empty head file",
       .given = {{"bigtrn.hds", ""}},
       .status = 24,
       .message = severe(24, eof_text, 2, hds_path),
       .context = "kestrovan: bigtrn.hds is empty: it holds no time step 2 of stress period 343",
       .after = {{"bigtrn.hds", ""}, {"Kestrovan.out", ""}}},
      {.what = "an empty head file leaves an earlier output as it was",
       .given = {{"bigtrn.hds", ""}, {"Kestrovan.out", held}},
       .status = 24,
       .message = severe(24, eof_text, 2, hds_path),
       .context = "kestrovan: bigtrn.hds is empty: it holds no time step 2 of stress period 343",
       .after = {{"bigtrn.hds", ""}, {"Kestrovan.out", held}}},
      {.what = "a head file that ends at a record boundary before the chosen step",
       .given = {{"bigtrn.hds", before_step}, {"Kestrovan.out", held}},
       .status = 24,
       .message = severe(24, eof_text, 2, hds_path),
       .context = "kestrovan: bigtrn.hds ends after 2 records (the last is time step 1 of stress "
                  "period 343) without time step 2 of stress period 343",
       .after = {{"bigtrn.hds", before_step}, {"Kestrovan.out", held}}},
      {.what = "the chosen step, then two more records",
       .given = {{"bigtrn.hds", heads}, {"Kestrovan.out", held}},
       .status = 0,
       .after = {{"bigtrn.hds", heads}, {"Kestrovan.out", four_step_output}}},
      {.what = "the chosen step, then a record cut inside its header",
       .given = {{"bigtrn.hds", cut_third}},
       .status = 24,
       .message = severe(24, eof_text, 2, hds_path),
       .context = "kestrovan: record 3 of bigtrn.hds is cut short: the file ends 20 bytes into "
                  "it, where a record has 86988",
       .after = {{"bigtrn.hds", cut_third}, {"Kestrovan.out", four_step_output}}},
      {.what = "a file written most significant byte first",
       .given = {{"bigtrn.hds", big_endian}},
       .status = 408,
       .message = layer_above_one(1 << 24),
       .context = layer_context(big_endian, 1, "written most significant byte first"),
       .after = {{"bigtrn.hds", big_endian}, {"Kestrovan.out", ""}}},
      {.what = "a file with 8-byte times",
       .given = {{"bigtrn.hds", eight_byte}},
       .status = 408,
       .message = layer_above_one(209),
       .context = layer_context(eight_byte, 1,
                                "written with 8-byte reals (a 52-byte header: the counts "
                                "stand 8 bytes later)"),
       .after = {{"bigtrn.hds", eight_byte}, {"Kestrovan.out", ""}}},
      {.what = "a file with record markers",
       .given = {{"bigtrn.hds", markers}},
       .status = 408,
       .message = layer_above_one(104),
       .context = layer_context(markers, 1,
                                "written with record markers (the length 44 before the header)"),
       .after = {{"bigtrn.hds", markers}, {"Kestrovan.out", ""}}},
      // The first layer of the chosen step is a whole record: its differences are
      // written before the second layer stops the run.
      {.what = "a file of two layers per time step",
       .given = {{"bigtrn.hds", two_layers}},
       .status = 408,
       .message = layer_above_one(2),
       .context = layer_context(two_layers, 2, "to hold more than one layer per time step"),
       .after = {{"bigtrn.hds", two_layers}, {"Kestrovan.out", four_step_output}}},
      {.what = "a missing head file",
       .given = {},
       .status = 29,
       .message = severe(29, "file not found", 2, hds_path),
       .context = "kestrovan: open bigtrn.hds: No such file or directory",
       .after = {}},
      {.what = "a read of the head file refused after its first read",
       .given = inputs,
       .setup = refusing(refuse(calls, "read", "bigtrn.hds", 2, "EIO")),
       .status = 39,
       .message = severe(39, "error during read", 2, hds_path),
       .context = "kestrovan: read bigtrn.hds at byte " + std::to_string(first_read) +
                  ": Input/output error",
       .after = {{"bigtrn.hds", heads}, {"Kestrovan.out", chosen_read ? four_step_output : ""}}},
      // The output is held back to the close: the refused write is its first, and the
      // earlier output was cut just before it, where the first record goes.
      {.what = "the write of the output refused",
       .given = {{"bigtrn.hds", heads}, {"Kestrovan.out", held}},
       .setup = refusing(refuse(calls, "write", "Kestrovan.out", 1, "ENOSPC")),
       .status = 38,
       .message = severe(38, "error during write", 3, out_path),
       .context = "kestrovan: write Kestrovan.out: No space left on device",
       .after = {{"bigtrn.hds", heads}, {"Kestrovan.out", ""}}},
      // The cut before the first write refused: the earlier output stays whole.
      {.what = "the cut of the earlier output refused",
       .given = {{"bigtrn.hds", heads}, {"Kestrovan.out", held}},
       .setup = refusing(refuse(calls_over_held, "ftruncate", "Kestrovan.out", 1, "EIO")),
       .status = 38,
       .message = severe(38, "error during write", 3, out_path),
       .context = "kestrovan: ftruncate Kestrovan.out: Input/output error",
       .after = {{"bigtrn.hds", heads}, {"Kestrovan.out", held}}},
      {.what = "the output opened for reading only",
       .given = {{"bigtrn.hds", heads}, {"Kestrovan.out", held}},
       .setup = refusing(refuse(calls, "open", "Kestrovan.out", 1, "EACCES")),
       .status = 47,
       .message = severe(47, "write to READONLY file", 3, out_path),
       .context = "kestrovan: write Kestrovan.out: the file could only be opened for reading "
                  "(Permission denied)",
       .after = {{"bigtrn.hds", heads}, {"Kestrovan.out", held}}},
      // Were descriptor 2 left closed, the head file would be opened on it and receive
      // the report.
      {.what = "standard error closed: the report goes nowhere, not into the head file",
       .given = {{"bigtrn.hds", ""}},
       .setup = stderr_closed(),
       .status = 24,
       .after = {{"bigtrn.hds", ""}, {"Kestrovan.out", ""}}},
  };
  append(rows, uncut_output_rows("Kestrovan.out", inputs, "", "", four_step_output));
  run_rows("kestrovan", Form::batch, rows, !calls.empty());
}

// ---------------------------------------------------------------------------
// Quellbarn

TEST(ContextLine, Quellbarn) {
  const std::string names = "in.dat\nout.dat\n";
  const Files inputs{{"in.dat", quellbarn_in}};
  const std::string read_error = input_prompt + "Error reading array from file in.dat\n";
  const std::string unexpected_end = input_prompt + "Unexpected end encountered to file in.dat\n";
  const std::string end_of_input = "An endfile record was detected in a READ statement (unit=5).";
  // Written up to the output prompt, which is answered no more.
  const std::string up_to_output = input_prompt + "- file in.dat read ok.\n\n" + output_prompt;

  const std::vector<Call> calls = clean_calls("quellbarn", inputs, names);

  const std::string starred = "3 2\n1.0 *2.5 0.05\n100, 7 0.25\n";
  const std::string repeated = "3 2\n1.0 2*-2.5\n100, 7 0.25\n";
  const std::string repeated_out =
      "   1.000000      -2.500000      -2.500000    \r\n"
      "   100.0000       7.000000      0.2500000    \r\n";
  const std::string final_cr = "3 2\n1.0 -2.5 0.05\n100, 7 0.25\r";
  const std::string malformed = "3 2\n1.0 -2.5 0.05\n100, 7x 0.25\n";
  const std::string short_rows = "3 2\n1.0 -2.5 0.05\n100, 7\n";

  std::vector<Row> rows = {
      {.what = "a value beginning with * is a repeat without its count",
       .given = {{"in.dat", starred}},
       .input = names,
       .status = 1,
       .context = "quellbarn: in.dat record 2: \"*2.5\" is not a repeat count (a count of 1 or "
                  "more, then \"*\")",
       .out = read_error,
       .after = {{"in.dat", starred}}},
      {.what = "digits directly before * make a repeat form",
       .given = {{"in.dat", repeated}},
       .input = names,
       .status = 0,
       .out = quellbarn_transcript,
       .after = {{"in.dat", repeated}, {"out.dat", repeated_out}}},
      {.what = "names ending with CR LF",
       .given = inputs,
       .input = "in.dat\r\nout.dat\r\n",
       .status = 0,
       .out = quellbarn_transcript,
       .after = {{"in.dat", quellbarn_in}, {"out.dat", quellbarn_out}}},
      // 2>&1: the console's last line is ended before the context line follows it.
      {.what = "standard error on standard output after a bad header",
       .given = {{"in.dat", "3.0 2\n"}},
       .input = names,
       .setup = stderr_on_stdout(),
       .status = 1,
       .out = read_error + "quellbarn: in.dat record 1: \"3.0\" is not an integer\n",
       .after = {{"in.dat", "3.0 2\n"}}},
      {.what = "a last name without LF keeps its final CR",
       .given = inputs,
       .input = "in.dat\r",
       .status = 12,
       .said = refused_name("in.dat\\x0D", "the input file"),
       .message = end_of_input,
       .context = "quellbarn: standard input ended after \"in.dat\\x0D\", which could not be "
                  "opened: No such file or directory",
       .out = input_prompt + input_prompt,
       .after = inputs},
      {.what = "a last row without LF keeps its final CR in the last value",
       .given = {{"in.dat", final_cr}},
       .input = names,
       .status = 1,
       .context = "quellbarn: in.dat record 3: \"0.25\\r\" is not a number",
       .out = read_error,
       .after = {{"in.dat", final_cr}}},
      {.what = "standard output closed: the dialogue is discarded",
       .given = inputs,
       .input = names,
       .setup = stdout_closed(),
       .status = 0,
       .out = "",
       .after = {{"in.dat", quellbarn_in}, {"out.dat", quellbarn_out}}},
      // Were descriptor 2 left closed, in.dat would be opened on it and receive the
      // words for its malformed value.
      {.what = "standard error closed: the words go nowhere, not into in.dat",
       .given = {{"in.dat", malformed}},
       .input = names,
       .setup = stderr_closed(),
       .status = 1,
       .out = read_error,
       .after = {{"in.dat", malformed}}},
      {.what = "text that is not a number in a row",
       .given = {{"in.dat", malformed}},
       .input = names,
       .status = 1,
       .context = "quellbarn: in.dat record 3: \"7x\" is not a number",
       .out = read_error,
       .after = {{"in.dat", malformed}}},
      {.what = "rows that end before the last value",
       .given = {{"in.dat", short_rows}},
       .input = names,
       .status = 1,
       .context = "quellbarn: in.dat ends after record 3",
       .out = unexpected_end,
       .after = {{"in.dat", short_rows}}},
      {.what = "standard input ends after a name that named no file",
       .given = inputs,
       .input = "nosuch.dat\n",
       .status = 12,
       .said = refused_name("nosuch.dat", "the input file"),
       .message = end_of_input,
       .context = "quellbarn: standard input ended after \"nosuch.dat\", which could not be "
                  "opened: No such file or directory",
       .out = input_prompt + input_prompt,
       .after = inputs},
      {.what = "a name that opened nothing is forgotten once a name opens",
       .given = inputs,
       .input = "nosuch.dat\nin.dat\n",
       .status = 12,
       .said = refused_name("nosuch.dat", "the input file"),
       .message = end_of_input,
       .context = "quellbarn: standard input ended before the name of the output file was given",
       .out = input_prompt + up_to_output,
       .after = inputs},
      // Standard input ends before a name is given: the words say which.
      {.what = "standard input empty at the first prompt",
       .given = inputs,
       .input = "",
       .status = 12,
       .message = end_of_input,
       .context = "quellbarn: standard input ended before the name of the input file was given",
       .out = input_prompt,
       .after = inputs},
      {.what = "standard input ends at the layer's question for a blank name",
       .given = inputs,
       .input = "\n",
       .status = 12,
       .message = end_of_input,
       .context = "quellbarn: standard input ended before a name for unit 10 was given, asked "
                  "for because the name of the input file was blank",
       .out = input_prompt + "Please enter file name\n UNIT 10:",
       .after = inputs},
      // Each name refused under a script is said when it is refused, so that a script
      // sees which of its lines was taken for which name.
      {.what = "two names refused, then one that opens",
       .given = inputs,
       .input = "nosuch.dat\n out.dat\nin.dat\nout.dat\n",
       .status = 0,
       .said = refused_name("nosuch.dat", "the input file") +
               refused_name(" out.dat", "the input file"),
       .out = input_prompt + input_prompt + quellbarn_transcript,
       .after = {{"in.dat", quellbarn_in}, {"out.dat", quellbarn_out}}},
      // Names are shown with their control bytes escaped, on standard error and in the
      // dialogue: none can move the cursor or start a line of its own.
      {.what = "a refused name holding an escape sequence and a line end",
       .given = inputs,
       .input = std::string("no\x1B[2J\rrecio: severe\n"),
       .status = 12,
       .said = refused_name("no\\x1B[2J\\x0Drecio: severe", "the input file"),
       .message = end_of_input,
       .context = "quellbarn: standard input ended after \"no\\x1B[2J\\x0Drecio: severe\", which "
                  "could not be opened: No such file or directory",
       .out = input_prompt + input_prompt,
       .after = inputs},
      {.what = "names holding a tab and an escape in the dialogue",
       .given = {{"in\tx.dat", quellbarn_in}},
       .input = "in\tx.dat\nout\x1B.dat\n",
       .status = 0,
       .out = input_prompt + "- file in\\x09x.dat read ok.\n\n" + output_prompt +
              "- file out\\x1B.dat read ok.\n",
       .after = {{"in\tx.dat", quellbarn_in}, {"out\x1B.dat", quellbarn_out}}},
      // The words name the cause that applies.
      {.what = "a name holding a NUL byte",
       .given = inputs,
       .input = std::string("in\0x.dat\n", 10),
       .status = 8,
       .message = "The value of the FILE specifier in an OPEN statement is invalid (unit=10).",
       .context = "quellbarn: \"in\\x00x.dat\" holds a NUL byte, which no file name can hold",
       .out = input_prompt,
       .after = inputs},
      {.what = "a name with two slashes in a row",
       .given = inputs,
       .input = "in//x.dat\n",
       .status = 8,
       .message = "The value of the FILE specifier in an OPEN statement is invalid (unit=10).",
       .context = "quellbarn: \"in//x.dat\" is not a file name (a \"/\" or \"\\\" ends it, "
                  "follows a blank or stands before another)",
       .out = input_prompt,
       .after = inputs},
      {.what = "a directory for the array file",
       .given = {},
       .input = "sub\n",
       .entry = Entry::directory,
       .entry_name = "sub",
       .status = 8,
       .message = "An I/O statement cannot be executed for a directory (unit=10).",
       .context = "quellbarn: open \"sub\": Is a directory",
       .out = input_prompt,
       .after = {}},
      {.what = "the read of the array file refused",
       .given = inputs,
       .input = names,
       .setup = refusing(refuse(calls, "read", "in.dat", 1, "EIO")),
       .status = 12,
       .message = refused_call("read", EIO, 10),
       .context = "quellbarn: read in.dat at record 1: Input/output error",
       .out = input_prompt,
       .after = inputs},
      {.what = "the write of the output refused",
       .given = inputs,
       .input = names,
       .setup = refusing(refuse(calls, "write", "out.dat", 1, "ENOSPC")),
       .status = 12,
       .message = refused_call("write", ENOSPC, 20),
       .context = "quellbarn: write out.dat: No space left on device",
       .out = up_to_output,
       .after = {{"in.dat", quellbarn_in}, {"out.dat", ""}}},
  };
  append(rows, uncut_output_rows("out.dat", inputs, names, quellbarn_transcript, quellbarn_out));
  run_rows("quellbarn", Form::console, rows, !calls.empty());
}

} // namespace
