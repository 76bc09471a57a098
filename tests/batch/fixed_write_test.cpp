// Fixed-column write statements: format parsing, the record interpreter and records on files.
#include "batch/messages.h"
#include "core/record_layout.h"
#include "support/test_bytes.h"
#include "support/tool_run.h"

#include <recio/recio.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <span>
#include <string>
#include <vector>

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using recio::FixedFormat;
using recio::IoStatus;
using recio::OutItem;
using Kind = FixedFormat::Kind;
using test_support::escape_regex;
using test_support::visible;

// ---------------------------------------------------------------------------
// Parsing

struct Expected {
  Kind kind;
  int count;
  // Holds 0 when the descriptor writes no width: "(A)" expects 0 and "(A5)" expects 5.
  int width;
  // Holds -1 when no digits part is written, so that "(A5)" stays apart from a descriptor that
  // asks for zero digits.
  int digits;
  // The characters after the outer quotes are removed and doubled delimiters are joined: 'It''s'
  // is expected as It's. Empty for the other kinds.
  std::string literal;
};

struct ParseCase {
  const char* text;
  std::vector<Expected> descriptors;
  // Index into descriptors at which the format starts again while items remain. It is 0 for the
  // formats without a group; for "('hdr',2(F7.5))" it is 1, the group_open behind the literal, so
  // a second record would not repeat hdr.
  std::size_t reversion;
};

// Checks each format as a flat list, with a group given by an opening and a closing entry around
// its contents. The spaced lower-case " ( a5 , 2f7.5 ) " must give the same list as "(A5,2F7.5)"
// would, while blanks inside a quoted literal are kept.
TEST(FixedFormatParse, DescriptorLists) {
  const ParseCase cases[] = {
      {"(A)", {{Kind::text, 1, 0, -1, ""}}, 0},
      {"(7G15.6)", {{Kind::general, 7, 15, 6, ""}}, 0},
      {"(F10.5)", {{Kind::fixed, 1, 10, 5, ""}}, 0},
      {"(A5)", {{Kind::text, 1, 5, -1, ""}}, 0},
      {"(2F7.5)", {{Kind::fixed, 2, 7, 5, ""}}, 0},
      {" ( a5 , 2f7.5 ) ", {{Kind::text, 1, 5, -1, ""}, {Kind::fixed, 2, 7, 5, ""}}, 0},
      {"(' - file ',A,' read ok.')",
       {{Kind::literal, 1, 0, -1, " - file "},
        {Kind::text, 1, 0, -1, ""},
        {Kind::literal, 1, 0, -1, " read ok."}},
       0},
      {"('It''s',A)", {{Kind::literal, 1, 0, -1, "It's"}, {Kind::text, 1, 0, -1, ""}}, 0},
      {"(\"say \"\"hi\"\", 'x'\")", {{Kind::literal, 1, 0, -1, "say \"hi\", 'x'"}}, 0},
      {"('hdr',2(F7.5))",
       {{Kind::literal, 1, 0, -1, "hdr"},
        {Kind::group_open, 2, 0, -1, ""},
        {Kind::fixed, 1, 7, 5, ""},
        {Kind::group_close, 1, 0, -1, ""}},
       1},
  };
  for (const ParseCase& c : cases) {
    SCOPED_TRACE(c.text);
    FixedFormat f = FixedFormat::parse(c.text);
    ASSERT_TRUE(f.ok());
    const auto& got = f.descriptors();
    // Has to be an ASSERT: the loop below runs over got.size() and indexes the expected list with
    // the same i, so a longer result would read past its end.
    ASSERT_EQ(got.size(), c.descriptors.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
      SCOPED_TRACE("descriptor " + std::to_string(i));
      EXPECT_EQ(got[i].kind, c.descriptors[i].kind);
      EXPECT_EQ(got[i].count, c.descriptors[i].count);
      EXPECT_EQ(got[i].width, c.descriptors[i].width);
      EXPECT_EQ(got[i].digits, c.descriptors[i].digits);
      EXPECT_EQ(got[i].literal, c.descriptors[i].literal);
    }
    EXPECT_EQ(f.reversion_point(), c.reversion);
  }
}

