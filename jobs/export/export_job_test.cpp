/*
 * Runs exports over a small sales database and compares the bytes they write, or the problem they
 * report, with what is expected. SalesExport turns the text of a link into ExportChoices; a test
 * may change those before RunExport or `Bytes` carries them out. Expected rows depend on the
 * record source: in file order BERT is record 1 and ANNA record 2, and the extracts name them by
 * these numbers, while key order puts ANNA first. Later tests cover consolidation, a stopped run,
 * character sets and refusals.
 */
#include "jobs/export/export_job.h"

#include <gtest/gtest.h>

#include "jobs/export/export_test_support.h"

namespace vko::exporting {
namespace {

using testing::SalesExport;

// `link` holds the database, format, trim flag, detail file and number of columns, then a line for
// each column. `bytes` is the whole file in the first test, but only a part of it in the test on
// quotes.
struct FormatCase {
  const char* link;
  const char* bytes;
};

// Every format over the two master records in key order (ANNA, BERT).
TEST(ExportFormats, WriteTheRowsOfEachFormat) {
  const FormatCase cases[] = {
      {"SALES,1,0,0,3\r\n1,,\r\n2,,\r\n3,,\r\n",
       "\"ANNA\",\"Anna Berg \",\"   12.50\"\r\n\"BERT\",\"Bert & Co \",\"    7.00\"\r\n"},
      {"SALES,1,1,0,3\r\n1,,\r\n2,,\r\n3,,\r\n",
       "\"ANNA\",\"Anna Berg\",\"12.50\"\r\n\"BERT\",\"Bert & Co\",\"7.00\"\r\n"},
      {"SALES,2,1,0,2\r\n1,,\r\n3,,\r\n", "\"ANNA\"\r\"12.50\"\r\"BERT\"\r\"7.00\"\r"},
      {"SALES,3,1,0,2\r\n1,,\r\n3,,\r\n", "ANNA\r\n12.50\r\n\r\nBERT\r\n7.00\r\n\r\n"},
      {"SALES,7,1,0,2\r\n1,,\r\n3,,\r\n", "\"ANNA\",12.50\r\n\"BERT\",7.00\r\n"},
      {"SALES,9,1,0,2\r\n1,,\r\n3,,\r\n", "ANNA\r12.50\rBERT\r7.00\r"},
      {"SALES,10,1,0,2\r\n2,,\r\n3,,\r\n",
       "1=A\r\n\"Anna Berg\r\n12.50\r\n2=A\r\n\"Bert + Co\r\n7.00\r\n"},
      {"SALES,11,1,0,2\r\n1,,\r\n3,,\r\n",
       "Sales of the year             \r\n' ANNA\r\n12.50\r\nE\r\n' BERT\r\n7.00\r\nE\r\n"},
      {"SALES,6,1,0,3\r\n1,,\r\n2,,\r\n-1,,\r\n",
       "\"KEY\",\"CUSTOMER\",\"DATE\"\r\n\"\",\"NAME\",\"\"\r\n\"\"\r\n"
       "\"ANNA\",\"Anna Berg\",\"22-12-2026\"\r\n\"BERT\",\"Bert & Co\",\"22-12-2026\"\r\n"},
      // Blank columns keep their blanks with the trim flag; dates are
      // padded to 10 without it.
      {"SALES,7,1,0,2\r\n-6,,\r\n4,,\r\n",
       "\"     \",\"01-03-2020\"\r\n\"     \",\"          \"\r\n"},
  };
  for (const FormatCase& c : cases) {
    SalesExport e;
    EXPECT_EQ(e.Bytes(c.link), c.bytes) << c.link;
  }
}

// The delimited formats double a quote inside a quoted text; the others
// write it as it is.
TEST(ExportFormats, QuotesInsideDelimitedTextsAreDoubled) {
  SalesExport e;
  vko::testing::AddRecords(e.dos, e.common,
                           {{{"CARL", "Say \"hi\"", testing::Number(1), EmptyDate()}, {}}});
  const FormatCase cases[] = {
      {"SALES,1,1,0,2\r\n2,,\r\n3,,\r\n", "\"Say \"\"hi\"\"\",\"1.00\"\r\n"},
      {"SALES,2,1,0,1\r\n2,,\r\n", "\"Say \"\"hi\"\"\"\r"},
      {"SALES,7,1,0,2\r\n2,,\r\n3,,\r\n", "\"Say \"\"hi\"\"\",1.00\r\n"},
      {"SALES,3,1,0,1\r\n2,,\r\n", "Say \"hi\"\r\n\r\n"},
      {"SALES,4,1,0,1\r\n2,,\r\n", "C;Y6;X1;K\"Say \"hi\"\"\r\n"},
  };
  for (const FormatCase& c : cases) {
    const std::string bytes = e.Bytes(c.link);
    // CARL's row comes after those of ANNA and BERT, so only a part is searched for. In the SYLK
    // case he stands at Y6: the records start at row 4.
    EXPECT_NE(bytes.find(c.bytes), std::string::npos) << c.link << bytes;
  }
}

TEST(ExportFormats, DateFieldsArePaddedToTenWithoutTrim) {
  SalesExport e;
  e.common.dateFormat = 0;
  // With this date format a date has 8 characters, so two blanks fill it to 10. BERT has no date
  // and gets ten blanks.
  EXPECT_EQ(e.Bytes("SALES,7,0,0,2\r\n4,,\r\n-1,,\r\n"),
            "\"01-03-20  \",\"22-12-26  \"\r\n\"          \",\"22-12-26  \"\r\n");
  EXPECT_EQ(e.Bytes("SALES,7,1,0,1\r\n-1,,\r\n"), "\"22-12-26\"\r\n\"22-12-26\"\r\n");
}

TEST(ExportFormats, DifHeaderHeadingsRowsAndTrailer) {
  SalesExport e;
  // The tuple count of 5 is three heading tuples and two records, right-aligned in four places.
  EXPECT_EQ(e.Bytes("SALES,5,1,0,2\r\n2,,\r\n3,,\r\n"),
            "TABLE\r\n0,1\r\n\"\"\r\nVECTORS\r\n0,2\r\n\"\"\r\nTUPLES\r\n0,   5\r\n\"\"\r\n"
            "DATA\r\n0,0\r\n\"\"\r\n"
            "-1,0\r\nBOT\r\n1,0\r\n\"CUSTOMER\"\r\n1,0\r\n\"AMOUNT\"\r\n"
            "-1,0\r\nBOT\r\n1,0\r\n\"NAME\"\r\n1,0\r\n\"\"\r\n"
            "-1,0\r\nBOT\r\n1,0\r\n\"\"\r\n1,0\r\n\"\"\r\n"
            "-1,0\r\nBOT\r\n1,0\r\n\"Anna Berg\"\r\n0,12.50\r\nV\r\n"
            "-1,0\r\nBOT\r\n1,0\r\n\"Bert & Co\"\r\n0,7.00\r\nV\r\n"
            "-1,0\r\nEOD\r\n");
  // Without trim a number keeps the blanks of its width.
  EXPECT_NE(e.Bytes("SALES,5,0,0,1\r\n3,,\r\n").find("0,   12.50\r\nV\r\n"), std::string::npos);
}

TEST(ExportFormats, SylkRecordsHeadingsAndCells) {
  SalesExport e;
  // The width records give one more than the field holds: 11 for the name's 10 characters, 9 for
  // the amount's 8. Headings take rows 1 and 2, row 3 stays empty and records begin at row 4, so
  // two records give the bounds Y5. Of a record's cells only the first names the row.
  EXPECT_EQ(e.Bytes("SALES,4,1,0,3\r\n2,,\r\n3,,\r\n-1,,\r\n"),
            "ID;PSALES\r\nF;DG0G10\r\n"
            "F;W1 1  11 \r\n"
            "F;W2 2  9 \r\nF;FF2D;C2\r\n"
            "F;FD0C;R1\r\nF;FD0C;R2\r\nB;Y5;X3\r\n"
            "C;Y1;X1;K\"CUSTOMER\"\r\nC;Y2;X1;K\"NAME\"\r\n"
            "C;Y1;X2;K\"AMOUNT\"\r\nC;Y2;X2;K\"\"\r\n"
            "C;Y1;X3;K\"DATE\"\r\nC;Y2;X3;K\"\"\r\n"
            "C;Y4;X1;K\"Anna Berg\"\r\nC;X2;K12.50\r\nC;X3;K\"22-12-2026\"\r\n"
            "C;Y5;X1;K\"Bert & Co\"\r\nC;X2;K7.00\r\nC;X3;K\"22-12-2026\"\r\n"
            "E\r\n");
}

TEST(ExportFormats, TableRowsAreRecordLengthWithOrWithoutTrim) {
  for (const char* trim : {"0", "1"}) {
    SalesExport e;
    ExportChoices c = e.Choices(std::string("SALES,8,") + trim + ",0,2\r\n1,,\r\n3,,\r\n");
    c.output = "B:RATES.TBL";
    // The amount fills its 8 places in both runs; the trim flag only moves the blanks behind the
    // number. With the key filled to 19 a row is 27 bytes either way.
    const std::string amount = trim[0] == '1' ? "12.50   " : "   12.50";
    const std::string amount2 = trim[0] == '1' ? "7.00    " : "    7.00";
    // The literal is split after `\x01` because a hex escape takes in every hex digit that
    // follows, and the next character is a 2.
    EXPECT_EQ(e.Bytes(c), std::string("\x01"
                                      "2 27    2 415 8") +
                              std::string(11, ' ') + "ANNA" + std::string(15, ' ') + amount +
                              "BERT" + std::string(15, ' ') + amount2)
        << trim;
  }
}

TEST(ExportSources, FileOrderAndKeyOrder) {
  SalesExport e;
  const char* link = "SALES,7,1,0,1\r\n1,,\r\n";
  EXPECT_EQ(e.Bytes(link, RecordSource::kFileOrder), "\"BERT\"\r\n\"ANNA\"\r\n");
  EXPECT_EQ(e.Bytes(link, RecordSource::kKeyOrder), "\"ANNA\"\r\n\"BERT\"\r\n");
}

TEST(ExportSources, DetailRowsAndMastersWithoutDetails) {
  SalesExport e;
  // With a master column a master without detail records gives a row with
  // blank detail columns; with detail columns alone it gives none.
  EXPECT_EQ(e.Bytes("SALES,7,1,1,3\r\n1,,\r\n5,,\r\n6,,\r\n", RecordSource::kFileOrder),
            "\"BERT\",\"\",\"\"\r\n\"ANNA\",\"AXE\",2\r\n\"ANNA\",\"BOW\",1\r\n");
  EXPECT_EQ(e.Bytes("SALES,7,0,1,2\r\n5,,\r\n6,,\r\n", RecordSource::kFileOrder),
            "\"AXE\",   2\r\n\"BOW\",   1\r\n");
}

TEST(ExportSources, ExtractByMasterWritesRepeatedMastersOnce) {
  SalesExport e;
  ExportChoices c = e.Choices("SALES,7,1,1,2\r\n1,,\r\n5,,\r\n");
  c.extract.detailFile = 1;
  // An entry is a master record and a detail record, -1 for none. The first two entries name ANNA
  // in succession, so she is written once with both her details. The last names her again after
  // BERT, so she is written again: 2 + 1 + 2 rows.
  c.extract.entries = {{2, 1}, {2, 2}, {1, -1}, {2, 1}};
  c.source = ExtractSourceFor(c.link, c.extract);
  ASSERT_EQ(c.source, RecordSource::kExtractByMaster);
  EXPECT_EQ(e.Bytes(c),
            "\"ANNA\",\"AXE\"\r\n\"ANNA\",\"BOW\"\r\n\"BERT\",\"\"\r\n"
            "\"ANNA\",\"AXE\"\r\n\"ANNA\",\"BOW\"\r\n");
}

TEST(ExportSources, ExtractByEntryWritesTheEntriesDetailRecords) {
  SalesExport e;
  ExportChoices c = e.Choices("SALES,7,1,1,2\r\n1,,\r\n5,,\r\n");
  // By entry, each entry gives one row in the order of the entries, so BERT can stand between
  // ANNA's two details.
  c.source = RecordSource::kExtractByEntry;
  c.extract.detailFile = 1;
  c.extract.sortField = 5;
  // ANNA's BOW is detail record 2, AXE record 1.
  c.extract.entries = {{2, 2}, {1, -1}, {2, 1}};
  EXPECT_EQ(e.Bytes(c), "\"ANNA\",\"BOW\"\r\n\"BERT\",\"\"\r\n\"ANNA\",\"AXE\"\r\n");
  // A master extract for a detail link: masters with blank detail columns.
  c.extract = {};
  c.extract.entries = {{1, -1}, {2, -1}};
  ASSERT_EQ(ExtractSourceFor(c.link, c.extract), RecordSource::kExtractByEntry);
  EXPECT_EQ(e.Bytes(c), "\"BERT\",\"\"\r\n\"ANNA\",\"\"\r\n");
}

TEST(ExportConsolidation, GroupsOfEqualBreakValuesGiveOneRowWithSums) {
  SalesExport e;
  // ANNA, ANNA (her two detail records), BERT.
  ExportChoices c = e.Choices("SALES,7,1,1,4\r\n1,,\r\n3,,\r\n5,,\r\n6,,\r\n");
  c.consolidate = true;
  // The master's amount is added once for each detail row, 12.50 + 12.50 = 25.00, and the detail
  // number gives 2 + 1 = 3. A text column shows the value of the group's last record, here BOW.
  EXPECT_EQ(e.Bytes(c), "\"ANNA\",25.00,\"BOW\",3\r\n\"BERT\",7.00,\"\",\"\"\r\n");
  EXPECT_EQ(BreakField(RecordSource::kKeyOrder, c.extract), 1);
}

// Records whose break value is blank make a group of their own, summed like
// any other, rather than joining the group that follows them.
TEST(ExportConsolidation, BlankBreakValuesAreAGroupOfTheirOwn) {
  SalesExport e;
  vko::testing::AddRecords(e.dos, e.common,
                           {{{"CARL", "          ", testing::Number(1), EmptyDate()}, {}},
                            {{"DORA", "          ", testing::Number(2), EmptyDate()}, {}}});
  ExportChoices c = e.Choices("SALES,7,1,0,2\r\n2,,\r\n3,,\r\n");
  // Sorted on the name: CARL and DORA (blank), ANNA, BERT.
  c.extract.sortField = 2;
  // CARL and DORA were added after BERT and ANNA, so they are records 3 and 4. Their amounts 1 and
  // 2 sum to 3.00.
  c.extract.entries = {{3, -1}, {4, -1}, {2, -1}, {1, -1}};
  c.source = ExtractSourceFor(c.link, c.extract);
  ASSERT_TRUE(ConsolidationOffered(c.source, c.extract, e.common.definition));
  c.consolidate = true;
  EXPECT_EQ(e.Bytes(c), "\"\",3.00\r\n\"Anna Berg\",12.50\r\n\"Bert & Co\",7.00\r\n");
  // A blank group after others is closed at the end like any group.
  c.extract.entries = {{2, -1}, {3, -1}, {4, -1}};
  EXPECT_EQ(e.Bytes(c), "\"Anna Berg\",12.50\r\n\"\",3.00\r\n");
}

TEST(ExportConsolidation, OfferedExceptInFileOrderAndOnADetailSortedMasterExtract) {
  SalesExport e;
  const DatabaseDefinition& def = e.common.definition;
  ExtractEntries byItem;
  byItem.detailFile = 1;
  byItem.sortField = 5;
  EXPECT_FALSE(ConsolidationOffered(RecordSource::kFileOrder, {}, def));
  EXPECT_TRUE(ConsolidationOffered(RecordSource::kKeyOrder, {}, def));
  // By master, the details of a master are written together, so rows need not follow the sort on
  // detail field 5 and equal values may lie apart. By entry they keep that order, and field 5 is
  // the break field.
  EXPECT_FALSE(ConsolidationOffered(RecordSource::kExtractByMaster, byItem, def));
  EXPECT_TRUE(ConsolidationOffered(RecordSource::kExtractByEntry, byItem, def));
  EXPECT_EQ(BreakField(RecordSource::kExtractByEntry, byItem), 5);
}

// Asks for a stop once `rows_` rows are reported. `Row` stores the number it is given instead of
// counting calls, so it relies on a running total.
class StopAfter : public ExportProgress {
 public:
  explicit StopAfter(int rows) : rows_(rows) {}
  void Row(int rows) override { seen_ = rows; }
  bool StopAsked() override { return seen_ >= rows_; }

