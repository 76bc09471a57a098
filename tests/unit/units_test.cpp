// Opening, rewinding and closing units, the refusal messages and the subscript check.
#include "support/scratch_dir.h"
#include "support/test_bytes.h"
#include "support/tool_run.h"

#include "os/os_file.h"

#include <recio/recio.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include <fcntl.h>
#include <unistd.h>

namespace {

using recio::FileForm;
using recio::IoStatus;
using recio::OpenStatus;
using test_support::current_dir;
using test_support::failure_pattern;

// A bare (A) takes its width from the text, so trailing blanks reach the file and an empty text
// gives an empty record. The format is parsed once, on the first call.
void write_record(int unit, std::string_view text) {
  static const recio::FixedFormat format = recio::FixedFormat::parse("(A)");
  const recio::OutItem item[] = {recio::OutItem::of_text(text)};
  recio::write_fixed(unit, format, item);
}

// The buffer starts as '#' so that characters the read leaves alone would show up in a comparison.
// A record shorter than length comes back padded with blanks: "one" read into 5 characters gives
// "one  ". The end of the file comes back as -1 in status.
std::string read_record(int unit, std::size_t length, IoStatus& status) {
  std::string text(length, '#');
  recio::read_record(unit, text, &status);
  return text;
}

// The files of the test's scratch directory, by their relative names.
class Units : public test_support::ScratchDirTest {
protected:
  std::string bytes_of(const std::string& name) const { return dir().read(name); }
  bool exists(const std::string& name) const { return dir().exists(name); }
  void write_file(const std::string& name, const std::string& bytes) const {
    dir().write(name, bytes);
  }
};

// ---------------------------------------------------------------------------
// Opening and closing

TEST_F(Units, UnknownCreatesAMissingFileEmpty) {
  recio::open_unit(3, "new.txt", OpenStatus::unknown);
  EXPECT_TRUE(exists("new.txt")) << "created at the open, not at the first write";
  recio::close_unit(3);
  EXPECT_EQ(bytes_of("new.txt"), "");
}

TEST_F(Units, UnknownReplacesContentOnlyWhenRecordsAreWritten) {
  // Much longer than the 21 bytes of the largest case (12 + 2, 0 + 2 and 3 + 2 with the line
  // ends), so any old content left behind the new records would show.
  const std::string old_content(1000, 'z');
  struct Case {
    std::vector<std::string> records;
    std::string after;
  };
  // With no records the old content must survive the open and the close; a single record is enough
  // to replace all 1000 bytes.
  const Case cases[] = {
      {{}, old_content},
      {{"abcdefghijkl"}, "abcdefghijkl\r\n"},
      {{"abcdefghijkl", "", "x  "}, "abcdefghijkl\r\n\r\nx  \r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.records.size()) + " records");
    write_file("old.dat", old_content);
    recio::open_unit(3, "old.dat", OpenStatus::unknown);
    for (const auto& r : c.records) write_record(3, r);
    recio::close_unit(3);
    EXPECT_EQ(bytes_of("old.dat"), c.after);
  }
}

TEST_F(Units, NameIsTrimmedOfBlanks) {
  // Ten characters and 30 blanks, the form in which a 40-character blank-padded variable hands
  // over a name. The second name in the loop has leading blanks too, and both must reach the same
  // file.
  const std::string padded_to_40 = std::string("bigtrn.hds").append(30, ' ');
  for (const std::string& name : {padded_to_40, std::string("  bigtrn.hds  ")}) {
    SCOPED_TRACE("\"" + name + "\"");
    recio::open_unit(2, name, OpenStatus::unknown);
    write_record(2, "padded");
    recio::close_unit(2);
    EXPECT_EQ(bytes_of("bigtrn.hds"), "padded\r\n");
    // Counts the directory's entries. The second pass must replace the file of the first, so the
    // count stays at 1; a name kept with its blanks would add an entry.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(current_dir()),
                            std::filesystem::directory_iterator()),
              1)
        << "no file with blanks in its name";
  }
}

TEST_F(Units, StatusAndFormTexts) {
  // Letter case and trailing blanks do not matter, so texts from blank-padded variables are
  // accepted as they stand.
  EXPECT_EQ(recio::open_status_from("old"), OpenStatus::old);
  EXPECT_EQ(recio::open_status_from("OLD     "), OpenStatus::old);
  EXPECT_EQ(recio::open_status_from("Unknown"), OpenStatus::unknown);
  EXPECT_EQ(recio::file_form_from("binary  "), FileForm::binary);
  EXPECT_EQ(recio::file_form_from("BINARY"), FileForm::binary);
  EXPECT_EQ(recio::file_form_from("formatted"), FileForm::formatted);
}