// A scale factor and a skip keep their own numbers apart from any repeat count, and a
// group knows where it closes.
TEST(FixedFormatParse, DescriptorNumbersStandApartFromTheCount) {
  const FixedFormat f = FixedFormat::parse("(3(2X,-2P,TL4,T9,SP,I5.3),2/)");
  ASSERT_TRUE(f.ok());
  const auto& d = f.descriptors();
  ASSERT_EQ(d.size(), 9u);
  EXPECT_EQ(d[0].kind, Kind::group_open);
  EXPECT_EQ(d[0].count, 3);
  // Partners are indexes into the descriptor list and point both ways: the opening at 0 names the
  // closing at 7, and the closing names 0.
  EXPECT_EQ(d[0].partner, 7u);
  EXPECT_EQ(d[7].partner, 0u);
  EXPECT_EQ(d[1].kind, Kind::skip);
  EXPECT_EQ(d[1].distance, 2);
  // 2X is one skip over two columns, not two skips, so the 2 lands in distance and count stays 1.
  // The 2 of 2/ below is a true repeat and lands in count.
  EXPECT_EQ(d[1].count, 1);
  EXPECT_EQ(d[2].kind, Kind::scale);
  EXPECT_EQ(d[2].scale, -2);
  EXPECT_EQ(d[2].count, 1);
  EXPECT_EQ(d[3].kind, Kind::back);
  EXPECT_EQ(d[3].distance, 4);
  EXPECT_EQ(d[4].kind, Kind::tab);
  EXPECT_EQ(d[4].distance, 9);
  EXPECT_EQ(d[5].kind, Kind::sign);
  EXPECT_TRUE(d[5].plus);
  EXPECT_EQ(d[6].kind, Kind::integer);
  EXPECT_EQ(d[6].width, 5);
  EXPECT_EQ(d[6].digits, 3);
  EXPECT_EQ(d[6].column, 21);
  EXPECT_EQ(d[8].kind, Kind::slash);
  EXPECT_EQ(d[8].count, 2);
  EXPECT_EQ(f.close_column(), 29);
}

// A text that is not a format is a value: its fault and column, no descriptor, and no
// abort; the same holds for the deepest nesting, which is an error rather than a cut.
TEST(FixedFormatParse, MalformedFormatIsAValueWithItsColumn) {
  // A missing closing parenthesis is reported one column past the text: "(7G15.6" has seven
  // characters and gives column 8. For "(7Q15.6)" column 3 is the Q itself, behind the repeat
  // count, and an empty text gives column 1.
  const struct {
    const char* text;
    recio::FormatFault fault;
    int column;
  } cases[] = {
      {"(7G15.6", recio::FormatFault::missing_close_paren, 8},
      {"(7Q15.6)", recio::FormatFault::unknown_descriptor, 3},
      {"", recio::FormatFault::missing_open_paren, 1},
      {"((((((((((((((((((I1))))))))))))))))))", recio::FormatFault::nesting_too_deep, 18},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const FixedFormat f = FixedFormat::parse(c.text);
    EXPECT_FALSE(f.ok());
    EXPECT_EQ(f.error().fault, c.fault);
    EXPECT_EQ(f.error().column, c.column);
    // No descriptor parsed before the fault may remain, so the part of the list that was still
    // good cannot be used by mistake. The text is kept in full, since the failure message of a
    // write statement quotes it.
    EXPECT_TRUE(f.descriptors().empty());
    EXPECT_EQ(f.text(), c.text);
  }
}

// ---------------------------------------------------------------------------
// The interpreter: the records of a statement's layout, one at a time

struct LayOut {
  // 0 when the layout ran to its last record, otherwise 61. Records taken before an item error
  // stay in the list.
  int status;
  std::vector<std::string> records;
  // Runs parallel to records: entry i tells whether record i was handed out as the last one of the
  // statement.
  std::vector<bool> last_flags;
};

// Every record a statement's layout gives, as a unit takes them, each marked when it
// ends the statement; 61 for an item that does not suit its descriptor.
LayOut take_all(recio::RecordLayout& layout) {
  LayOut got{0, {}, {}};
  // The loop has two ways out, an item error and the last record, so it relies on the layout
  // reaching one of them. Even a statement without items does: it gives one record, possibly
  // empty, marked as last.
  for (;;) {
    std::string_view record;
    const recio::LayoutStep step = layout.next(record);
    if (step == recio::LayoutStep::item_error) {
      got.status = recio::msg::format_mismatch;
      return got;
    }
    // Copies the characters out of the view before the next call to next(), so the collected
    // records do not depend on what that call does with them.
    got.records.emplace_back(record);
    got.last_flags.push_back(step == recio::LayoutStep::last_record);
    if (step == recio::LayoutStep::last_record) return got;
  }
}