 private:
  int rows_;
  int seen_ = 0;
};

TEST(ExportRun, AStopLeavesACompleteFile) {
  SalesExport e;
  StopAfter stop(1);
  ExportChoices c = e.Choices("SALES,5,1,0,1\r\n1,,\r\n");
  Result<ExportCounts> r = RunExport(e.dos, e.common, c, &stop);
  // A stop is a success with `stopped` set, not a problem, so the file still gets its trailer and
  // stands under its output name.
  ASSERT_TRUE(r.ok()) << r.problem();
  EXPECT_TRUE(r.value().stopped);
  EXPECT_EQ(r.value().rows, 1);
  const std::string bytes = e.dos.FileBytes(c.output);
  EXPECT_NE(bytes.find("\"ANNA\""), std::string::npos);
  EXPECT_EQ(bytes.find("\"BERT\""), std::string::npos);
  EXPECT_TRUE(bytes.ends_with("-1,0\r\nEOD\r\n"));
  // The header counts the tuples the file holds: three headings and one row.
  EXPECT_NE(bytes.find("TUPLES\r\n0,   4\r\n"), std::string::npos);
}

TEST(ExportRun, ExportCharsetConvertsTextsAndCountsWhatItCannotHold) {
  SalesExport e;
  // The name holds a-umlaut as 0x84 and e-acute as 0x82, their bytes in the PC set. UTF-8 needs
  // two bytes for each, WINDOWS-1252 has them at E4 and E9, and ASCII has neither, so `replaced`
  // is 2 there.
  vko::testing::AddRecords(e.dos, e.common,
                           {{{"CARL", "J\x84germ\x82 ", testing::Number(1), EmptyDate()}, {}}});
  struct Case {
    const char* link;
    const char* charset;
    const char* text;
    int replaced;
  };
  const Case cases[] = {
      // Without a set named, each format's own: UTF-8, DIF WINDOWS-1252.
      {"SALES,7,1,0,1\r\n2,,\r\n", "", "\"J\xC3\xA4germ\xC3\xA9\"", 0},
      {"SALES,4,1,0,1\r\n2,,\r\n", "", ";K\"J\xC3\xA4germ\xC3\xA9\"", 0},
      {"SALES,5,1,0,1\r\n2,,\r\n", "", "\"J\xE4germ\xE9\"", 0},
      {"SALES,7,1,0,1\r\n2,,\r\n", "PC", "\"J\x84germ\x82\"", 0},
      {"SALES,7,1,0,1\r\n2,,\r\n", "WINDOWS-1252", "\"J\xE4germ\xE9\"", 0},
      {"SALES,7,1,0,1\r\n2,,\r\n", "ASCII", "\"J?germ?\"", 2},
  };
  for (const Case& c : cases) {
    ExportChoices choices = e.Choices(c.link);
    choices.charset = c.charset;
    const Result<ExportCounts> r = RunExport(e.dos, e.common, choices);
    ASSERT_TRUE(r.ok()) << r.problem();
    EXPECT_NE(e.dos.FileBytes(choices.output).find(c.text), std::string::npos)
        << c.link << c.charset;
    EXPECT_EQ(r.value().replaced, c.replaced) << c.link << c.charset;
  }
  ExportChoices unknown = e.Choices("SALES,7,1,0,1\r\n2,,\r\n");
  unknown.charset = "NO-SUCH-SET";
  EXPECT_FALSE(RunExport(e.dos, e.common, unknown).ok());
}

TEST(ExportRun, RefusesBeforeWritingAnything) {
  SalesExport e;
  struct Case {
    const char* what;
    // A plain function pointer would not do, because the lookup case captures `e` to build its
    // link.
    std::function<void(ExportChoices&)> change;
    const char* says;
  };
  const Case cases[] = {
      {"master past the file",
       [](ExportChoices& c) {
         c.extract.entries = {{3, -1}};
       },
       "master record 3"},
      {"master zero",
       [](ExportChoices& c) {
         c.extract.entries = {{0, -1}};
       },
       "master record 0"},
      {"detail past the file",
       [](ExportChoices& c) {
         c.extract.detailFile = 1;
         c.extract.entries = {{2, 9}};
       },
       "detail record 9"},
      {"detail in a master extract",
       [](ExportChoices& c) {
         // `detailFile` keeps its default here, so the entry may not name a detail record. The
         // same entry is accepted above with detail file 1.
         c.extract.entries = {{2, 1}};
       },
       "detail record 1"},
      {"no such detail file", [](ExportChoices& c) { c.extract.detailFile = 4; }, "detail file 4"},
      {"lookup table missing",
       [&e](ExportChoices& c) {
         c.link = testing::Link(e.dos, e.common, "SALES,1,0,0,1\r\n0,,\"L:1(RATES)\"\r\n");
       },
       "B:RATES.TBL"},
  };
  for (const Case& k : cases) {
    ExportChoices c = e.Choices("SALES,7,1,0,1\r\n1,,\r\n", RecordSource::kExtractByMaster);
    c.output = "B:REFUSED.MRG";
    k.change(c);
    // Only the lookup case has a first column with code 0. It leaves the extract empty, so it
    // takes its records from the database in key order.
    if (c.link.columns.front().code == 0) c.source = RecordSource::kKeyOrder;
    Result<ExportCounts> r = RunExport(e.dos, e.common, c);
    ASSERT_FALSE(r.ok()) << k.what;
    EXPECT_NE(r.problem().find(k.says), std::string::npos) << k.what << ": " << r.problem();
    // The cases share one disk and one output name, so a file written by one would fail the later
    // ones too.
    EXPECT_FALSE(e.dos.Exists(c.output)) << k.what;
  }
}

TEST(ExportRun, RefusesADatabaseInUseOrMarkedChanged) {
  SalesExport e;
  ExportChoices c = e.Choices("SALES,7,1,0,1\r\n1,,\r\n");
  {
    // The lock lasts to the end of this block, so the next run is refused for the modified flag
    // alone.
    auto lock = e.dos.LockDatabase("B:SALES");
    Result<ExportCounts> r = RunExport(e.dos, e.common, c);
    ASSERT_FALSE(r.ok());
    EXPECT_NE(r.problem().find("in use"), std::string::npos);
  }
  e.common.definition.modifiedFlag = "1";
  EXPECT_FALSE(RunExport(e.dos, e.common, c).ok());
  EXPECT_FALSE(e.dos.Exists(c.output));
}

TEST(ExportRun, TableLinksNeedRowsInKeyOrder) {
  SalesExport e;
  ExportChoices c = e.Choices("SALES,8,0,0,2\r\n1,,\r\n3,,\r\n", RecordSource::kFileOrder);
  EXPECT_FALSE(RunExport(e.dos, e.common, c).ok());
  // Key order sorts on field 1, but this table is keyed on its first column, field 2, so its rows
  // would not come in the order of the table's key.
  c = e.Choices("SALES,8,0,0,2\r\n2,,\r\n3,,\r\n", RecordSource::kKeyOrder);
  EXPECT_FALSE(RunExport(e.dos, e.common, c).ok());
}

}  // namespace
}  // namespace vko::exporting