// A failure would end the process, so getting past the close of 55 and the second close of 3 is
// itself the check. The comparison then shows that the extra close left the file alone.
TEST_F(Units, CloseOfANumberNotConnectedDoesNothing) {
  recio::close_unit(55);
  recio::open_unit(3, "a.txt");
  write_record(3, "a");
  recio::close_unit(3);
  recio::close_unit(3);
  EXPECT_EQ(bytes_of("a.txt"), "a\r\n");
}

TEST_F(Units, NumberReopenedOnAnotherFile) {
  write_file("flowfrontface.dat", "front\n");
  write_file("flowrightface.dat", "right\n");
  // Starts at a value that is neither success nor end of file, so the 0 expected below must come
  // from a read.
  IoStatus status = 1;
  recio::open_unit(111, "flowfrontface.dat");
  EXPECT_EQ(read_record(111, 5, status), "front");
  recio::close_unit(111);
  recio::open_unit(111, "flowrightface.dat");
  EXPECT_EQ(read_record(111, 5, status), "right");
  EXPECT_EQ(status, 0);
  // The file holds one record, so this read meets its end. The unit must still close normally
  // afterwards and its number must be free for the next file.
  read_record(111, 5, status);
  EXPECT_EQ(status, -1);
  recio::close_unit(111);

  // Opened without a status, a missing file is created, as with unknown.
  recio::open_unit(111, "out1.txt");
  write_record(111, "one");
  recio::close_unit(111);
  recio::open_unit(111, "out2.txt");
  write_record(111, "two");
  recio::close_unit(111);
  EXPECT_EQ(bytes_of("out1.txt"), "one\r\n");
  EXPECT_EQ(bytes_of("out2.txt"), "two\r\n");
}

TEST_F(Units, CloseAllUnitsWritesEverythingHeldBack) {
  // None of these units is closed one by one, so the records found below got to their files
  // through close_all_units.
  for (int u : {1, 2, 3, 100}) {
    recio::open_unit(u, "u" + std::to_string(u) + ".txt");
    write_record(u, "unit " + std::to_string(u));
  }
  recio::close_all_units();
  for (int u : {1, 2, 3, 100})
    EXPECT_EQ(bytes_of("u" + std::to_string(u) + ".txt"), "unit " + std::to_string(u) + "\r\n");
  // The numbers are free again.
  recio::open_unit(100, "u100.txt");
  IoStatus status = 1;
  EXPECT_EQ(read_record(100, 8, status), "unit 100");
}

// ---------------------------------------------------------------------------
// Rewinding and the cut after the first record written

TEST_F(Units, WriteAfterOpenOrRewindCutsTheFile) {
  const std::string three = "one\r\ntwo\r\nthree\r\n";
  IoStatus status = 1;

  write_file("f.txt", three);
  recio::open_unit(3, "f.txt");
  read_record(3, 5, status);
  read_record(3, 5, status);
  // Two records have been read, so without this rewind X would follow "two". From the start it
  // replaces all 17 bytes with 3.
  recio::rewind_unit(3);
  write_record(3, "X");
  recio::close_unit(3);
  EXPECT_EQ(bytes_of("f.txt"), "X\r\n");

  // Without a rewind the record goes after the records read, and the file ends there.
  write_file("f.txt", three);
  recio::open_unit(3, "f.txt");
  EXPECT_EQ(read_record(3, 5, status), "one  ");
  // The record must land at byte 5, right after the first record's line end, and the 12 bytes of
  // the other two records must go.
  write_record(3, "X");
  recio::close_unit(3);
  EXPECT_EQ(bytes_of("f.txt"), "one\r\nX\r\n");

  // Records written, rewound, read back; then one record replaces them all.
  recio::open_unit(3, "g.txt");
  write_record(3, "a");
  write_record(3, "b");
  recio::rewind_unit(3);
  EXPECT_EQ(read_record(3, 2, status), "a ");
  EXPECT_EQ(read_record(3, 2, status), "b ");
  read_record(3, 2, status);
  EXPECT_EQ(status, -1);
  recio::rewind_unit(3);
  EXPECT_EQ(read_record(3, 2, status), "a ") << "rewind clears the end of file";
  // One record has just been read back, so a write here without the rewind would leave "a" in
  // front of "c".
  recio::rewind_unit(3);
  write_record(3, "c");
  recio::close_unit(3);
  EXPECT_EQ(bytes_of("g.txt"), "c\r\n");
}

// Only a file that holds bytes beyond the place of the first record is cut: a cut that
// would remove nothing is not made (some file systems write a file cut to no bytes back
// at its close), and the records still replace everything the file held.
int cuts = 0;
// Counts the call and still makes the real cut, so the file's bytes can be checked along with the
// count.
int counting_cut(int fd, off_t length) {
  ++cuts;
  return ::ftruncate(fd, length);
}