// Parses the format afresh and lays out the items in one go. The format and the layout are locals,
// and the result owns its strings, so nothing in it refers to them after the return. The format is
// not checked here; callers pass well-formed ones.
LayOut lay_out(const char* format, const std::vector<OutItem>& items,
               recio::TieRule tie = recio::TieRule::to_even) {
  const FixedFormat f = FixedFormat::parse(format);
  recio::RecordLayout layout(f, items, tie);
  return take_all(layout);
}

// Takes a parsed format, unlike lay_out, so that a test can lay out many runs of different lengths
// with the same object.
LayOut lay_out_reals(const FixedFormat& f, std::span<const float> reals, recio::TieRule tie) {
  recio::RecordLayout layout(f, reals, tie);
  return take_all(layout);
}

void expect_records(const LayOut& got, const std::vector<std::string>& want) {
  // An ASSERT in a helper ends the helper and not the calling test, so a table loop goes on with
  // its next case. The status comes first because a layout that stopped at an item has fewer
  // records, and the size check protects the indexing below.
  ASSERT_EQ(got.status, 0);
  ASSERT_EQ(got.records.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) {
    SCOPED_TRACE("record " + std::to_string(i + 1));
    EXPECT_EQ(got.records[i], want[i])
        << "got  \"" << visible(got.records[i]) << "\"\nwant \"" << visible(want[i]) << "\"";
    // Only the record that ends the statement is marked as its last.
    EXPECT_EQ(got.last_flags[i], i + 1 == want.size());
  }
}

// A G15.6 field, 15 characters wide: six significant digits leave four decimals after 12, and four
// blanks stand where an exponent would be. For 3.0 one digit is in front of the point, so five
// decimals follow, with the same four blanks.
const std::string g_12_5 = "    12.5000    ";
const std::string g_3 = "    3.00000    ";

struct LayOutCase {
  const char* name;
  const char* format;
  std::vector<OutItem> items;
  // Traced for "('hdr',2(F7.5))" with three items of 0.5: the first pass writes hdr and two
  // fields; one item is left, so the layout returns to the group and not to the literal; the
  // second record gets one field and ends where the next descriptor finds no item, giving
  // "0.50000".
  std::vector<std::string> records;
};

