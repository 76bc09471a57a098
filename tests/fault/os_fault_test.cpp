// The fault matrix: every system call of a small run of each tool refused in turn.
//
// A clean run logs the calls the OS layer makes (RECIO_FAULT_TRACE). Then, for each
// logged call in turn, the tool runs again with that call refused (RECIO_FAULT_PLAN):
// EIO and ENOSPC for every call, EACCES and EMFILE as well at an open, EACCES at both
// the open and its read-only retry, and EINTR, which the layer must retry unseen. Each
// run is checked for its message line, exit status, standard output and the bytes of
// every file in its directory.
#include "fault/fault_support.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace fault;

// One refused call of a matrix run.
struct Fault {
  const std::vector<Call>& clean; ///< the log of the clean run
  std::size_t index;              ///< the refused call's place in it
  int code;                       ///< the errno it is refused with
  bool retry_refused;             ///< an open whose read-only retry is refused as well

  const Call& call() const { return clean[index]; }
  /// 1 for the first call of this kind on this file in the clean run, and so on.
  int ordinal_on_file() const {
    int n = 0;
    for (std::size_t i = 0; i <= index; ++i)
      if (clean[i].op == call().op && clean[i].name == call().name) ++n;
    return n;
  }
  /// Bytes that the calls of kind `op` on the file `name` returned before the refused one.
  std::size_t bytes_before(const std::string& op, const std::string& name) const {
    std::size_t n = 0;
    for (std::size_t i = 0; i < index; ++i)
      if (clean[i].op == op && clean[i].name == name && clean[i].result > 0)
        n += static_cast<std::size_t>(clean[i].result);
    return n;
  }
  /// Whether a call of kind `op` on the file `name` came before the refused one.
  bool after(const std::string& op, const std::string& name) const {
    for (std::size_t i = 0; i < index; ++i)
      if (clean[i].op == op && clean[i].name == name) return true;
    return false;
  }
  /// An open that ends up refused: anything but EACCES, or EACCES with its retry refused.
  bool open_fails() const { return call().op == "open" && (code != EACCES || retry_refused); }
  /// An open that EACCES turned into a read-only connection.
  bool opened_read_only() const { return call().op == "open" && code == EACCES && !retry_refused; }
};

struct Outcome {
  int status = 0;
  std::string message; ///< first line of standard error; empty when nothing is printed
  std::string out;     ///< standard output
  Files files;         ///< every file of the run's directory
};

struct Matrix {
  std::string tool;
  std::string input; ///< standard input
  std::function<void(const TempDir&)> lay_out;
  std::function<Outcome(const TempDir&)> clean;
  std::function<Outcome(const Fault&, const TempDir&)> expect;
  bool console_set = false; ///< diagnostics in the header-stripping tool's form
};

// A refused query changes nothing a run shows: the directory test of an open (the open
// itself has made it), whether a standard stream is open (only "closed" is acted on),
// whether standard output is a terminal (here it never is) and the working directory
// (which only lengthens the names in messages, and a clean run prints none).
bool is_query(const Call& c) {
  return c.op == "fstat" || c.op == "stat" || c.op == "fcntl" || c.op == "isatty" ||
         c.op == "getcwd" || c.op == "sigaction";
}

// Message and number of an open refused in the batch convention set.
int open_message(int code) { return code == EACCES ? 9 : 30; }
std::string open_text(int code) {
  return code == EACCES ? "permission to access file denied" : "open failure";
}

std::string errno_name(int code) {
  switch (code) {
  case EIO: return "EIO";
  case ENOSPC: return "ENOSPC";
  case EACCES: return "EACCES";
  case EMFILE: return "EMFILE";
  case EINTR: return "EINTR";
  }
  return std::to_string(code);
}

void check(const Result& r, const Outcome& want, bool console_set) {
  if (want.message.empty()) {
    EXPECT_EQ(r.status, want.status);
    EXPECT_EQ(r.err, "");
  } else if (console_set) {
    expect_diagnostic(r, want.status, want.message);
  } else {
    expect_severe(r, want.status, want.message);
  }
  EXPECT_EQ(r.out, want.out);
}