TEST_F(Units, OnlyAFileWithBytesBeyondTheFirstRecordIsCut) {
  // The replacement holds for the whole process until reset_os_calls at the end of the test. The
  // EXPECT checks in the loop do not leave the test when they fail, so the reset is still reached.
  recio::os_calls().ftruncate = counting_cut;
  const struct {
    const char* what;
    bool exists;
    std::string before;
    int cuts;
  } cases[] = {
      {"a missing file", false, "", 0},
      {"an empty file", true, "", 0},
      {"a file of older records", true, "older\r\nrecords\r\n", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Clears away the previous case's file, which would otherwise make "a missing file" depend on
    // the order of the cases. Removing a file that does not exist is not an error here.
    std::filesystem::remove("c.txt");
    if (c.exists) write_file("c.txt", c.before);
    // The counter runs on across cases, so it is set back before the open; a cut made by the open,
    // the write or the close would count.
    cuts = 0;
    recio::open_unit(3, "c.txt");
    write_record(3, "new");
    recio::close_unit(3);
    EXPECT_EQ(cuts, c.cuts);
    EXPECT_EQ(bytes_of("c.txt"), "new\r\n");
  }
  recio::reset_os_calls();
}

// ---------------------------------------------------------------------------
// The failure path

TEST_F(Units, OldOnAMissingFile) {
  write_file("kept.dat", std::string(1000, 'z'));
  EXPECT_EXIT(
      {
        recio::open_unit(3, "kept.dat", OpenStatus::unknown);
        write_record(3, "before");
        recio::open_unit(1, "other.txt");
        write_record(1, "also");
        recio::open_unit(2, "bigtrn.hds", OpenStatus::old, FileForm::binary);
      },
      ::testing::ExitedWithCode(29),
      failure_pattern("recio: severe (29): file not found, unit 2, file " + abs("bigtrn.hds")));
  // EXPECT_EXIT runs its block in a child process, but the files are shared, so the parent can
  // look at what the child left. An open with old must not create the file it misses.
  EXPECT_FALSE(exists("bigtrn.hds"));
  EXPECT_EQ(bytes_of("kept.dat"), "before\r\n") << "units opened before keep what they got";
  EXPECT_EQ(bytes_of("other.txt"), "also\r\n");
}

TEST_F(Units, RefusalsMapToMessages) {
  std::filesystem::create_directory(current_dir() + "/adir");
  write_file("there.txt", "x\n");
  struct Case {
    const char* what;
    const char* name;
    OpenStatus status;
    // Run inside the child just before the open, so the replaced call ends with that process and
    // needs no reset. Null leaves the real calls in place.
    void (*inject)();
    int message;
    const char* text;
  };
  const Case cases[] = {
      {"a directory", "adir", OpenStatus::unknown, nullptr, 30, "open failure"},
      {"a directory, old", "adir", OpenStatus::old, nullptr, 30, "open failure"},
      {"a missing directory", "nodir/x.txt", OpenStatus::unknown, nullptr, 29, "file not found"},
      {"too many open files", "there.txt", OpenStatus::old,
       [] {
         recio::os_calls().open = [](const char*, int, mode_t) {
           errno = EMFILE;
           return -1;
         };
       },
       30, "open failure"},
      {"access refused even for reading", "there.txt", OpenStatus::old,
       [] {
         // Refuses whatever the flags are, so a second try for reading only fails as well and
         // message 9 results. With reading still allowed the open would succeed, as in
         // ReadOnlyFallbackFailsAtTheFirstRecord.
         recio::os_calls().open = [](const char*, int, mode_t) {
           errno = EACCES;
           return -1;
         };
       },
       9, "permission to access file denied"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EXIT(
        {
          if (c.inject) c.inject();
          recio::open_unit(2, c.name, c.status);
        },
        ::testing::ExitedWithCode(c.message),
        failure_pattern("recio: severe (" + std::to_string(c.message) + "): " + c.text +
                        ", unit 2, file " + abs(c.name)));
  }
  EXPECT_FALSE(exists("nodir"));
}

TEST_F(Units, ReadOnlyFallbackFailsAtTheFirstRecord) {
  write_file("ro.txt", "keep\n");
  // Reading and writing refused, reading only allowed.
  recio::os_calls().open = [](const char* path, int flags, mode_t mode) {
    // O_ACCMODE picks out the access bits, so other flags in the same word, such as O_CREAT, do
    // not affect the choice.
    if ((flags & O_ACCMODE) != O_RDONLY) {
      errno = EACCES;
      return -1;
    }
    return ::open(path, flags, mode);
  };
  recio::open_unit(3, "ro.txt", OpenStatus::unknown);
  // The refusal is needed for the open alone. From here on the real calls are back, so the failure
  // of the write below comes from how the unit was opened.
  recio::reset_os_calls();
  IoStatus status = 1;
  EXPECT_EQ(read_record(3, 4, status), "keep");
  EXPECT_EXIT(
      write_record(3, "new"), ::testing::ExitedWithCode(47),
      failure_pattern("recio: severe (47): write to READONLY file, unit 3, file " + abs("ro.txt")));
  // The refused write ended a child process; in this one the unit is still connected and has to be
  // closed.
  recio::close_unit(3);
  EXPECT_EQ(bytes_of("ro.txt"), "keep\n");
}

TEST_F(Units, RefusedCloseWriteAndRewind) {
  // In each of the three blocks the call is replaced after the open, so the open itself succeeds
  // and the refusal falls on the operation under test. The replacements stay in the child
  // processes.
  EXPECT_EXIT(
      {
        recio::open_unit(3, "c.txt");
        recio::os_calls().close = [](int) {
          errno = EIO;
          return -1;
        };
        recio::close_unit(3);
      },
      ::testing::ExitedWithCode(28),
      failure_pattern("recio: severe (28): CLOSE error, unit 3, file " + abs("c.txt")));
  EXPECT_EXIT(
      {
        recio::open_unit(3, "w.txt");
        write_record(3, "held back");
        recio::os_calls().write = [](int, const void*, size_t) -> ssize_t {
          // The record was accepted while writing still worked and is held in memory, so the
          // refusal first appears when close_unit writes it out. The message is therefore 38 for
          // the write, not 28 for the close.
          errno = ENOSPC;
          return -1;
        };
        recio::close_unit(3);
      },
      ::testing::ExitedWithCode(38),
      failure_pattern("recio: severe (38): error during write, unit 3, file " + abs("w.txt")));
  EXPECT_EXIT(
      {
        recio::open_unit(3, "r.txt");
        recio::os_calls().lseek = [](int, off_t, int) -> off_t {
          errno = ESPIPE;
          return -1;
        };
        recio::rewind_unit(3);
      },
      ::testing::ExitedWithCode(20),
      failure_pattern("recio: severe (20): REWIND error, unit 3, file " + abs("r.txt")));
}

// ---------------------------------------------------------------------------
// Subscript check

// An element access of HD1, declared (104, 209, 1), checks from the last subscript to
// the first.
void access_hd1(std::int64_t row, std::int64_t column, std::int64_t layer) {
  // The order decides which violation is reported when several subscripts are wrong, because the
  // first failed check ends the program.
  recio::check_subscript("HD1", 3, layer, 1, 1);
  recio::check_subscript("HD1", 2, column, 1, 209);
  recio::check_subscript("HD1", 1, row, 1, 104);
}

TEST(SubscriptCheck, WithinBoundsReturns) {
  // The two opposite corners of the array: both bounds are themselves valid. Returning at all is
  // the check, since a violation would end the process.
  access_hd1(1, 1, 1);
  access_hd1(104, 209, 1);
  recio::check_subscript("ALLOUTPUTTIMES", 1, 3, 1, 3);
}

TEST(SubscriptCheck, ViolationsFailWith408) {
  // An exit status keeps the low 8 bits of the number, so 408 is seen as 152 while the message
  // still says 408. A value below the lower bound is marked (3), one above the upper bound (2).
  EXPECT_EXIT(access_hd1(42, 12, 0), ::testing::ExitedWithCode(408 % 256),
              failure_pattern("recio: severe (408): zamt: (3): Subscript #3 of the array HD1 "
                              "has value 0 which is less than the lower bound of 1",
                              true));
  EXPECT_EXIT(access_hd1(42, 12, 2), ::testing::ExitedWithCode(408 % 256),
              failure_pattern("recio: severe (408): zamt: (2): Subscript #3 of the array HD1 "
                              "has value 2 which is greater than the upper bound of 1",
                              true));
  // The last subscript is checked first, lower bound before upper bound.
  EXPECT_EXIT(access_hd1(105, 0, 1), ::testing::ExitedWithCode(408 % 256),
              failure_pattern("recio: severe (408): zamt: (3): Subscript #2 of the array HD1 "
                              "has value 0 which is less than the lower bound of 1",
                              true));
  // Value and lower bound both lie below -2147483648, the least 32-bit integer, and differ by 1.
  // Narrowing either to 32 bits would spoil the comparison or the printed numbers.
  EXPECT_EXIT(recio::check_subscript("KH", 1, -3000000000LL, -2999999999LL, 5),
              ::testing::ExitedWithCode(408 % 256),
              failure_pattern("recio: severe (408): zamt: (3): Subscript #1 of the array KH has "
                              "value -3000000000 which is less than the lower bound of "
                              "-2999999999",
                              true));
}

} // namespace
