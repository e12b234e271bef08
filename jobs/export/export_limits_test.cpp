// The row limits of DIF and SYLK and the counts their headers give, over a
// database larger than either limit.
#include <gtest/gtest.h>

#include "jobs/export/export_job.h"
#include "jobs/export/export_test_support.h"

namespace vko::exporting {
namespace {

using testing::SalesExport;

// The search moves on by one character after a find, so overlapping finds count too: "aa" is found
// twice in "aaa".
int Count(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// Adds 3000 records to the two of SALES once for the whole suite, which makes the 3002 the tests
// reckon with. The tests share this database, so none may change its records.
class LargeExport : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    e_ = new SalesExport;
    std::vector<vko::testing::MasterSpec> masters;
    for (int i = 0; i < 3000; ++i) {
      char key[16];
      // The width of 3 is a minimum: the keys run from K000 to K999 and on to K2999. They stay
      // unique but do not sort by number, as K1000 comes before K101.
      std::snprintf(key, sizeof key, "K%03d", i);
      masters.push_back({{key, "Some name ", testing::Number(i), EmptyDate()}, {}});
    }
    vko::testing::AddRecords(e_->dos, e_->common, masters);
  }
  static void TearDownTestSuite() {
    delete e_;
    e_ = nullptr;
  }
  static SalesExport* e_;
};
SalesExport* LargeExport::e_ = nullptr;

TEST_F(LargeExport, DifStopsAt2045RowsAndCountsAtMost2048Tuples) {
  ExportChoices c = e_->Choices("SALES,5,1,0,2\r\n1,,\r\n3,,\r\n");
  Result<ExportCounts> r = RunExport(e_->dos, e_->common, c);
  ASSERT_TRUE(r.ok()) << r.problem();
  // The three heading tuples count towards the limit of 2048, which leaves 2045 for records.
  EXPECT_EQ(r.value().rows, 2045);
  EXPECT_TRUE(r.value().limitReached);
  EXPECT_EQ(r.value().leftOut, 3002 - 2045);
  const std::string bytes = e_->dos.FileBytes(c.output);
  EXPECT_NE(bytes.find("TUPLES\r\n0,2048\r\n"), std::string::npos);
  // Each tuple opens with one BOT, headings included, so this checks the header's count against
  // the tuples really written.
  EXPECT_EQ(Count(bytes, "BOT\r\n"), 2045 + 3);
  EXPECT_TRUE(bytes.ends_with("-1,0\r\nEOD\r\n"));
}

TEST_F(LargeExport, SylkStopsAt252RowsWithBoundsOf255) {
  ExportChoices c = e_->Choices("SALES,4,1,0,1\r\n1,,\r\n");
  Result<ExportCounts> r = RunExport(e_->dos, e_->common, c);
  ASSERT_TRUE(r.ok()) << r.problem();
  // Records start at row 4, after two heading rows and an empty one, so record 252 stands at row
  // 255, the last one allowed.
  EXPECT_EQ(r.value().rows, 252);
  EXPECT_TRUE(r.value().limitReached);
  EXPECT_EQ(r.value().leftOut, 3002 - 252);
  const std::string bytes = e_->dos.FileBytes(c.output);
  EXPECT_NE(bytes.find("B;Y255;X1\r\n"), std::string::npos);
  EXPECT_NE(bytes.find("\r\nC;Y255;X1;K"), std::string::npos);
  EXPECT_EQ(bytes.find("C;Y256;"), std::string::npos);
  EXPECT_TRUE(bytes.ends_with("\r\nE\r\n"));
}

TEST_F(LargeExport, PrintFormatsStopAt2045AndMergeFormatsGoOn) {
  // The first element names the pair type, and the bare braces after it take that type over.
  // Format 1 has no limit here and writes all 3002 records.
  for (const auto& [format, rows] : {std::pair{"6", 2045}, {"7", 2045}, {"1", 3002}}) {
    ExportChoices c = e_->Choices(std::string("SALES,") + format + ",1,0,1\r\n1,,\r\n");
    Result<ExportCounts> r = RunExport(e_->dos, e_->common, c);
    ASSERT_TRUE(r.ok()) << r.problem();
    EXPECT_EQ(r.value().rows, rows) << format;
  }
}

// Rows up to the limit are no cut; records past it are counted, with
// consolidation those of the groups not written.
TEST(ExportLimits, RecordsPastTheLimitAreCountedLeftOut) {
  for (const int extra : {250, 251}) {
    for (const bool consolidate : {false, true}) {
      SalesExport e;
      std::vector<vko::testing::MasterSpec> masters;
      for (int i = 0; i < extra; ++i) {
        char key[16];
        std::snprintf(key, sizeof key, "K%03d", i);
        masters.push_back({{key, "Some name ", testing::Number(i), EmptyDate()}, {}});
      }
      // The last key twice more: a group of three records.
      masters.push_back(masters.back());
      masters.push_back(masters.back());
      vko::testing::AddRecords(e.dos, e.common, masters);
      ExportChoices c = e.Choices("SALES,4,1,0,1\r\n1,,\r\n");
      c.consolidate = consolidate;
      Result<ExportCounts> r = RunExport(e.dos, e.common, c);
      ASSERT_TRUE(r.ok()) << r.problem();
      const std::string which = std::to_string(extra) + (consolidate ? " consolidated" : "");
      EXPECT_EQ(r.value().rows, 252) << which;
      // With 250 added there are 252 keys in 254 records: consolidated they all fit, otherwise the
      // two repeats are left out. With 251 there are 253 keys in 255 records: either three single
      // rows or the last group of three is left out.
      const int leftOut = extra == 250 ? (consolidate ? 0 : 2) : 3;
      // Filling all 252 rows is not enough for `limitReached`; a record must have been left out.
      EXPECT_EQ(r.value().limitReached, leftOut > 0) << which;
      EXPECT_EQ(r.value().leftOut, leftOut) << which;
    }
  }
}

TEST(ExportLimits, SylkOfSeventyColumnsWritesSixtyThree) {
  SalesExport e;
  std::string link = "SALES,4,1,0,70\r\n";
  for (int c = 1; c <= 70; ++c) link += "1,,\r\n";
  const std::string bytes = e.Bytes(link);
  // The bounds must give the 63 columns written, not the 70 of the link.
  EXPECT_NE(bytes.find("B;Y5;X63\r\n"), std::string::npos);
  EXPECT_NE(bytes.find("C;X63;K\"ANNA\""), std::string::npos);
  EXPECT_EQ(bytes.find("X64"), std::string::npos);
}

TEST(ExportLimits, EmptyExportsWriteHeadersAndTrailers) {
  MemoryDos dos{"AB", 'A'};
  // The database is made without records, so SalesExport does not serve here and the choices are
  // filled in by hand. What remains is headings: three tuples in DIF, and bounds of Y3 in SYLK,
  // whose third row is empty.
  testing::SalesDatabase common = testing::MakeSales(dos, false);
  ExportChoices c;
  c.link = testing::Link(dos, common, "SALES,5,1,0,1\r\n1,,\r\n");
  c.output = "B:E.DIF";
  c.dates = testing::Dates(common);
  ASSERT_TRUE(RunExport(dos, common, c).ok());
  EXPECT_EQ(dos.FileBytes(c.output),
            "TABLE\r\n0,1\r\n\"\"\r\nVECTORS\r\n0,1\r\n\"\"\r\nTUPLES\r\n0,   3\r\n\"\"\r\n"
            "DATA\r\n0,0\r\n\"\"\r\n-1,0\r\nBOT\r\n1,0\r\n\"KEY\"\r\n-1,0\r\nBOT\r\n1,0\r\n\"\"\r\n"
            "-1,0\r\nBOT\r\n1,0\r\n\"\"\r\n-1,0\r\nEOD\r\n");
  c.link = testing::Link(dos, common, "SALES,4,1,0,1\r\n3,,\r\n");
  c.output = "B:E.MRG";
  ASSERT_TRUE(RunExport(dos, common, c).ok());
  EXPECT_EQ(dos.FileBytes(c.output),
            "ID;PSALES\r\nF;DG0G10\r\nF;W1 1  9 \r\nF;FF2D;C1\r\nF;FD0C;R1\r\nF;FD0C;R2\r\n"
            "B;Y3;X1\r\nC;Y1;X1;K\"AMOUNT\"\r\nC;Y2;X1;K\"\"\r\nE\r\n");
}

}  // namespace
}  // namespace vko::exporting