void run_matrix(const Matrix& m) {
  TempDir logs;
  TempDir first;
  m.lay_out(first);
  ChildSetup logged;
  logged.trace = (logs / "clean.log").string();
  const Result clean_run = run_tool(m.tool, first, m.input, logged);
  if (!seam_compiled_in(logged.trace))
    GTEST_SKIP() << "the tools were built without RECIO_FAULT_INJECTION";
  {
    SCOPED_TRACE("clean run");
    check(clean_run, m.clean(first), m.console_set);
    expect_files(snapshot(first), m.clean(first).files);
  }
  const std::vector<Call> clean = read_calls(logged.trace);
  ASSERT_FALSE(clean.empty());

  int run_number = 0;
  for (std::size_t i = 0; i < clean.size(); ++i) {
    const Call& c = clean[i];
    int nth = 0;
    for (std::size_t j = 0; j <= i; ++j)
      if (clean[j].op == c.op) ++nth;

    struct Variant {
      int code;
      bool retry_refused;
    };
    std::vector<Variant> variants{{EIO, false}, {ENOSPC, false}, {EINTR, false}};
    if (c.op == "open")
      variants.insert(variants.end(), {{EACCES, false}, {EMFILE, false}, {EACCES, true}});

    for (const Variant& v : variants) {
      std::string plan = c.op + ":" + std::to_string(nth) + ":" + errno_name(v.code);
      // The read-only retry is the open right after the refused one.
      if (v.retry_refused) plan += ",open:" + std::to_string(nth + 1) + ":EACCES";
      SCOPED_TRACE(m.tool + " with " + plan + " (" + c.op + " of " + c.name + ")");

      TempDir dir;
      m.lay_out(dir);
      ChildSetup s;
      s.plan = plan;
      s.trace = (logs / ("run-" + std::to_string(++run_number) + ".log")).string();
      const Result r = run_tool(m.tool, dir, m.input, s);

      // The planned refusals were met, on the file of the clean run's call.
      const std::vector<Call> calls = read_calls(s.trace);
      std::size_t injected = 0;
      for (const Call& logged_call : calls) {
        if (!logged_call.injected) continue;
        ++injected;
        EXPECT_EQ(logged_call.name, c.name);
      }
      EXPECT_EQ(injected, v.retry_refused ? 2u : 1u);

      const Fault f{clean, i, v.code, v.retry_refused};
      const Outcome want = m.expect(f, dir);
      check(r, want, m.console_set);
      expect_files(snapshot(dir), want.files);
    }
  }
}

// ---------------------------------------------------------------------------
// Ombrel: a header and three lines in each listing

const Files ombrel_inputs{{"flowfrontface.dat", front_listing},
                          {"flowrightface.dat", right_listing}};

Outcome ombrel_clean(const TempDir&) {
  return {0, "", ombrel_echo(), plus(ombrel_inputs, "Ombrel_Report.out", ombrel_report)};
}

Outcome ombrel_expect(const Fault& f, const TempDir& dir) {
  const Call& c = f.call();
  const std::string front = abs_path(dir, "flowfrontface.dat");
  const std::string right = abs_path(dir, "flowrightface.dat");
  const std::string report = abs_path(dir, "Ombrel_Report.out");
  const std::string echo_front = echo_of_lines(front_listing);
  const std::string echo_all = ombrel_echo();
  const Files with_report = plus(ombrel_inputs, "Ombrel_Report.out", ombrel_report);
  const Outcome clean = ombrel_clean(dir);

  // An interrupted call is repeated; a refused status query at open only costs the
  // directory test, which the open itself has already made.
  if (f.code == EINTR || is_query(c)) return clean;

  auto fail = [](int n, const std::string& text, int unit, const std::string& path,
                 const std::string& out, const Files& files) {
    return Outcome{n, severe(n, text, unit, path), out, files};
  };
  auto open_failure = [&](int unit, const std::string& path, const std::string& out) {
    return fail(open_message(f.code), open_text(f.code), unit, path, out, ombrel_inputs);
  };

  if (c.name == "flowfrontface.dat") {
    if (c.op == "open") return f.open_fails() ? open_failure(111, front, "") : clean;
    if (c.op == "read" && !f.after("lseek", "flowfrontface.dat")) {
      // A refused read while counting is a failure of the run: the count would
      // otherwise end short and the means of fewer output times pass for a result.
      return fail(39, "error during read", 111, front, "", ombrel_inputs);
    }
    if (c.op == "lseek") return fail(20, "REWIND error", 111, front, "", ombrel_inputs);
    if (c.op == "read") return fail(39, "error during read", 111, front, "", ombrel_inputs);
    if (c.op == "close") return fail(28, "CLOSE error", 111, front, echo_front, ombrel_inputs);
  }
  if (c.name == "flowrightface.dat") {
    if (c.op == "open") return f.open_fails() ? open_failure(111, right, echo_front) : clean;
    if (c.op == "read") return fail(39, "error during read", 111, right, echo_front, ombrel_inputs);
    if (c.op == "close") return fail(28, "CLOSE error", 111, right, echo_all, ombrel_inputs);
  }
  if (c.name == "Ombrel_Report.out") {
    if (f.open_fails()) return open_failure(100, report, echo_all);
    // Opened for reading only (and created): the first record written is refused.
    if (f.opened_read_only())
      return fail(47, "write to READONLY file", 100, report, echo_all,
                  plus(ombrel_inputs, "Ombrel_Report.out", ""));
    if (c.op == "write")
      return fail(38, "error during write", 100, report, echo_all,
                  plus(ombrel_inputs, "Ombrel_Report.out", ""));
    // The file is cut where the records go just before they are written: a refused cut
    // writes nothing.
    if (c.op == "ftruncate")
      return fail(38, "error during write", 100, report, echo_all,
                  plus(ombrel_inputs, "Ombrel_Report.out", ""));
    // The records are in the file; closing it is refused.
    if (c.op == "close") return fail(28, "CLOSE error", 100, report, echo_all, with_report);
  }
  if (c.name == "fd:1" && c.op == "write") {
    // The echo goes out before every open: a refused write stops the run before the
    // next file is opened, so the report is never created. What went out before stays.
    return fail(38, "error during write", -1, "stdout",
                echo_all.substr(0, f.bytes_before("write", "fd:1")), ombrel_inputs);
  }
  ADD_FAILURE() << "no expectation for " << c.op << " of " << c.name;
  return clean;
}