TEST(FixedWriteInterpreter, RecordsOfAStatement) {
  // 32 letters and 100 blanks make 132 characters, so a layout that trimmed trailing blanks would
  // give a record of 32.
  const std::string text132 = std::string(32, 'k') + std::string(100, ' ');
  // Widths decide several cases. In F7.5 the value -0.5 would need eight characters with its
  // leading zero, so the zero is dropped and "-.50000" fits. In F10.5 the value 10000.0 needs
  // eleven, and the field becomes ten asterisks with status 0. The 4-byte 9999.99f is really
  // 9999.990234375, hence the 9999.99023 after widening.
  const LayOutCase cases[] = {
      {"text with 100 trailing blanks keeps them", "(A)", {OutItem::of_text(text132)}, {text132}},
      {"A takes the declared length", "(A)", {OutItem::of_text("abc  ")}, {"abc  "}},
      {"Aw wider than the item pads on the left", "(A5)", {OutItem::of_text("abc")}, {"  abc"}},
      {"Aw narrower than the item keeps the left",
       "(A5)",
       {OutItem::of_text("abcdefgh")},
       {"abcde"}},
      {"seven G15.6 fields, last in fixed form",
       "(7G15.6)",
       {OutItem::of_real8(12.5), OutItem::of_real8(12.5), OutItem::of_real8(12.5),
        OutItem::of_real8(12.5), OutItem::of_real8(3.0), OutItem::of_real8(12.5),
        OutItem::of_real8(12.5)},
       {g_12_5 + g_12_5 + g_12_5 + g_12_5 + g_3 + g_12_5 + g_12_5}},
      {"repeat count expands to two fields",
       "(2F7.5)",
       {OutItem::of_real8(-0.5), OutItem::of_real8(0.5)},
       {"-.500000.50000"}},
      {"fewer items: the record ends after the last field, trailing blanks kept",
       "(7G15.6)",
       {OutItem::of_real8(1.0), OutItem::of_real8(0.05), OutItem::of_real8(10.0)},
       {"    1.00000       0.500000E-01    10.0000    "}},
      {"fewer items: a record ending in exponent form",
       "(7G15.6)",
       {OutItem::of_real8(1234567.0)},
       {"   0.123457E+07"}},
      {"more items: one record per pass over the format",
       "(F10.5)",
       {OutItem::of_real8(1.5), OutItem::of_real8(-2.25), OutItem::of_real8(0.0)},
       {"   1.50000", "  -2.25000", "   0.00000"}},
      {"more items: the format starts again at its first descriptor",
       "(A5,F10.5)",
       {OutItem::of_text("ab"), OutItem::of_real8(1.5), OutItem::of_text("cd"),
        OutItem::of_real8(-0.5)},
       {"   ab   1.50000", "   cd  -0.50000"}},
      {"more items: restart at the last outermost group, the last record cut short",
       "('hdr',2(F7.5))",
       {OutItem::of_real8(0.5), OutItem::of_real8(0.5), OutItem::of_real8(0.5)},
       {"hdr0.500000.50000", "0.50000"}},
      {"literal after the last field is still written",
       "('x=',F10.5,' end')",
       {OutItem::of_real8(1.5)},
       {"x=   1.50000 end"}},
      {"no items: literals up to the first data descriptor", "('x=',F10.5)", {}, {"x="}},
      {"no items: one empty record", "(7G15.6)", {}, {""}},
      {"4-byte reals widen exactly",
       "(F10.5,G15.6)",
       {OutItem::of_real4(9999.99f), OutItem::of_real4(0.1f)},
       {"9999.99023   0.100000    "}},
      {"a field that does not fit is asterisks and no error",
       "(F10.5)",
       {OutItem::of_real8(10000.0)},
       {"**********"}},
  };
  for (const LayOutCase& c : cases) {
    SCOPED_TRACE(c.name);
    expect_records(lay_out(c.format, c.items), c.records);
  }
}

