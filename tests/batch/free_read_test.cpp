// Free-format, whole-record and text-variable read statements over small files.
#include "support/test_bytes.h"
#include "support/tool_run.h"

#include "core/free_scan.h"
#include "os/os_file.h"

#include <recio/recio.h>

#include <gtest/gtest.h>

#include <bit>
#include <cerrno>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

using recio::FreeItem;
using recio::IoStatus;
using test_support::failure_pattern;

// The unit that the read helpers below use without being told. The statements that are expected to
// end the process run on unit 8 in a child.
constexpr int unit = 7;
constexpr char unset = '#';   // fills a text item before a read, so that a kept item shows
constexpr double kept = 99.0; // the same for real items

struct TextRead {
  IoStatus status;
  // The items as the statement left them: an item that got no value is still full of the unset
  // character.
  std::vector<std::string> values;
};

// One read_free statement of `count` text items of `length` bytes each.
TextRead read_texts(std::size_t count, std::size_t length) {
  // All buffers exist at full length before the items are made from them. The items write into
  // these strings, so the vector must not grow or move until the statement is done.
  std::vector<std::string> buffers(count, std::string(length, unset));
  std::vector<FreeItem> items;
  for (auto& b : buffers) items.push_back(FreeItem::text(b));
  // No case expects this value, so a statement that forgets to store its status shows up.
  IoStatus status = 12345;
  recio::read_free(unit, items, &status);
  return {status, buffers};
}

struct RealRead {
  IoStatus status;
  std::vector<double> values;
};

// One read_free statement of `count` 8-byte real items, each holding `kept` before.
RealRead read_reals(std::size_t count) {
  // As with the text buffers, the vector has its final size before the items refer to its
  // elements.
  std::vector<double> values(count, kept);
  std::vector<FreeItem> items;
  for (auto& v : values) items.push_back(FreeItem::real8(v));
  IoStatus status = 12345;
  recio::read_free(unit, items, &status);
  return {status, values};
}

// One whole-record read into a text item of `length` bytes.
TextRead read_whole(std::size_t length) {
  std::string buffer(length, unset);
  // One buffer serves as the whole target: a record shorter than length comes back padded with
  // blanks, so no unset character remains after a successful read.
  IoStatus status = 12345;
  recio::read_record(unit, buffer, &status);
  return {status, {buffer}};
}

std::string padded(std::string s, std::size_t length) {
  // Fills with blanks up to length, as a read does with a short value. It would also cut a longer
  // string, so callers choose a length that holds the expected text.
  s.resize(length, ' ');
  return s;
}

// The members are public because run_text_cases, a free function, opens files through the fixture.
class FreeRead : public ::testing::Test {
public:
  void TearDown() override {
    // Restores the real system calls before the units are closed, also when an ASSERT left a test
    // with a refusing read still installed.
    recio::reset_os_calls();
    recio::close_all_units();
  }

  // Writes `bytes` to a new file in the scratch directory; returns its absolute path.
  std::string make_file(const std::string& bytes) {
    // The counter gives each file a name of its own, so a table that opens many files in one test
    // does not overwrite an earlier one.
    std::string name = "in" + std::to_string(files_++) + ".txt";
    dir_.write(name, bytes);
    return (dir_ / name).string();
  }

  // Writes `bytes` to a new file and connects the test unit to it.
  std::string open_file(const std::string& bytes) {
    std::string path = make_file(bytes);
    // Table loops connect the same unit again and again. It is released first, and on the first
    // call there is nothing to release.
    recio::close_unit(unit);
    recio::open_unit(unit, path, recio::OpenStatus::old);
    return path;
  }

private:
  tool_run::TempDir dir_;
  int files_ = 0;
};

// ---------------------------------------------------------------------------
// Record cutting

struct CutCase {
  const char* what;
  std::string bytes;
  std::vector<std::string> whole;  // records as whole-record reads see them
  std::vector<std::string> values; // one-item free-format reads, in turn
};

// Reads each file twice, by whole records and then by free-format values. The line end takes at
// most one CR with it: "ab\r\r\n" leaves "ab\r" as the whole record, while the free-format read
// treats the CR that is left as a blank and gives "ab".
TEST_F(FreeRead, RecordCutting) {
  const CutCase cases[] = {
      {"LF", "ab\ncd\n", {"ab", "cd"}, {"ab", "cd"}},
      {"CR LF", "ab\r\ncd\r\n", {"ab", "cd"}, {"ab", "cd"}},
      {"CR CR LF keeps one CR whole", "ab\r\r\ncd\r\r\n", {"ab\r", "cd\r"}, {"ab", "cd"}},
      {"last line without LF", "ab\ncd", {"ab", "cd"}, {"ab", "cd"}},
      {"empty file", "", {}, {}},
      {"a lone LF is one empty record", "\n", {""}, {}},
      {"blank records", "\n  \n\t\n\r\n", {"", "  ", "\t", ""}, {}},
      {"CR inside and other bytes pass", "a\rb\tc\x80\xff\n", {"a\rb\tc\x80\xff"}, {"a"}},
      {"CR at the start of a record", "ab\n\rcd\n", {"ab", "\rcd"}, {"ab", "cd"}},
  };
  // Longer than the longest record in the table, so each comparison also covers the padding.
  constexpr std::size_t length = 12;
  for (const CutCase& c : cases) {
    SCOPED_TRACE(c.what);
    open_file(c.bytes);
    for (const std::string& expected : c.whole) {
      TextRead r = read_whole(length);
      ASSERT_EQ(r.status, 0);
      EXPECT_EQ(r.values[0], padded(expected, length));
    }
    EXPECT_EQ(read_whole(length).status, -1);
    EXPECT_EQ(read_whole(length).status, -1) << "a unit at its end stays there";

    // Takes the unit back from its end to the first record, so both kinds of read see the same
    // bytes.
    recio::rewind_unit(unit);
    for (const std::string& expected : c.values) {
      TextRead r = read_texts(1, length);
      ASSERT_EQ(r.status, 0);
      EXPECT_EQ(r.values[0], padded(expected, length));
    }
    // The end comes after a different number of reads than before: the four blank records are four
    // whole records but hold no value, so the first free-format read already reaches the end.
    EXPECT_EQ(read_texts(1, length).status, -1);
  }
}