TEST(OmbrelFaults, EveryCallRefusedInTurn) {
  run_matrix({"ombrel", "",
              [](const TempDir& dir) {
                dir.write("flowfrontface.dat", front_listing);
                dir.write("flowrightface.dat", right_listing);
              },
              ombrel_clean, ombrel_expect});
}

// ---------------------------------------------------------------------------
// Pellarin: an array file larger than one read of the layer's buffer, and an output
// larger than the output it holds back

const Files pellarin_inputs{{"TValues.dat", pellarin_tvalues}, {"hcond2.ref", hcond2}};

Outcome pellarin_clean(const TempDir&) {
  return {0, "", "", plus(pellarin_inputs, "hcond3.ref", hcond3)};
}

// Records of the array file that lie wholly in its first `bytes` bytes.
std::size_t records_within(std::size_t bytes) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < bytes && i < hcond2.size(); ++i)
    if (hcond2[i] == '\n') ++n;
  return n;
}

Outcome pellarin_expect(const Fault& f, const TempDir& dir) {
  const Call& c = f.call();
  const std::string output = abs_path(dir, "hcond3.ref");
  if (f.code == EINTR || is_query(c)) return pellarin_clean(dir);

  auto fail = [](int n, const std::string& text, int unit, const std::string& path,
                 const Files& files) {
    return Outcome{n, severe(n, text, unit, path), "", files};
  };
  auto output_of = [&](const std::string& bytes) {
    return plus(pellarin_inputs, "hcond3.ref", bytes);
  };
  const std::string path = abs_path(dir, c.name);
  const int unit = c.name == "TValues.dat" ? 1 : c.name == "hcond2.ref" ? 2 : 3;

  if (c.op == "open") {
    if (f.open_fails())
      return fail(open_message(f.code), open_text(f.code), unit, path, pellarin_inputs);
    if (unit != 3) return pellarin_clean(dir);
    return fail(47, "write to READONLY file", 3, output, output_of(""));
  }
  if (c.op == "read") {
    // The records read before the refusal have been copied, and the failure path
    // writes what the output unit still holds back.
    const std::size_t copied = unit == 2 ? records_within(f.bytes_before("read", "hcond2.ref")) : 0;
    return fail(39, "error during read", unit, path,
                output_of(pellarin_output(pellarin_records, copied)));
  }
  if (c.op == "write" || c.op == "ftruncate") {
    // What earlier writes passed to the file stays; what the refused write carried is
    // lost. The cut comes just before the first write: refused, it lets none through.
    return fail(38, "error during write", 3, output,
                output_of(hcond3.substr(0, f.bytes_before("write", "hcond3.ref"))));
  }
  if (c.op == "close") return fail(28, "CLOSE error", unit, path, output_of(hcond3));
  ADD_FAILURE() << "no expectation for " << c.op << " of " << c.name;
  return pellarin_clean(dir);
}

TEST(PellarinFaults, EveryCallRefusedInTurn) {
  run_matrix({"pellarin", "",
              [](const TempDir& dir) {
                dir.write("TValues.dat", pellarin_tvalues);
                dir.write("hcond2.ref", hcond2);
              },
              pellarin_clean, pellarin_expect});
}

// ---------------------------------------------------------------------------
// Kestrovan: four saved time steps, the second the chosen one

const std::string head_file = four_step_head_file();

Outcome kestrovan_clean(const TempDir&) {
  return {0, "", "", {{"bigtrn.hds", head_file}, {"Kestrovan.out", four_step_output}}};
}