TEST(FixedWriteInterpreter, ItemThatDoesNotSuitItsDescriptorIs61) {
  struct Case {
    const char* format;
    OutItem item;
  };
  const Case cases[] = {
      {"(F10.5)", OutItem::of_text("1.5")},
      {"(7I5)", OutItem::of_real8(1.5)},
      {"(A)", OutItem::of_real8(1.5)},
      {"(A5)", OutItem::of_real4(1.5f)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    LayOut got = lay_out(c.format, {c.item});
    EXPECT_EQ(got.status, 61);
    // The unsuitable item is the first one, so the error comes before any record is complete and
    // the list must be empty.
    EXPECT_TRUE(got.records.empty());
  }
}

TEST(FixedWriteInterpreter, Regression_GapsOfANewRecordAreBlank) {
  // A longer record built before must leave nothing behind in the columns a later
  // record skips over.
  expect_records(lay_out("(A)", {OutItem::of_text(std::string(40, 'x'))}), {std::string(40, 'x')});
  // The skip moves from column 3 to column 8, so cd lands in columns 8 and 9, and columns 3 to 7
  // are written by no descriptor. They must come out blank here after a literal and in the next
  // statement after an item.
  expect_records(lay_out("('ab',5X,'cd')", {}), {"ab     cd"});
  expect_records(lay_out("(A,5X,A)", {OutItem::of_text("ab"), OutItem::of_text("cd")}),
                 {"ab     cd"});
}

// The row formats of the array tool: a run of 4-byte reals against the same values as
// items, record for record (items are laid out descriptor by descriptor).
TEST(FixedWriteInterpreter, RealRunsGiveTheRecordsOfTheirItems) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // The values cover both zeros, NaN, and magnitudes on either side of the switch to exponent
  // form. 1234566.5 is exact as a 4-byte real and lies halfway between two seven-digit numbers, so
  // the tie rules part there: to_even gives 1234566 and away_from_zero 1234567.
  const std::vector<float> pattern = {1.0f,   -2.5f,    0.05f, 0.0f,       1234566.5f,
                                      -0.0f,  nan,      1e30f, 9999999.5f, 0.09999999f,
                                      1e-25f, -7.25e6f, 0.1f,  1e7f,       -3.0e-3f};
  std::vector<float> row;
  // Four copies of the 15 values make 60. With seven fields to a record that is eight full records
  // and a last one of four fields.
  for (int k = 0; k < 4; ++k) row.insert(row.end(), pattern.begin(), pattern.end());
  // The list mixes formats that the next test counts as row formats with one that it does not,
  // "(7(1X,1PG14.6))", so a run of reals must agree with its items whichever way the format is
  // classed.
  for (const char* format :
       {"(7(1X,1PG14.7))", "(1(1X,1PG14.7))", "(3(1X,1PG14.7))", "(7(1X,1PG14.6))",
        "(7(2X,1PG14.7))", "(7(1X,G14.7))", "(1X,7(1X,1PG14.7))", "(7(1X,1P2G14.7))"}) {
    SCOPED_TRACE(format);
    const FixedFormat f = FixedFormat::parse(format);
    // For seven fields these counts are no value, one, a row short by one, a full row, one value
    // over, two full rows, and 60. Exact multiples matter because the last full record must carry
    // the last mark, with no empty record behind it.
    for (std::size_t n : {std::size_t{0}, std::size_t{1}, std::size_t{6}, std::size_t{7},
                          std::size_t{8}, std::size_t{14}, row.size()}) {
      SCOPED_TRACE(testing::Message() << n << " values");
      std::vector<OutItem> items;
      for (std::size_t j = 0; j < n; ++j) items.push_back(OutItem::of_real4(row[j]));
      for (recio::TieRule tie : {recio::TieRule::away_from_zero, recio::TieRule::to_even}) {
        const LayOut by_item = lay_out(format, items, tie);
        // Reads the first n values in place. The items above were built from the same n, so the
        // two layouts differ in the form of their input alone.
        const LayOut by_run = lay_out_reals(f, std::span<const float>(row.data(), n), tie);
        ASSERT_EQ(by_item.status, 0);
        ASSERT_EQ(by_run.status, 0);
        EXPECT_EQ(by_run.records, by_item.records);
        EXPECT_EQ(by_run.last_flags, by_item.last_flags);
      }
    }
  }
}

// A row format is one group and nothing beside it, with 1X and 1PG14.7 inside. A literal before
// the group, a 1X after it, another width or scale, or a missing group makes it an ordinary
// format. Sixty-four fields are accepted and 65 are not, while case, blanks and a comma after 1P
// make no difference.
TEST(FixedWriteInterpreter, RowFormatsAreRecognisedByTheirShapeOnly) {
  const struct {
    const char* format;
    // 0 means that the format must not be classed as rows.
    int fields;
  } cases[] = {
      {"(7(1X,1PG14.7))", 7},   {" ( 3 ( 1x , 1pg14.7 ) ) ", 3}, {"(1X,1PG14.7)", 0},
      {"(7(1X,1PG15.7))", 0},   {"(7(1X,1PG14.6))", 0},          {"(7(1X,2PG14.7))", 0},
      {"(7(1X,1PF14.7))", 0},   {"(7(1X,1PG14.7),1X)", 0},       {"('a',7(1X,1PG14.7))", 0},
      {"(65(1X,1PG14.7))", 0},  {"(64(1X,1PG14.7))", 64},        {"(7(1X,1P,G14.7))", 7},
      {"(7(1X,1PG14.7E2))", 0}, {"(7(1X,SP,1PG14.7))", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.format);
    const FixedFormat f = FixedFormat::parse(c.format);
    ASSERT_TRUE(f.ok());
    // row_fields() is consulted for the rows shape alone, since its value for the other shapes is
    // not part of what is tested.
    EXPECT_EQ(f.shape() == FixedFormat::Shape::rows ? f.row_fields() : 0, c.fields);
  }
}

// ---------------------------------------------------------------------------
// write_fixed on files

