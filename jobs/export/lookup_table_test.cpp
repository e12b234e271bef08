/*
 * Checks the table cache against small tables built in memory, and the table layout against files
 * written by a real export. NewTable and OldRow build rows of the two layouts, and Tables joins an
 * in-memory Dos with a LookupTables that reads day-month-year dates. The tests cover matching by
 * type, bisection, reuse of slots, ranges, refused headers, and finally the full round from a
 * written table to a lookup in it.
 */
#include "jobs/export/lookup_table.h"

#include <gtest/gtest.h>

#include "jobs/export/export_test_support.h"
#include "values/value_codec.h"

namespace vko::exporting {
namespace {

using testing::SalesExport;

// A table of this layout with one value column: `keys` in `width`
// characters, each row's value "V" + key.
std::string NewTable(const std::vector<std::string>& keys, int width) {
  // The record may not be shorter than the header: a key of 2 characters needs 2 + 15 + 6 = 23
  // bytes and gets 24, one of 4 characters gets 25.
  const int length = std::max(width + kTableFillerWidth + 6, kTableHeaderBytes);
  std::string bytes =
      TableHeader({width, kTableFillerWidth, 6}, length, static_cast<int>(keys.size()));
  bytes.resize(static_cast<size_t>(length), ' ');
  for (const std::string& key : keys) {
    std::string row = key;
    row.resize(static_cast<size_t>(width), ' ');
    // The value is cut to 6 characters here and padded by the resize below, so key 20 gives "V20"
    // and three blanks.
    row += std::string(kTableFillerWidth, ' ') + ("V" + key).substr(0, 6);
    row.resize(static_cast<size_t>(length), ' ');
    bytes += row;
  }
  return bytes;
}

// The three parts add up to the 70 bytes of an older record; a blank bound makes the row a single
// key, a blank key leaves the range open below.
std::string OldRow(const std::string& key, const std::string& bound, const std::string& value) {
  return PadText(key, 15) + PadText(bound, 15) + PadText(value, 40);
}

DateStyle DayMonthYear() {
  DateStyle style;
  style.format = 5;
  return style;
}

struct Tables {
  MemoryDos dos{"AB", 'A'};
  LookupTables tables{dos, DayMonthYear()};
};

TEST(LookupTable, NumericKeysMatchByValue) {
  Tables t;
  t.dos.SetFile("B:T.TBL", NewTable({"10", "20", "30"}, 4));
  EXPECT_TRUE(t.tables.Lookup(testing::Number(20), '2', "B:T.TBL"));
  EXPECT_EQ(t.tables.ValueColumn(1), "V20   ");
  // 25 lies between two keys, so a miss must not settle for a neighbouring row.
  EXPECT_FALSE(t.tables.Lookup(testing::Number(25), '2', "B:T.TBL"));
}

TEST(LookupTable, TextKeysMatchInComparisonFormAndDatesInTheUsersForm) {
  Tables t;
  t.dos.SetFile("B:T.TBL", NewTable({"apple", "Birne"}, 8));
  EXPECT_TRUE(t.tables.Lookup("BIRNE", 'C', "B:T.TBL"));
  EXPECT_EQ(t.tables.ValueColumn(1), "VBirne");
  // Both sides are padded to the same length before they are compared, so a key that merely begins
  // with the value does not match.
  EXPECT_FALSE(t.tables.Lookup("BIRN", 'C', "B:T.TBL"));
  t.dos.SetFile("B:D.TBL", NewTable({"01-03-2020", "05-06-2021"}, 10));
  // The year is packed as years since 1900, so 121, 6, 5 is 5 June 2021, the second key read as
  // day-month-year.
  EXPECT_TRUE(t.tables.Lookup(PackDate(121, 6, 5), 'D', "B:D.TBL"));
  EXPECT_FALSE(t.tables.Lookup(PackDate(121, 6, 6), 'D', "B:D.TBL"));
}

TEST(LookupTable, ThousandRowsAreSearchedByBisection) {
  Tables t;
  std::vector<std::string> keys;
  // The keys ascend as numbers but not as texts ("10" sorts before "2"), so bisection works here
  // only because the field type makes them compare as numbers.
  for (int i = 1; i <= 1000; ++i) keys.push_back(std::to_string(i * 2));
  t.dos.SetFile("B:BIG.TBL", NewTable(keys, 5));
  for (int key : {2, 2000, 1000, 1234, 998}) {
    const int before = t.tables.rowReads();
    EXPECT_TRUE(t.tables.Lookup(testing::Number(key), '0', "B:BIG.TBL")) << key;
    EXPECT_EQ(t.tables.ValueColumn(1), ("V" + std::to_string(key) + "     ").substr(0, 6));
    // Seven halvings and a final run of 10 rows make 17 reads at worst; reading row by row would
    // take 500 for key 1000.
    EXPECT_LE(t.tables.rowReads() - before, 20) << key;
  }
  // 3 falls between two rows and 2001 lies above the last one, so the search has to end without a
  // match inside the table and at its end.
  EXPECT_FALSE(t.tables.Lookup(testing::Number(3), '0', "B:BIG.TBL"));
  EXPECT_FALSE(t.tables.Lookup(testing::Number(2001), '0', "B:BIG.TBL"));
}

TEST(LookupTable, TheLastLookupIsRememberedAndAFourthTableEvictsTheThird) {
  Tables t;
  for (const char* name : {"B:T1.TBL", "B:T2.TBL", "B:T3.TBL", "B:T4.TBL"}) {
    t.dos.SetFile(name, NewTable({"1"}, 2));
  }
  const std::string one = testing::Number(1);
  EXPECT_TRUE(t.tables.Lookup(one, '0', "B:T1.TBL"));
  const int reads = t.tables.rowReads();
  EXPECT_TRUE(t.tables.Lookup(one, '0', "B:T1.TBL"));
  // An unchanged read count shows that the repeated lookup was answered without touching the
  // table.
  EXPECT_EQ(t.tables.rowReads(), reads);
  for (const char* name : {"B:T2.TBL", "B:T3.TBL", "B:T4.TBL"}) t.tables.Lookup(one, '0', name);
  using Slots = std::array<std::string, kTableSlots>;
  // T4 took the third slot from T3, the table used just before it, while T1 and T2 stayed.
  EXPECT_EQ(t.tables.slots(), (Slots{"B:T1.TBL", "B:T2.TBL", "B:T4.TBL"}));
  EXPECT_EQ(t.tables.opens(), 4);
  t.tables.Lookup(one, '0', "B:T3.TBL");
  EXPECT_EQ(t.tables.slots(), (Slots{"B:T1.TBL", "B:T2.TBL", "B:T3.TBL"}));
  EXPECT_EQ(t.tables.opens(), 5);
  t.tables.Lookup(one, '0', "B:T1.TBL");
  // T1 is no longer the last lookup but still has its slot, so it is searched again without being
  // opened.
  EXPECT_EQ(t.tables.opens(), 5);
}

TEST(LookupTable, OlderLayoutRowsMatchKeysAndRanges) {
  Tables t;
  // The first record holds the row count 3 from byte 30 on. The rows then stand for everything up
  // to 100, for 200 to 300, and for 500 alone, which leaves 150 and 501 without a match.
  t.dos.SetFile("B:OLD.TBL", PadText("", 30) + PadText("3", 40) + OldRow("", "100", "low") +
                                 OldRow("200", "300", "middle") + OldRow("500", "", "five"));
  struct Case {
    double value;
    const char* found;
  };
  for (const Case& c : {Case{-5, "low"}, Case{100, "low"}, Case{150, nullptr}, Case{200, "middle"},
                        Case{300, "middle"}, Case{500, "five"}, Case{501, nullptr}}) {
    const bool found = t.tables.Lookup(testing::Number(c.value), '0', "B:OLD.TBL");
    EXPECT_EQ(found, c.found != nullptr) << c.value;
    if (c.found) {
      EXPECT_EQ(std::string(TrimRight(t.tables.ValueColumn(1))), c.found) << c.value;
    }
  }
}

TEST(LookupTable, HeadersThatDoNotDescribeTheFileAreRefused) {
  MemoryDos dos{"AB", 'A'};
  std::string good = NewTable({"1", "2"}, 4);
  // The mark is a string of its own because a hex escape would take the digit after it as part of
  // the number.
  const std::string more = std::string("\x01") + "2 25    3" + good.substr(10);
  // In order: 3 rows claimed where 75 bytes hold 3 records with the header, a record length of 0,
  // ten columns, widths that add up to 29 in records of 25, and an older table that counts 2 rows
  // but has 1.
  for (const std::string& bytes : {more, std::string("\x01") + "2  0    2" + good.substr(10),
                                   std::string("\x01") + "9 25    2" + good.substr(10),
                                   std::string("\x01") + "2 25    2 9915 6" + good.substr(16),
                                   PadText("", 30) + PadText("2", 40) + OldRow("1", "", "x")}) {
    dos.SetFile("B:BAD.TBL", bytes);
    const Result<TableShape> shape = ReadTableShape(dos, "B:BAD.TBL");
    ASSERT_FALSE(shape.ok()) << bytes;
    EXPECT_TRUE(shape.problem().starts_with("B:BAD.TBL: ")) << shape.problem();
  }
  dos.SetFile("B:GOOD.TBL", good);
  ASSERT_TRUE(ReadTableShape(dos, "B:GOOD.TBL").ok());
  EXPECT_EQ(ReadTableShape(dos, "B:GOOD.TBL").value().rows, 2);
}

TEST(LookupTable, AKeyAndTwoValueColumnsGiveFourColumnsInTheHeader) {
  SalesExport e;
  ExportChoices c = e.Choices("SALES,8,0,0,3\r\n1,,\r\n2,,\r\n3,,\r\n");
  c.output = "B:T.TBL";
  const std::string bytes = e.Bytes(c);
  // The link names three columns, yet the count digit is 3, meaning four, because the filler
  // stands second. The widths 4, 15, 10 and 8 add up to the record length 37.
  EXPECT_EQ(bytes.substr(0, kTableHeaderBytes), std::string("\x01"
                                                            "3 37    2 41510 8      "));
}

// Every table a format-8 link writes is read back by a lookup column that
// finds every key it holds.
TEST(LookupTable, TablesWrittenByALinkFindEveryKey) {
  struct Case {
    const char* table;
    RecordSource source;
    bool consolidate;
    std::vector<ExtractEntries::Entry> entries;
  };
  const Case cases[] = {
      {"SALES,8,0,0,2\r\n1,,\r\n3,,\r\n", RecordSource::kKeyOrder, false, {}},
      {"SALES,8,1,0,2\r\n1,,\r\n3,,\r\n", RecordSource::kKeyOrder, false, {}},
      {"SALES,8,1,1,3\r\n1,,\r\n5,,\r\n3,,\r\n", RecordSource::kKeyOrder, true, {}},
      {"SALES,8,0,1,2\r\n1,,\r\n5,,\r\n", RecordSource::kKeyOrder, false, {}},
      {"SALES,8,1,0,2\r\n1,,\r\n2,,\r\n",
       RecordSource::kExtractByEntry,
       false,
       {{2, -1}, {2, -1}, {1, -1}, {1, -1}}},
  };
  for (const Case& k : cases) {
    SalesExport e;
    ExportChoices c = e.Choices(k.table, k.source);
    c.output = "B:KEYS.TBL";
    c.consolidate = k.consolidate;
    c.extract.sortField = 1;
    c.extract.entries = k.entries;
    Result<ExportCounts> written = RunExport(e.dos, e.common, c);
    ASSERT_TRUE(written.ok()) << written.problem();
    const Result<TableShape> shape = ReadTableShape(e.dos, "B:KEYS.TBL");
    ASSERT_TRUE(shape.ok()) << shape.problem();
    EXPECT_EQ(shape.value().rows, written.value().rows) << k.table;
    // Header record and rows together must account for every byte of the file, with nothing after
    // the last row.
    EXPECT_EQ(static_cast<int64_t>(shape.value().rows + 1) * shape.value().recordLength,
              static_cast<int64_t>(e.dos.FileBytes("B:KEYS.TBL").size()))
        << k.table;

    ExportChoices use = e.Choices("SALES,7,1,0,2\r\n1,,\r\n0,,\"L:KEY(KEYS)\"\r\n");
    use.output = "B:USE.MRG";
    const std::string rows = e.Bytes(use);
    // RowWriter fills a lookup column with asterisks when no row matches, so a file without any
    // shows that every key was found.
    EXPECT_EQ(rows.find('*'), std::string::npos) << k.table << "\n" << rows;
    EXPECT_NE(rows.find("\"ANNA\",\""), std::string::npos) << rows;
  }
}

}  // namespace
}  // namespace vko::exporting