// The input buffer holds 256 KiB; records around and far beyond that size are read whole.
TEST_F(FreeRead, LongRecordsAreReadWhole) {
  constexpr std::size_t kib = 1024;
  struct Case {
    std::string prefix;
    std::size_t length;
  };
  // The lengths put the line end on either side of the buffer's edge. With "first\n" taking six
  // bytes, a record of 256 KiB less 6 ends exactly where the first buffer does, and its LF is the
  // first byte of the next one. The last two cases span several buffers.
  const Case cases[] = {
      {"", 256 * kib - 1},
      {"", 256 * kib},
      {"", 256 * kib + 1},
      {"first\n", 256 * kib - 6},
      {"first\n", 3 * 256 * kib + 5},
      {"", 5 * kib * kib + 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("record of " + std::to_string(c.length) + " bytes after \"" + c.prefix + "\"");
    std::string record(c.length, 'x');
    // Different first and last characters make a lost, repeated or shifted end visible in a record
    // that is otherwise uniform.
    record.front() = '<';
    record.back() = '>';
    open_file(c.prefix + record + "\nv\n");
    if (!c.prefix.empty()) {
      ASSERT_EQ(read_whole(8).status, 0);
    }
    // Three bytes more than the record holds, so the result must show its true end followed by
    // three blanks.
    TextRead r = read_whole(c.length + 3);
    ASSERT_EQ(r.status, 0);
    // Compared inside EXPECT_TRUE so that a failure does not print two strings of up to five
    // megabytes.
    EXPECT_TRUE(r.values[0] == record + "   ") << "the long record was not read whole";
    // Finding v here shows that the long record used up its own line end and nothing beyond it.
    r = read_whole(2);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.values[0], "v ");

    // The growable form keeps the whole record and pads only a short one.
    recio::rewind_unit(unit);
    if (!c.prefix.empty()) {
      ASSERT_EQ(read_whole(8).status, 0);
    }
    std::string line;
    IoStatus status = 1;
    // 80 is the least length of the result, not a limit. The long record makes the string grow,
    // and the next call brings the same string back down to 80 characters with v in front.
    recio::read_record(unit, line, 80, &status);
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(line == record) << "length " << line.size();
    recio::read_record(unit, line, 80, &status);
    EXPECT_EQ(line, padded("v", 80));

    // A free-format read finds a value behind a long run of blanks in one record.
    open_file(c.prefix + std::string(c.length, ' ') + "w\nv\n");
    TextRead f = read_texts(1, 2);
    EXPECT_EQ(f.status, 0);
    // With a prefix the first value is the word first, cut to the two characters of the item, and
    // w comes with the next read. Without one, w is reached directly behind the blanks.
    EXPECT_EQ(f.values[0], c.prefix.empty() ? "w " : "fi");
    if (!c.prefix.empty()) {
      f = read_texts(1, 2);
      EXPECT_EQ(f.values[0], "w ");
    }
    f = read_texts(1, 2);
    EXPECT_EQ(f.values[0], "v ");
    EXPECT_EQ(read_texts(1, 2).status, -1);
  }
}

// ---------------------------------------------------------------------------
// How many records a statement consumes