Outcome kestrovan_expect(const Fault& f, const TempDir& dir) {
  const Call& c = f.call();
  const std::string output = abs_path(dir, "Kestrovan.out");
  if (f.code == EINTR || is_query(c)) return kestrovan_clean(dir);

  auto fail = [](int n, const std::string& text, int unit, const std::string& path,
                 const Files& files) {
    return Outcome{n, severe(n, text, unit, path), "", files};
  };
  const Files no_output{{"bigtrn.hds", head_file}};
  auto output_of = [&](const std::string& bytes) {
    return plus(no_output, "Kestrovan.out", bytes);
  };
  const std::string path = abs_path(dir, c.name);
  const int unit = c.name == "bigtrn.hds" ? 2 : 3;

  if (c.op == "open") {
    if (f.open_fails()) return fail(open_message(f.code), open_text(f.code), unit, path, no_output);
    if (unit == 2) return kestrovan_clean(dir);
    return fail(47, "write to READONLY file", 3, output, output_of(""));
  }
  if (c.op == "read") {
    // The two records are written once the chosen step's heads are all in; the failure
    // path passes them to the file.
    const bool chosen_step_read = f.bytes_before("read", "bigtrn.hds") >= 2 * head_record_bytes;
    return fail(39, "error during read", 2, path,
                output_of(chosen_step_read ? four_step_output : ""));
  }
  if (c.op == "write" || c.op == "ftruncate")
    return fail(38, "error during write", 3, output,
                output_of(four_step_output.substr(0, f.bytes_before("write", "Kestrovan.out"))));
  if (c.op == "close") return fail(28, "CLOSE error", unit, path, output_of(four_step_output));
  ADD_FAILURE() << "no expectation for " << c.op << " of " << c.name;
  return kestrovan_clean(dir);
}

TEST(KestrovanFaults, EveryCallRefusedInTurn) {
  run_matrix({"kestrovan", "", [](const TempDir& dir) { dir.write("bigtrn.hds", head_file); },
              kestrovan_clean, kestrovan_expect});
}

// ---------------------------------------------------------------------------
// Quellbarn: the dialogue of the three-record example

Outcome quellbarn_clean(const TempDir&) {
  return {0, "", quellbarn_transcript, {{"in.dat", quellbarn_in}, {"out.dat", quellbarn_out}}};
}

Outcome quellbarn_expect(const Fault& f, const TempDir& dir) {
  const Call& c = f.call();
  if (f.code == EINTR || is_query(c)) return quellbarn_clean(dir);

  // Standard output holds what was passed to it before the refused call; the console
  // passes every record on at once.
  const std::string out = quellbarn_transcript.substr(0, f.bytes_before("write", "fd:1"));
  const Files no_output{{"in.dat", quellbarn_in}};
  const Files finished{{"in.dat", quellbarn_in}, {"out.dat", quellbarn_out}};
  auto diagnostic = [&](const std::string& call, int code, int unit, const Files& files) {
    return Outcome{12, refused_call(call, code, unit), out, files};
  };

  if (c.name == "fd:1") {
    // Refused console output: the output file is complete when it was closed before.
    return diagnostic("write", f.code, 6, f.after("close", "out.dat") ? finished : no_output);
  }
  if (c.name == "fd:0") return diagnostic("read", f.code, 5, no_output);
  if (c.name == "in.dat") {
    if (c.op == "open" && !f.open_fails()) return quellbarn_clean(dir);
    return diagnostic(c.op, f.code, 10, no_output);
  }
  if (c.name == "out.dat") {
    if (c.op == "open" && f.open_fails()) return diagnostic("open", f.code, 20, no_output);
    // Opened for reading only: the output held back is refused when the unit is closed.
    if (c.op == "open")
      return diagnostic("write", EBADF, 20, {{"in.dat", quellbarn_in}, {"out.dat", ""}});
    // The cut before the first write, or that write, refused: nothing reaches the file.
    if (c.op == "write" || c.op == "ftruncate")
      return diagnostic(c.op, f.code, 20, {{"in.dat", quellbarn_in}, {"out.dat", ""}});
    return diagnostic(c.op, f.code, 20, finished);
  }
  ADD_FAILURE() << "no expectation for " << c.op << " of " << c.name;
  return quellbarn_clean(dir);
}

TEST(QuellbarnFaults, EveryCallRefusedInTurn) {
  run_matrix({"quellbarn", "in.dat\nout.dat\n",
              [](const TempDir& dir) { dir.write("in.dat", quellbarn_in); }, quellbarn_clean,
              quellbarn_expect, /*console_set=*/true});
}

} // namespace
