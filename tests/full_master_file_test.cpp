// The jobs that walk the master file by record number, on a master file that
// holds the most records it can (32767): each reaches the last record and
// goes on past it, none wraps to record -32768.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/definition.h"
#include "engine/extract.h"
#include "engine/extract_builder.h"
#include "engine/repair/check_database.h"
#include "jobs/import/copy_job.h"
#include "jobs/import/copy_test_support.h"
#include "jobs/reports/statistics_reports.h"
#include "platform/memory_dos.h"
#include "tests/support/database_builder.h"
#include "values/dates.h"

namespace vko {
namespace {

// The largest signed 16-bit number; one more wraps to -32768.
constexpr int kFull = 32767;

// SHOP with 32767 masters K0002, K0004, ... (KEY C 4 holds the last four
// digits), made once for the whole suite.
class FullMasterFile : public ::testing::Test {
 protected:
  // The tests share this one database, so none may add or delete masters: the others count on
  // exactly 32767.
  static void SetUpTestSuite() {
    dos_ = new MemoryDos{"AB", 'A'};
    testing::MakeShop(*dos_);
    testing::WithDatabase(*dos_, "SHOP", [](Engine& e) {
      // Adding 10000 and dropping the first digit gives four digits with leading zeros: 1 gives
      // 10001 and "0001", 32767 gives 42767 and "2767". Keys therefore repeat every 10000 records.
      for (int i = 1; i <= kFull; ++i) testing::AddEntry(e, std::to_string(10000 + i).substr(1));
    });
  }
  static void TearDownTestSuite() { delete dos_; }

  // Reads the definition from the drive at each call, so a test sees the counts as they are stored
  // now. The check is an EXPECT because an ASSERT cannot be used in a function that returns a
  // value.
  static DatabaseValues Values() {
    DatabaseValues db;
    db.databaseName = "SHOP";
    db.dataDrive = "B:";
    EXPECT_EQ(ReadDefinition(*dos_, db), DefinitionStatus::Ok);
    return db;
  }

  // Static because the suite's set-up runs before any test object exists.
  static MemoryDos* dos_;
};

MemoryDos* FullMasterFile::dos_ = nullptr;

// Gathers a whole report in one string, so that a test can search it and compare positions. It
// never reports an interruption.
struct TextSink : reports::ReportSink {
  void Begin() override {}
  void Text(std::string_view text) override { out += text; }
  void EndLine() override { out += "\n"; }
  bool PageBreak() override {
    out += "\n";
    return true;
  }
  bool Interrupted() override { return false; }
  std::string out;
};

// The other tests rest on this state. The message is built only when the check fails, so front()
// is not called on the empty problem list of a clean report.
TEST_F(FullMasterFile, TheFileIsFullAndChecksClean) {
  const DatabaseValues db = Values();
  ASSERT_EQ(db.definition.masterCount, kFull);
  const CheckReport report = CheckDatabase(*dos_, "B:", "SHOP");
  EXPECT_TRUE(report.clean()) << report.problems.front();
  EXPECT_EQ(report.masterRecords, kFull);
}

TEST_F(FullMasterFile, TheDumpListsEveryMasterAndThenTheDetailFiles) {
  reports::ReportRequest request;
  request.page = reports::PageShape{60, 80, true};
  request.dates.format = 5;
  request.texts.detailFile = "Detail file ";
  TextSink sink;
  DatabaseValues db = Values();
  const reports::ReportResult result = reports::Dump(*dos_, db, request, sink);
  EXPECT_EQ(result.end, reports::ReportEnd::kDone);
  // The record number, two blanks and the key: record 32767 has the key 2767.
  const size_t last = sink.out.find("32767  2767");
  // Shows only the start of the dump, which has a line for each of 32767 masters.
  if (last == std::string::npos) ADD_FAILURE() << sink.out.substr(0, 300);
  ASSERT_NE(last, std::string::npos);
  // The search starts at the last master, so a detail file heading printed before it does not
  // count.
  EXPECT_NE(sink.out.find("Detail file  4", last), std::string::npos);
  EXPECT_EQ(sink.out.find("-32768"), std::string::npos);
}

TEST_F(FullMasterFile, TheEntryListingEndsAtTheLastKey) {
  reports::ReportRequest request;
  request.page = reports::PageShape{60, 80, true};
  request.dates.format = 5;
  request.texts.masterRecord = "Master";
  TextSink sink;
  DatabaseValues db = Values();
  const reports::ReportResult result = reports::EntryListing(*dos_, db, request, sink);
  EXPECT_EQ(result.end, reports::ReportEnd::kDone);
  // The listing goes by key, not by record number, so 2767, the key of the last record, comes well
  // before the highest key, 9999.
  EXPECT_NE(sink.out.find("(1)2767"), std::string::npos);
}

TEST_F(FullMasterFile, AnExtractFindsTheLastRecord) {
  DatabaseValues db = Values();
  DateStyle style;
  style.format = 5;
  ExtractRequest request;
  request.name = "LAST";
  request.sortField = 1;
  request.dateStyle = style;
  request.conditions.push_back(ParseCondition(db.definition, "KEY = 2767", style).value());
  const Result<ExtractMade> made = MakeExtract(*dos_, db, request);
  ASSERT_TRUE(made) << made.problem();
  // 2767 is the key of masters 2767 and 12767, 22767 and 32767.
  EXPECT_EQ(made.value().entries, 4);
  // Read back from the drive, so the record number 32767 is also shown to survive being stored in
  // the extract file.
  const Result<Extract> read = ReadExtract(*dos_, "B:LAST.EXT", db);
  ASSERT_TRUE(read) << read.problem();
  ASSERT_EQ(read.value().entries.size(), 4u);
  // The four entries have equal sort keys, so the last one being 32767 also needs ties to stay in
  // record order.
  EXPECT_EQ(read.value().entries.back().master, kFull);
}

// Keeps each log line as the text a user would read. The free space is a fixed figure, so the
// import does not depend on a real disk.
struct LogLines : importing::CopyObserver {
  void Log(const importing::CopyLogLine& line) override {
    lines.push_back(importing::RenderLogLine(line, {}, "B:"));
  }
  int FreeSpace() override { return 30000; }
  std::vector<std::string> lines;
};

TEST_F(FullMasterFile, AnImportThatWouldAddSaysTheFileIsFullAndUpdatesStill) {
  importing::CopySpec spec = testing::SpecOf(1, "1 2");
  spec.databaseName = "SHOP";
  // NEW matches none of the four-digit keys and would have to be added; 0002 exists and can be
  // updated. The refused row comes first, to show that the import goes on after it.
  const std::unique_ptr<importing::CopyInput> in =
      importing::MakeTextInput(testing::ReaderOf("NEW,5\r\n0002,7\r\n"), spec);
  LogLines log;
  DatabaseValues db = Values();
  const Result<importing::CopyOutcome> r =
      importing::RunCopy(*dos_, db, spec, *in, DateStyle{}, log);
  ASSERT_TRUE(r) << r.problem();
  // The whole list is compared, so a further line, such as a second update for another master with
  // the key 0002, would fail the test.
  EXPECT_EQ(log.lines,
            (std::vector<std::string>{"Master record NEW not added: the master file is full.",
                                      "Master record 0002 updated."}));
  // Taken from a fresh read of the definition, not from `db`, which was handed to the import.
  EXPECT_EQ(Values().definition.masterCount, kFull);
  EXPECT_TRUE(CheckDatabase(*dos_, "B:", "SHOP").clean());
}

}  // namespace
}  // namespace vko