class FixedWriteFile : public ::testing::Test {
protected:
  // Resolves the directory through canonical, which needs it to exist; the file itself need not.
  // The name handed to open_unit is therefore already free of symbolic links and can be matched
  // literally against the one in a failure message.
  std::string path(const std::string& name) const {
    return (std::filesystem::canonical(dir_.path()) / name).string();
  }
  void write(const std::string& name, const std::string& bytes) const { dir_.write(name, bytes); }
  std::string read(const std::string& name) const { return dir_.read(name); }

  // The framework builds a new fixture object for each test, so files of the same name in
  // different tests do not meet.
  tool_run::TempDir dir_;
};

const FixedFormat& as_text() {
  // Parsed on the first call and kept until the program ends, so callers may hold the returned
  // reference.
  static const FixedFormat f = FixedFormat::parse("(A)");
  return f;
}

IoStatus write_text(int unit, std::string_view text) {
  // Starts at a value that no case expects, so a statement that stored no status at all does not
  // pass for a success.
  IoStatus st = 12345;
  const OutItem item[] = {OutItem::of_text(text)};
  recio::write_fixed(unit, as_text(), item, &st);
  return st;
}

TEST_F(FixedWriteFile, RecordsEndWithCrLf) {
  recio::open_unit(21, path("out.txt"), recio::OpenStatus::unknown);
  EXPECT_EQ(write_text(21, "abc  "), 0);
  IoStatus st = 12345;
  const OutItem three[] = {OutItem::of_real8(1.0), OutItem::of_real8(0.05),
                           OutItem::of_real8(10.0)};
  recio::write_fixed(21, FixedFormat::parse("(7G15.6)"), three, &st);
  EXPECT_EQ(st, 0);
  st = 12345;
  // Two items against a format with one field give two records from one statement. The first value
  // overflows its field and still leaves the status at 0.
  const OutItem two[] = {OutItem::of_real8(10000.0), OutItem::of_real4(-0.5f)};
  recio::write_fixed(21, FixedFormat::parse("(F10.5)"), two, &st);
  EXPECT_EQ(st, 0);
  // The file is read back after the unit is closed, because output may be held back until then.
  recio::close_unit(21);
  EXPECT_EQ(visible(read("out.txt")), visible("abc  \r\n"
                                              "    1.00000       0.500000E-01    10.0000    \r\n"
                                              "**********\r\n"
                                              "  -0.50000\r\n"));
}

TEST_F(FixedWriteFile, ExistingLongerFileIsCutAfterTheFirstRecordWritten) {
  // Far longer than the 12 bytes written below, so without the cut the rest of the z characters
  // would follow the record.
  write("one.txt", std::string(1000, 'z'));
  recio::open_unit(22, path("one.txt"), recio::OpenStatus::unknown);
  EXPECT_EQ(write_text(22, "0123456789"), 0);
  recio::close_unit(22);
  EXPECT_EQ(read("one.txt"), "0123456789\r\n");

  write("three.txt", std::string(1000, 'z'));
  recio::open_unit(22, path("three.txt"), recio::OpenStatus::unknown);
  EXPECT_EQ(write_text(22, "first"), 0);
  // The three records come to 716 bytes, still fewer than the 1000 of the old file, so remains of
  // it would show after the last one.
  EXPECT_EQ(write_text(22, std::string(700, 'y')), 0);
  EXPECT_EQ(write_text(22, "third"), 0);
  recio::close_unit(22);
  EXPECT_EQ(read("three.txt"), "first\r\n" + std::string(700, 'y') + "\r\nthird\r\n");
}

TEST_F(FixedWriteFile, NothingWrittenLeavesTheFileUnchanged) {
  // 1000 bytes that end in a bare LF. Neither the length nor the line end may change when the unit
  // is opened and closed without a write.
  const std::string before = std::string(999, 'z') + "\n";
  write("keep.txt", before);
  recio::open_unit(23, path("keep.txt"), recio::OpenStatus::unknown);
  recio::close_unit(23);
  EXPECT_EQ(read("keep.txt"), before);
}