TEST_F(FreeRead, StatusSequences) {
  struct Case {
    const char* what;
    std::string bytes;
    std::vector<std::string> values; // one per successful read; then end of file
  };
  // Each read takes one value and drops the rest of its record. Records without a value are passed
  // over on the way, which is why four records of which one holds a value give a single success.
  const Case cases[] = {
      {"five lines", "one\ntwo\nthree\nfour\nfive\n", {"one", "two", "three", "four", "five"}},
      {"empty records are passed over", "a\n\n\nb\n", {"a", "b"}},
      {"records of blanks too", "  \t\na\n \r\n", {"a"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    open_file(c.bytes);
    std::vector<IoStatus> statuses;
    std::vector<std::string> values;
    // Ends at the first status other than 0, so the loop relies on the unit reporting its end.
    for (;;) {
      TextRead r = read_texts(1, 5);
      statuses.push_back(r.status);
      if (r.status != 0) break;
      values.push_back(r.values[0]);
    }
    // One 0 for each value and a single -1 after them, so a blank record that counted as a read of
    // its own would make the list too long.
    std::vector<IoStatus> expected(c.values.size(), 0);
    expected.push_back(-1);
    EXPECT_EQ(statuses, expected);
    std::vector<std::string> expected_values;
    for (const auto& v : c.values) expected_values.push_back(padded(v, 5));
    EXPECT_EQ(values, expected_values);
  }
}

struct TextCase {
  const char* what;
  std::string bytes;
  // May be more than the values in the first record; the statement then goes on to the following
  // ones.
  std::size_t items;
  std::size_t length;
  IoStatus status;
  // Unset characters in an entry mark an item that must keep its text.
  std::vector<std::string> values; // all items; left unchecked when empty
  std::string next;                // what the next one-item read takes; empty: end of file
};

// Runs one statement on each file and then a second one with a single item. That second read shows
// where the first left the unit: after "a b / c\nnext\n" it must find next, because the slash ends
// the statement and the rest of its record is dropped.
void run_text_cases(FreeRead& fixture, const std::vector<TextCase>& cases) {
  for (const TextCase& c : cases) {
    SCOPED_TRACE(c.what);
    fixture.open_file(c.bytes);
    TextRead r = read_texts(c.items, c.length);
    EXPECT_EQ(r.status, c.status);
    // The refused reads leave the list empty, since the content of an item after a failure is not
    // laid down here.
    if (!c.values.empty()) {
      EXPECT_EQ(r.values, c.values);
    }
    TextRead n = read_texts(1, 8);
    if (c.next.empty()) {
      EXPECT_EQ(n.status, -1);
    } else {
      EXPECT_EQ(n.status, 0);
      EXPECT_EQ(n.values[0], padded(c.next, 8));
    }
  }
}

// Null values and repeats interact. In "3* x" three items keep their text and the fourth takes x.
// In "2*,x" the comma closes the repeated null and adds no null of its own, so x goes to the third
// item. "3*ab" with two items leaves one repetition over, which the next statement does not
// inherit. A quoted value may cross records, joined without a character between; a plain word ends
// with its record.
TEST_F(FreeRead, TextValues) {
  const std::vector<TextCase> cases = {
      {"leading comma keeps the item", ",abc\nnext\n", 1, 4, 0, {"####"}, "next"},
      {"leading slash keeps the item", "/abc\nnext\n", 1, 4, 0, {"####"}, "next"},
      {"leading blanks, then comma", "   , abc\nnext\n", 1, 4, 0, {"####"}, "next"},
      {"slash ends the list", "a b / c\nnext\n", 3, 2, 0, {"a ", "b ", "##"}, "next"},
      {"null between commas", "a,,c\n", 3, 1, 0, {"a", "#", "c"}, ""},
      {"null across records", "a,\n,c\n", 3, 1, 0, {"a", "#", "c"}, ""},
      {"repeated text", "2*abc\nnext\n", 2, 5, 0, {"abc  ", "abc  "}, "next"},
      {"repeated nulls before a blank", "3* x\n", 4, 2, 0, {"##", "##", "##", "x "}, ""},
      {"repeated nulls, comma separates", "2*,x\n", 3, 2, 0, {"##", "##", "x "}, ""},
      {"repeated nulls at record end", "3*\nx\n", 4, 2, 0, {"##", "##", "##", "x "}, ""},
      {"repetitions owed are dropped", "3*ab\nnext\n", 2, 2, 0, {"ab", "ab"}, "next"},
      {"digits inside a value", "ab2*c\n", 1, 5, 0, {"ab2*c"}, ""},
      {"doubled apostrophe", "'It''s'\n", 1, 6, 0, {"It's  "}, ""},
      {"doubled quotation mark", "\"a\"\"b\"\n", 1, 3, 0, {"a\"b"}, ""},
      {"separators inside quotes", "'a, b/c' d\n", 2, 8, 0, {"a, b/c  ", "d       "}, ""},
      {"quoted over three records", "'ab\ncd\nef' gh\nnext\n", 1, 8, 0, {"abcdef  "}, "next"},
      {"quoted over CR CR LF records", "'ab\r\r\ncd'\r\n", 1, 4, 0, {"abcd"}, ""},
      {"ordinary characters in a word", "ab(c.T\"d,e\n", 2, 8, 0, {"ab(c.T\"d", "e       "}, ""},
      {"tab separates", "a\tb\n", 2, 1, 0, {"a", "b"}, ""},
      {"a value never continues", "ab\ncd\n", 2, 2, 0, {"ab", "cd"}, ""},
      {"FLOW into ten bytes", "  FLOW  12\nnext\n", 1, 10, 0, {"FLOW      "}, "next"},
      {"value cut to the item", "abcdefgh\n", 1, 3, 0, {"abc"}, ""},
      {"blank records inside a statement", "x\n\n  \n\ty\n", 2, 1, 0, {"x", "y"}, ""},
      {"unclosed quote reads to the end", "'abc\ndef\n", 1, 4, 59, {}, ""},
      {"end of file inside a statement", "x\n", 2, 1, -1, {"x", "#"}, ""},
  };
  run_text_cases(*this, cases);
}

// A value may have 2049 characters; one more gives status 59, and the next statement still starts
// at the following record. The count is of resulting characters: 2047, a doubled apostrophe and
// one x make 2049 and pass. A record end inside the quotes adds nothing, so 2047 and xx pass while
// 2047 and xxx do not.
TEST_F(FreeRead, TextValueLimit) {
  const std::string x2047(2047, 'x');
  const std::string x2049(2049, 'x');
  const std::string x2050(2050, 'x');
  // Above the limit, so that the refusal comes from the value's length and no value is cut to fit
  // its item.
  constexpr std::size_t length = 2100;
  const std::vector<TextCase> cases = {
      {"2049 characters", x2049 + " y\nnext\n", 1, length, 0, {padded(x2049, length)}, "next"},
      {"2050 characters", x2050 + "\nnext\n", 1, length, 59, {}, "next"},
      {"2049 quoted", "'" + x2049 + "'\nnext\n", 1, length, 0, {padded(x2049, length)}, "next"},
      {"2050 quoted", "'" + x2050 + "'\nnext\n", 1, length, 59, {}, "next"},
      {"doubled delimiter counts once",
       "'" + x2047 + "''x'\n",
       1,
       length,
       0,
       {padded(x2047 + "'x", length)},
       ""},
      {"2049 quoted over records",
       "'" + x2047 + "\nxx'\n",
       1,
       length,
       0,
       {padded(x2049, length)},
       ""},
      {"2050 quoted over records", "'" + x2047 + "\nxxx'\nnext\n", 1, length, 59, {}, "next"},
  };
  run_text_cases(*this, cases);
}

// As with text, a statement takes as many records as its items need and drops what is left of the
// last. Seven items from "1 2 3 4 5 6\n7 8 9\n10\n" take six values from the first record and 7
// from the second; 8 and 9 are lost, and the next read gives 10.
TEST_F(FreeRead, RealValues) {
  struct Case {
    const char* what;
    std::string bytes;
    std::size_t items;
    IoStatus status;
    std::vector<std::optional<double>> values; // nullopt: not checked
    std::optional<double> next;                // the next one-item read; nullopt: end of file
  };
  // The two failures differ: abc is not a number and gives 59, while 1E5-3 starts as one and fails
  // in conversion with 64. In both, the item before holds its value, the one after keeps 99, and
  // the next statement begins at the next record.
  const Case cases[] = {
      {"null between commas", "1.5,,2.5\n", 3, 0, {1.5, kept, 2.5}, std::nullopt},
      {"null across records", "1.5,\n,2.5\n", 3, 0, {1.5, kept, 2.5}, std::nullopt},
      {"leading comma", ",2.5\n", 2, 0, {kept, 2.5}, std::nullopt},
      {"two leading commas", ",,5\n", 3, 0, {kept, kept, 5.0}, std::nullopt},
      {"slash mid-list", "1 2 / 3\n4\n", 4, 0, {1.0, 2.0, kept, kept}, 4.0},
      {"repeat count", "3*1.5\n", 3, 0, {1.5, 1.5, 1.5}, std::nullopt},
      {"repeat, then values on", "2*1.5 7\n8\n", 4, 0, {1.5, 1.5, 7.0, 8.0}, std::nullopt},
      {"repeated nulls", "3* 5\n", 4, 0, {kept, kept, kept, 5.0}, std::nullopt},
      {"repeated nulls, comma separates", "2*,5\n", 3, 0, {kept, kept, 5.0}, std::nullopt},
      {"repetitions owed are dropped", "3*1.5\n9\n", 2, 0, {1.5, 1.5}, 9.0},
      {"seven from six values",
       "1 2 3 4 5 6\n7 8 9\n10\n",
       7,
       0,
       {1.0, 2.0, 3.0, 4.0, 5.0, 6.0, 7.0},
       10.0},
      {"seven from ten values",
       "1 2 3 4 5 6 7 8 9 10\n11\n",
       7,
       0,
       {1.0, 2.0, 3.0, 4.0, 5.0, 6.0, 7.0},
       11.0},
      {"blank records between values", "1\n\n  \r\n2\n", 2, 0, {1.0, 2.0}, std::nullopt},
      {"a real ends at a parenthesis", "2.5)x\n3\n", 1, 0, {2.5}, 3.0},
      {"earlier items keep their values", "1.5 abc\n2\n", 3, 59, {1.5, std::nullopt, kept}, 2.0},
      {"conversion failure", "1.5 1E5-3 7\n2\n", 3, 64, {1.5, std::nullopt, kept}, 2.0},
      {"end of file after a value", "1.5\n", 2, -1, {1.5, kept}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    open_file(c.bytes);
    RealRead r = read_reals(c.items);
    EXPECT_EQ(r.status, c.status);
    // An entry without a value skips the comparison, used for the item whose value was refused.
    for (std::size_t i = 0; i < c.values.size(); ++i)
      if (c.values[i]) {
        EXPECT_EQ(r.values[i], *c.values[i]) << "item " << i + 1;
      }
    // A single-item read that shows which record follows the statement, or that the file is used
    // up.
    RealRead n = read_reals(1);
    if (c.next) {
      EXPECT_EQ(n.status, 0);
      EXPECT_EQ(n.values[0], *c.next);
    } else {
      EXPECT_EQ(n.status, -1);
    }
  }
}

// ---------------------------------------------------------------------------
// Refused reads

ssize_t refuse_read(int, void*, size_t) {
  errno = EIO;
  return -1;
}

// Lets the first read through and refuses every later one.
int reads_allowed = 0;
ssize_t refuse_after_first(int fd, void* buf, size_t count) {
  // Counts down on each call, also below zero, so the tests set it again before they install the
  // function. Starting from 1, the first call finds 1 and reads, and the next finds 0 and is
  // refused.
  if (reads_allowed-- > 0) return ::read(fd, buf, count);
  errno = EIO;
  return -1;
}

TEST_F(FreeRead, RefusedReadStores39) {
  open_file("1.5\n");
  // Installed after the unit is open and restored before the next file is opened, so that the
  // refusal meets the read statements alone.
  recio::os_calls().read = refuse_read;
  EXPECT_EQ(read_reals(1).status, 39);
  EXPECT_EQ(read_whole(4).status, 39);
  recio::reset_os_calls();

  // Refused while looking for a value in later records, and inside a quoted value.
  for (const char* bytes : {"   \n", "'abc\n"}) {
    SCOPED_TRACE(bytes);
    open_file(bytes);
    // The one read that is allowed brings in the whole short file. Looking for more then meets the
    // refusal, which must give 39: with a plain end of file the blank record would give -1 and the
    // open quote 59.
    reads_allowed = 1;
    recio::os_calls().read = refuse_after_first;
    EXPECT_EQ(read_texts(1, 4).status, 39);
    recio::reset_os_calls();
  }
}

TEST_F(FreeRead, RefusedReadFailsWithoutStatus) {
  std::string path = make_file("1.5\n");
  // The unit is opened and the read call replaced inside the child, so neither change reaches the
  // parent process. Without a status the statement must end the process, and the death test fails
  // if the block simply returns.
  EXPECT_EXIT(
      {
        recio::open_unit(8, path, recio::OpenStatus::old);
        recio::os_calls().read = refuse_read;
        double v = 0;
        const FreeItem item[] = {FreeItem::real8(v)};
        recio::read_free(8, item);
      },
      ::testing::ExitedWithCode(39),
      failure_pattern("recio: severe (39): error during read, unit 8, file " + path));
}

// ---------------------------------------------------------------------------
// Stored statuses against the failure path on a file unit

TEST_F(FreeRead, StatusStoredOrFailure) {
  struct Case {
    const char* what;
    std::string bytes;
    bool real;  // an 8-byte real item, else a text item of 8
    bool whole; // read_record instead of read_free
    IoStatus status;
    // Equal to the status except at the end of the file, which is stored as -1 but ends the
    // process with 24.
    int exit_code;
    const char* text;
  };
  const Case cases[] = {
      {"empty file", "", false, false, -1, 24, "end-of-file during read"},
      {"blank records only", "  \n\n", true, false, -1, 24, "end-of-file during read"},
      {"whole record at the end", "", false, true, -1, 24, "end-of-file during read"},
      {"not a number", "abc\n", true, false, 59, 59, "list-directed I/O syntax error"},
      {"unclosed quote", "'abc\n", false, false, 59, 59, "list-directed I/O syntax error"},
      {"out of range", "1.5E+400\n", true, false, 64, 64, "input conversion error"},
      {"unknown word", "NOPE\n", true, false, 64, 64, "input conversion error"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string path = open_file(c.bytes);
    // Performs the same read for both halves of the case, with new variables on each call so that
    // nothing carries over. A null status stands for a statement that does not ask for one.
    auto statement = [&](int number, recio::StatusTarget status) {
      std::string text(8, ' ');
      double value = 0;
      const FreeItem item[] = {c.real ? FreeItem::real8(value) : FreeItem::text(text)};
      if (c.whole)
        recio::read_record(number, text, status);
      else
        recio::read_free(number, item, status);
    };

    IoStatus status = 12345;
    ::testing::internal::CaptureStderr();
    // Must stand between the start of the capture and its collection below; a statement that
    // stores its status may not print.
    statement(unit, &status);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "") << "a status was asked for";
    EXPECT_EQ(status, c.status);

    // Repeats the read in a child without a status. The child opens the file anew and so starts at
    // its first record, whatever the read above has used up.
    EXPECT_EXIT(
        {
          // One file is connected to one unit at a time.
          recio::close_unit(unit);
          recio::open_unit(8, path, recio::OpenStatus::old);
          statement(8, nullptr);
        },
        ::testing::ExitedWithCode(c.exit_code),
        failure_pattern("recio: severe (" + std::to_string(c.exit_code) + "): " + c.text +
                        ", unit 8, file " + path));
  }
}

// ---------------------------------------------------------------------------
// Reads from a text variable

std::string text_with(std::size_t length, std::size_t column, const std::string& value) {
  // Surrounded by characters that would fail if they were looked at.
  std::string text(length, '%');
  // Columns count from 1, so the first character of value replaces the one at index column - 1.
  // The length stays the same as long as the value fits behind that column.
  text.replace(column - 1, value.size(), value);
  return text;
}

TEST(FreeReadInternal, RealFromRange) {
  // Blanks from column 56 so that only the value lies in the range.
  auto line = [](std::size_t column, const std::string& value) {
    // Leaves columns 56 to 75 blank in a text of 100 characters, so % signs border the range on
    // both sides.
    std::string text = text_with(100, 56, std::string(20, ' '));
    text.replace(column - 1, value.size(), value);
    return text;
  };
  struct Case {
    const char* what;
    std::string text;
    // Both columns count from 1 and both belong to the range. The value 1.5E-03 placed at column
    // 70 runs to 76, so a range ending at 75 sees 1.5E-0 and gives 1.5. Placed at 71 it is cut to
    // 1.5E-, which is refused. 123.25 placed at 53 is seen from its point on and gives 0.25.
    std::size_t first, last;
    IoStatus status;
    double value;
  };
  const Case cases[] = {
      {"20 blanks", std::string(20, ' '), 1, 20, -1, kept},
      {"value, then text not looked at", "   4.5E-01   xyz    ", 1, 20, 0, 0.45},
      {"cut at the end of the range", line(70, "1.5E-03"), 56, 75, 0, 1.5},
      {"cut right after an exponent sign", line(71, "1.5E-03"), 56, 75, 59, kept},
      {"seen only from the first column", line(53, "123.25"), 56, 75, 0, 0.25},
      {"ends at the last column", line(73, "2.5"), 56, 75, 0, 2.5},
      {"LF is a blank", "\n 2.5\n", 1, 6, 0, 2.5},
      {"CR is not a blank", " 2.5\r", 1, 5, 59, kept},
      {"leading comma keeps the item", line(60, ", 3.0"), 56, 75, 0, kept},
      {"leading slash keeps the item", line(60, "/ 3.0"), 56, 75, 0, kept},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    double value = kept;
    const FreeItem item[] = {FreeItem::real8(value)};
    IoStatus status = 12345;
    // A copy for the comparison at the end, since reading from a text variable must leave the text
    // as it was.
    const std::string before = c.text;
    recio::read_free_internal(c.text, c.first, c.last, item, &status);
    EXPECT_EQ(status, c.status);
    // For the blank range, status -1, the item must still hold 99; after a refused value its
    // content is not compared.
    if (c.status == 0 || c.status == -1) {
      EXPECT_EQ(value, c.value);
    }
    EXPECT_EQ(c.text, before);
  }
}

TEST(FreeReadInternal, TextFromRange) {
  struct Case {
    const char* what;
    std::string text;
    std::size_t first, last;
    IoStatus status;
    std::string value;
  };
  // The end of the range acts as the end of the input. In "'a b'c" columns 1 to 5 include the
  // closing apostrophe, while 1 to 4 leave the quote open with no further record to look in, which
  // gives 59.
  const Case cases[] = {
      {"a word ends at the range", "xxabcdef", 3, 5, 0, "abc   "},
      {"a word ends at a blank", "  abc def", 1, 9, 0, "abc   "},
      {"quoted value closed in range", "'a b'c", 1, 5, 0, "a b   "},
      {"quoted value not closed in range", "'a b'c", 1, 4, 59, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Filled with the unset character, so the blanks expected behind a short value can only come
    // from the read.
    std::string buffer(6, unset);
    const FreeItem item[] = {FreeItem::text(buffer)};
    IoStatus status = 12345;
    recio::read_free_internal(c.text, c.first, c.last, item, &status);
    EXPECT_EQ(status, c.status);
    if (c.status == 0) {
      EXPECT_EQ(buffer, c.value);
    }
  }
}

// Without a status the outcomes become exit codes, with the blank range giving 24 instead of -1.
// The message carries unit -5 and a fixed title in the places where a file unit shows its number
// and path.
TEST(FreeReadInternal, FailuresNameTheInternalUnit) {
  double value = 0;
  const FreeItem item[] = {FreeItem::real8(value)};
  const std::string blanks(20, ' ');
  EXPECT_EXIT(recio::read_free_internal(blanks, 1, 20, item), ::testing::ExitedWithCode(24),
              failure_pattern("recio: severe (24): end-of-file during read, unit -5, file "
                              "Internal List-Directed Read"));
  const std::string word = "   abc";
  EXPECT_EXIT(recio::read_free_internal(word, 1, 6, item), ::testing::ExitedWithCode(59),
              failure_pattern("recio: severe (59): list-directed I/O syntax error, unit -5, "
                              "file Internal List-Directed Read"));
  const std::string big = " 1.5E+400";
  EXPECT_EXIT(recio::read_free_internal(big, 1, 9, item), ::testing::ExitedWithCode(64),
              failure_pattern("recio: severe (64): input conversion error, unit -5, "
                              "file Internal List-Directed Read"));
}

// The short way through a statement of one 8-byte real takes a record only when the full
// statement would serve the item from it, and then gives the same bits.
TEST(FreeReadInternal, PlainNumberPathAgreesWithTheFullStatement) {
  // Plain numbers stand beside forms that need more care: an exponent without a letter or with d,
  // values beyond the range of a double at both ends, more digits than a double holds, repeats,
  // quotes, logical words and broken exponents.
  const std::vector<std::string> values = {"-1.100990E+01",
                                           "4.5E-01",
                                           "123.25",
                                           "2.5",
                                           "0",
                                           "-0.0",
                                           ".5",
                                           "5.",
                                           "+7",
                                           "1e5",
                                           "1.5-3",
                                           "1.5d2",
                                           "1.7976931348623157E+308",
                                           "1E400",
                                           "4.9E-324",
                                           "1E-400",
                                           "12345678901234567890123",
                                           "0.1000000000000000055511151231257827",
                                           "3*1.5",
                                           "*2",
                                           "'2.5'",
                                           "T",
                                           ".F.",
                                           "1.5.",
                                           "1.5E",
                                           "1.5E+",
                                           "x",
                                           "nan",
                                           "inf",
                                           ""};
  // What comes before or after decides whether a number stands alone. A comma or slash in front
  // makes the item a null value, so the number behind it must not be taken; CR and LF are blanks
  // or not according to the rules.
  const std::vector<std::string> befores = {"", "  ", "\t ", "\n", "\r", " ,", ",", " /"};
  const std::vector<std::string> afters = {"",   " ",  ",", "/",  ")", "\t",
                                           "\n", "\r", "x", " 9", "(", "*"};
  const recio::FreeRules rules_of[] = {recio::FreeRules{.lf_is_blank = true},
                                       recio::FreeRules{.cr_is_blank = true}};
  int taken = 0;
  // Two rule sets, 8 beginnings, 30 values and 12 endings give 5760 records, each read both ways.
  for (const recio::FreeRules& rules : rules_of)
    for (const std::string& before : befores)
      for (const std::string& value : values)
        for (const std::string& after : afters) {
          const std::string rec = before + value + after;
          SCOPED_TRACE("record \"" + rec + "\", CR " + (rules.cr_is_blank ? "blank" : "not blank"));
          // Starts at the value for a kept item, so a short way that declines after it has already
          // stored something is noticed.
          double fast = kept;
          const bool served = recio::scan_free_plain_real8(rec, rules, fast);
          double full = kept;
          const FreeItem item[] = {FreeItem::real8(full)};
          // Made anew for each combination, because a scan moves its source forward.
          recio::TextRecord source(rec);
          const recio::FreeResult r = recio::scan_free_general(source, rules, item);
          // The agreement is asked in one direction. A record the short way takes must succeed in
          // full and give the same result; one it declines may still be good for the full
          // statement, but the item must be untouched.
          if (served) {
            ++taken;
            EXPECT_TRUE(r.ok());
            // Compares bits because == would let -0.0 pass for 0.0 and would reject two equal
            // NaNs.
            EXPECT_EQ(std::bit_cast<std::uint64_t>(fast), std::bit_cast<std::uint64_t>(full));
          } else {
            EXPECT_EQ(std::bit_cast<std::uint64_t>(fast), std::bit_cast<std::uint64_t>(kept));
          }
        }
  // The listing's values and the other plain forms do take the short way.
  double v = kept;
  EXPECT_TRUE(recio::scan_free_plain_real8("      -1.100990E+01", rules_of[0], v));
  EXPECT_EQ(v, -11.0099);
  EXPECT_TRUE(recio::scan_free_plain_real8(" 2.5,", rules_of[0], v));
  EXPECT_EQ(v, 2.5);
  // Guards the loops above: if the short way declined everything, their comparisons would hold
  // without having tested a single value.
  EXPECT_GT(taken, 0);
}

// The short way through a statement of one text item takes a record only when the full
// statement would serve the item from it, and then leaves the same text.
TEST(FreeReadInternal, PlainTextPathAgreesWithTheFullStatement) {
  // Two of the words stand at the limit of 2049 characters and one beyond it. A leading digit or
  // star could begin a repeat count, as in 3*abc, while 3abc is an ordinary word and a quote
  // inside a word is an ordinary character.
  const std::vector<std::string> values = {"TIME",
                                           "CELL-BY-CELL",
                                           "x",
                                           "3*abc",
                                           "3abc",
                                           "*",
                                           "*abc",
                                           "'quoted'",
                                           "\"q\"",
                                           "a'b",
                                           "a\"b",
                                           "",
                                           "(1,2)",
                                           std::string(2049, 'w'),
                                           std::string(2050, 'w'),
                                           std::string(12, 'k')};
  const std::vector<std::string> befores = {"",
                                            "  ",
                                            "\t ",
                                            "\r",
                                            " ,",
                                            ",",
                                            " /",
                                            "        "
                                            "         "};
  const std::vector<std::string> afters = {"",   " ",  ",",     "/", ")", "\t",
                                           "\r", "\n", " more", "'", "*"};
  // The third set turns on star_value_is_repeat, so the words that begin with a star are compared
  // under both settings.
  const recio::FreeRules rules_of[] = {
      recio::FreeRules{.cr_is_blank = true}, recio::FreeRules{.lf_is_blank = true},
      recio::FreeRules{.cr_is_blank = true, .star_value_is_repeat = true}};
  int taken = 0;
  for (const recio::FreeRules& rules : rules_of)
    for (std::size_t length : {std::size_t{0}, std::size_t{3}, std::size_t{400}})
      for (const std::string& before : befores)
        for (const std::string& value : values)
          for (const std::string& after : afters) {
            const std::string rec = before + value + after;
            // Shows the first 40 characters and the full size, which keeps the trace short for the
            // words of some two thousand letters.
            SCOPED_TRACE("record \"" + rec.substr(0, 40) + "\" of " + std::to_string(rec.size()) +
                         ", item of " + std::to_string(length));
            // The item lengths in the loop are 0, which leaves no room for any character, 3, which
            // cuts most words, and 400, which makes the shorter ones need padding.
            std::string fast(length, unset);
            const bool served = recio::scan_free_plain_text(rec, rules, fast);
            std::string full(length, unset);
            const FreeItem item[] = {FreeItem::text(full)};
            recio::TextRecord source(rec);
            const recio::FreeResult r = recio::scan_free_general(source, rules, item);
            if (served) {
              ++taken;
              EXPECT_TRUE(r.ok());
              EXPECT_EQ(fast, full);
            } else {
              // A declined record must leave every character unset, so that the full statement
              // could start from the item's original text.
              EXPECT_EQ(fast, std::string(length, unset));
            }
          }
  // The count's records do take the short way.
  std::string junk(400, unset);
  EXPECT_TRUE(recio::scan_free_plain_text("  TIME STEP    1 STRESS PERIOD", rules_of[0], junk));
  // Four letters and 396 blanks fill the item of 400; the words after TIME belong to no item and
  // are ignored.
  EXPECT_EQ(junk, "TIME" + std::string(396, ' '));
  EXPECT_GT(taken, 0);
}

// A statement that says which items received a value: a null value, a repeated null
// value, the items after a slash and those from a refused value on keep theirs; the values
// and the outcome are those of the statement that does not ask.
TEST(FreeReadInternal, AssignedFlagsTellTheItemsThatReceivedAValue) {
  struct Case {
    const char* record;
    const char* flags; // one per item: 1 assigned, 0 kept
    // The outcome is checked as well as the flags, since the same flags can go with different
    // ends: "1.5 / 3" and "1.5" both assign the first of three items, but one is done and the
    // other ran out of input.
    recio::FreeStop stop;
  };
  const Case cases[] = {
      {"1.5,,2.5", "101", recio::FreeStop::done},
      {",2.5 3", "011", recio::FreeStop::done},
      {"1.5 / 3", "100", recio::FreeStop::done},
      {"2* 3.0", "001", recio::FreeStop::done},
      {"2*4.0 5", "111", recio::FreeStop::done},
      {"1*,7", "01", recio::FreeStop::done},
      {"3*", "000", recio::FreeStop::done},
      {"T 2*,9", "1001", recio::FreeStop::done},
      {"1.5 abc 3", "100", recio::FreeStop::bad_value},
      {"1.5 '2'", "10", recio::FreeStop::quoted_number},
      {"1.5", "100", recio::FreeStop::end_of_file},
      {"", "00", recio::FreeStop::end_of_file},
      {"0*1", "0", recio::FreeStop::bad_repeat},
  };
  const recio::FreeRules rules{.lf_is_blank = true};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("record \"") + c.record + "\"");
    // The length of the flag string also sets the number of items, so a case states both in one
    // place.
    const std::size_t n = std::string_view(c.flags).size();
    std::vector<double> flagged(n, kept), plain(n, kept);
    std::vector<FreeItem> flagged_items, plain_items;
    for (std::size_t k = 0; k < n; ++k) {
      // The items refer to elements of the two vectors, which got their final size above and must
      // not be resized before both scans are over.
      flagged_items.push_back(FreeItem::real8(flagged[k]));
      plain_items.push_back(FreeItem::real8(plain[k]));
    }
    // A plain array of bool, because std::vector<bool> packs its elements and cannot be viewed
    // through a span of bool.
    auto assigned = std::make_unique<bool[]>(n);
    // Alternates true and false so that a flag the statement leaves alone shows: in "3*" all three
    // must end up 0 although the first and third start as true.
    for (std::size_t k = 0; k < n; ++k) assigned[k] = k % 2 == 0; // cleared by the statement
    recio::TextRecord source(c.record);
    const recio::FreeResult r =
        recio::scan_free(source, rules, flagged_items, std::span<bool>(assigned.get(), n));
    // A second source over the same record, as the first one has been read from by now.
    recio::TextRecord again(c.record);
    const recio::FreeResult p = recio::scan_free(again, rules, plain_items);
    EXPECT_EQ(r.stop, c.stop);
    EXPECT_EQ(p.stop, c.stop);
    std::string got;
    for (std::size_t k = 0; k < n; ++k) got += assigned[k] ? '1' : '0';
    EXPECT_EQ(got, c.flags);
    for (std::size_t k = 0; k < n; ++k) {
      // Asking for the flags must not change a value, compared bit for bit with the run that did
      // not ask.
      EXPECT_EQ(std::bit_cast<std::uint64_t>(flagged[k]), std::bit_cast<std::uint64_t>(plain[k]))
          << "item " << k + 1;
      if (!assigned[k]) {
        EXPECT_EQ(flagged[k], kept) << "item " << k + 1;
      }
    }
  }
  // Text items: a null value keeps the text, a repeated text is assigned each time.
  std::string a(3, unset), b(3, unset), c(3, unset);
  const FreeItem texts[] = {FreeItem::text(a), FreeItem::text(b), FreeItem::text(c)};
  bool assigned[3];
  // Three items from "'x',,2*y": the first takes x, the second is null and keeps its text, and the
  // third takes the first y. The second repetition is left over and dropped.
  recio::TextRecord source("'x',,2*y");
  EXPECT_TRUE(recio::scan_free(source, rules, texts, assigned).ok());
  EXPECT_EQ(a + b + c, "x  ###y  ");
  EXPECT_TRUE(assigned[0] && !assigned[1] && assigned[2]);
}

} // namespace