TEST_F(FixedWriteFile, MismatchWithStatusTargetWritesNothingAndLeavesTheUnitUsable) {
  const std::string before = std::string(1000, 'z');
  write("mismatch.txt", before);
  recio::open_unit(24, path("mismatch.txt"), recio::OpenStatus::unknown);
  IoStatus st = 0;
  const OutItem text[] = {OutItem::of_text("1.5")};
  recio::write_fixed(24, FixedFormat::parse("(F10.5)"), text, &st);
  EXPECT_EQ(st, 61);
  recio::close_unit(24);
  EXPECT_EQ(read("mismatch.txt"), before);

  // Second round on a new connection: the same refused statement, then a good one without
  // reopening. The old content survives the refusal and is replaced by the first record that is
  // really written.
  recio::open_unit(24, path("mismatch.txt"), recio::OpenStatus::unknown);
  recio::write_fixed(24, FixedFormat::parse("(F10.5)"), text, &st);
  EXPECT_EQ(st, 61);
  EXPECT_EQ(write_text(24, "after"), 0);
  recio::close_unit(24);
  EXPECT_EQ(read("mismatch.txt"), "after\r\n");
}

TEST_F(FixedWriteFile, MismatchWithoutStatusTargetIsASevereFailure) {
  const std::string file = path("fail.txt");
  // The block runs in a child process. Should the write return after all, the child leaves with 0,
  // which the expected code 61 tells apart from the failure.
  EXPECT_EXIT(
      {
        recio::open_unit(25, file, recio::OpenStatus::unknown);
        const OutItem text[] = {OutItem::of_text("1.5")};
        recio::write_fixed(25, FixedFormat::parse("(F10.5)"), text);
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(61),
      "^recio: severe \\(61\\): format/variable-type mismatch, unit 25, file " +
          escape_regex(file) + "\n");
}

// A format that is not one and a descriptor that cannot take its item are the statement's
// outcomes: with a status target the caller receives 62 or 61 and the file is untouched;
// without one they are severe failures whose last line names the format, the fault and
// its column (and the item).
TEST_F(FixedWriteFile, MalformedFormatIs62AndAnItemItsDescriptorCannotTakeIs61) {
  const std::string before = "kept\r\n";
  write("kept.txt", before);
  // The unit stays connected through all five refused statements, so the final comparison also
  // shows that none of them left output behind to be written at close.
  recio::open_unit(29, path("kept.txt"), recio::OpenStatus::unknown);
  const OutItem one[] = {OutItem::of_real8(1.5)};
  const struct {
    const char* format;
    IoStatus status;
  } cases[] = {{"(7Q15.6)", 62}, {"(F10.5", 62}, {"(I5)", 61}, {"(6PE12.4)", 62}, {"('x')", 62}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.format);
    IoStatus st = 0;
    // The parsed format goes straight in without a check of ok(): reporting its fault is left to
    // the statement. "('x')" is refused as well, since with an item to write it has no descriptor
    // that could take it.
    recio::write_fixed(29, FixedFormat::parse(c.format), one, &st);
    EXPECT_EQ(st, c.status);
  }
  recio::close_unit(29);
  EXPECT_EQ(read("kept.txt"), before);

  const std::string file = path("fail.txt");
  EXPECT_EXIT(
      {
        recio::open_unit(30, file, recio::OpenStatus::unknown);
        recio::write_fixed(30, FixedFormat::parse("(7Q15.6)"), one);
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(62),
      "^recio: severe \\(62\\): syntax error in format, unit 30, file " + escape_regex(file) +
          "\n(.*\n)*recio: format \"\\(7Q15\\.6\\)\": unknown_descriptor at column 3\n$");
  EXPECT_EXIT(
      {
        recio::open_unit(30, file, recio::OpenStatus::unknown);
        recio::write_fixed(30, FixedFormat::parse("(I5)"), one);
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(61),
      "(.*\n)*recio: format \"\\(I5\\)\": integer_item_expected at item 1, column 2\n$");
}

// A file that takes part of the first write made to it, then refuses every write.
ssize_t take_part_then_refuse(int fd, const void* bytes, size_t count) {
  // Remembers the first call for the life of the process. The function is installed inside a death
  // test's child, so the parent's copy of the flag is not touched.
  static bool taken = false;
  if (taken) {
    errno = ENOSPC;
    return -1;
  }
  taken = true;
  // A record of 100000 bytes takes 100002 in the file. Accepting 150000 therefore lets the first
  // record through whole and 49998 bytes of the second, which leaves a torn record for the unit to
  // deal with.
  return ::write(fd, bytes, std::min<size_t>(count, 150000));
}

// One statement of four records of 100000 bytes each, by "(A)".
IoStatus write_four_long_records(int unit) {
  const std::string piece(100000, 'p');
  const OutItem four[] = {OutItem::of_text(piece), OutItem::of_text(piece), OutItem::of_text(piece),
                          OutItem::of_text(piece)};
  IoStatus st = 0;
  recio::write_fixed(unit, as_text(), four, &st);
  return st;
}

// A statement whose records outgrow the held-back output writes them in its course; the
// file takes part of that write and then refuses: the statement is 38 and the file keeps
// the whole records it took.
TEST_F(FixedWriteFile, RecordRefusedInsideAStatementIs38AndKeepsTheWholeRecordsBefore) {
  const std::string file = path("full.txt");
  // The write call is replaced after the unit is open, and the child passes the statement's status
  // on as its exit code. The empty pattern requires that nothing is printed, since a status target
  // was given.
  EXPECT_EXIT(
      {
        recio::open_unit(28, file, recio::OpenStatus::unknown);
        recio::os_calls().write = take_part_then_refuse;
        std::_Exit(write_four_long_records(28));
      },
      ::testing::ExitedWithCode(38), "^$");
  // The parent reads what the child left: the first record with its line end, and nothing of the
  // 49998 bytes taken from the second.
  EXPECT_EQ(read("full.txt"), std::string(100000, 'p') + "\r\n");
}

// Becomes the unprivileged user, so that permission bits apply also when the tests run
// as root. Returns false when that is refused.
bool drop_privileges() {
  if (::geteuid() != 0) return true;
  // The order matters: changing the groups and the group ids takes root's rights, which are gone
  // once the user ids have changed. Real, effective and saved ids are all set, so the process
  // cannot switch back.
  return ::setgroups(0, nullptr) == 0 && ::setresgid(65534, 65534, 65534) == 0 &&
         ::setresuid(65534, 65534, 65534) == 0;
}

class FixedWriteReadOnly : public FixedWriteFile {
protected:
  void SetUp() override {
    // Opens the directory to everyone, because the child may run as another user by the time it
    // reaches the file.
    std::filesystem::permissions(dir_.path(), std::filesystem::perms::all);
    write("ro.txt", before_);
    // Has to follow the write above, which would be refused on a file that is already read-only
    // when the tests do not run as root.
    std::filesystem::permissions(path("ro.txt"), std::filesystem::perms::owner_read |
                                                     std::filesystem::perms::group_read |
                                                     std::filesystem::perms::others_read);
  }
  const std::string before_ = "held\r\ncontent\r\n";
};

TEST_F(FixedWriteReadOnly, RecordToReadOnlyUnitIs47WithStatusTarget) {
  // Resolved in the parent, before the child gives up its rights. Exit code 98 means that this was
  // refused, which keeps a problem of the environment apart from a wrong status.
  const std::string file = path("ro.txt");
  // The child exits with the status the write stored, 99 when it could not get there.
  EXPECT_EXIT(
      {
        if (!drop_privileges()) std::_Exit(98);
        recio::open_unit(26, file, recio::OpenStatus::unknown);
        IoStatus st = 0;
        const OutItem item[] = {OutItem::of_text("new")};
        recio::write_fixed(26, as_text(), item, &st);
        // The unit stays connected and closes without a message.
        recio::close_unit(26);
        std::_Exit(st == 0 ? 99 : st);
      },
      ::testing::ExitedWithCode(47), "^$");
  EXPECT_EQ(read("ro.txt"), before_);
}

TEST_F(FixedWriteReadOnly, RecordToReadOnlyUnitWithoutStatusTargetIsASevereFailure) {
  const std::string file = path("ro.txt");
  // Opening the read-only file succeeds even here; the failure belongs to the first write, whose
  // message names the unit and the file.
  EXPECT_EXIT(
      {
        if (!drop_privileges()) std::_Exit(98);
        recio::open_unit(27, file, recio::OpenStatus::unknown);
        const OutItem item[] = {OutItem::of_text("new")};
        recio::write_fixed(27, as_text(), item);
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(47),
      "^recio: severe \\(47\\): write to READONLY file, unit 27, file " + escape_regex(file) +
          "\n");
  EXPECT_EQ(read("ro.txt"), before_);
}

} // namespace
