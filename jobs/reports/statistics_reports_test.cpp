// The reports on a recording sink: the pages a listing is cut into and the
// counts it returns, where a stop asked for by the user ends it, and a
// database open elsewhere. What the reports print line by line is checked
// by the statistics module's tests.
#include "jobs/reports/statistics_reports.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/memory_dos.h"
#include "tests/support/database_setup.h"
#include "values/database_ref.h"
#include "values/dates.h"
#include "values/mbf.h"

namespace vko::reports {
namespace {

// The calls as text: EndLine "\n", PageBreak "<break>\n", Begin "<begin>".
// The n-th look at the keyboard finds a stop when stopAtAsk is n, the n-th
// page break is refused when refuseBreak is n.
class RecordingSink : public ReportSink {
 public:
  void Begin() override { out += "<begin>"; }
  void Text(std::string_view text) override { out += text; }
  void EndLine() override {
    out += "\n";
    ++lineEnds;
  }
  bool PageBreak() override {
    out += "<break>\n";
    ++lineEnds;
    return ++breaks != refuseBreak;
  }
  bool Interrupted() override {
    askedAt.push_back(out.size());
    return static_cast<int>(askedAt.size()) == stopAtAsk;
  }

  int stopAtAsk = 0;
  int refuseBreak = 0;
  std::string out;
  int lineEnds = 0;
  int breaks = 0;
  std::vector<size_t> askedAt;  // the length of `out` at each look
};

// RT: master 1 KEY C 4, 2 QTY 0 4; detail 1 (ascending) 3 NOTE C 8. A1 (5)
// owns pear and apple, A2 (0) nothing.
struct Database {
  MemoryDos dos{"AB", 'A'};
  DatabaseValues db;
  ReportRequest request;

  Database() {
    db.databaseName = "RT";
    db.todayDate = PackDate(126, 12, 22);
    db.definition.defName = "RT      ";
    db.definition.databaseTitle = std::string(30, ' ');
    db.definition.createdDate = db.definition.changedDate = db.todayDate;
    db.definition.password = "        ";
    testing::DefineDatabase(dos, db, {{0, 4, 'C', "KEY"}, {0, 4, '0', "QTY"}, {1, 8, 'C', "NOTE"}},
                            "A", ' ');
    testing::AddRecords(dos, db,
                        {{{"A1  ", *EncodeMbf(5)}, {{1, {{"pear    "}, {"apple   "}}}}},
                         {{"A2  ", *EncodeMbf(0)}, {}}});
    request.dates.format = 5;
    request.texts.page = "Page ";
    request.texts.masterRecord = "Master record";
    request.texts.noRecords = "(none)";
    request.texts.detailFile = "Detail file ";
    request.texts.chainHeading = " Head Tail  No.  ";
    request.texts.linksHeading = "Prev Next Owner";
  }
};

std::string Heading(int page) {
  return "          RT                    22-12-2026                    Page  " +
         std::to_string(page) + "\n\n";
}

// Headed pages of five lines: each begins with the heading and a blank
// line, the last line of a full page ends with the page break; the result
// counts every line ended and every page begun; the keyboard is looked at
// before each field item.
TEST(ReportPages, AHeadedListingIsCutIntoPagesAndCounted) {
  Database t;
  t.request.page = PageShape{5, 30, true};
  RecordingSink sink;
  const ReportResult result = EntryListing(t.dos, t.db, t.request, sink);
  EXPECT_EQ(sink.out, "<begin>" + Heading(1) +
                          "Master record (1)A1   (2)   5\n"
                          "1:      (3)apple   \n"
                          "        (3)pear    <break>\n" +
                          Heading(2) +
                          "\n"
                          "Master record (1)A2   (2)   0\n"
                          "1:     (none)<break>\n" +
                          Heading(3) + "\n");
  EXPECT_EQ(result.end, ReportEnd::kDone);
  EXPECT_EQ(result.lines, 13);
  EXPECT_EQ(result.lines, sink.lineEnds);
  EXPECT_EQ(result.pages, 3);
  EXPECT_EQ(sink.askedAt.size(), 6u);
}

// A stop found at a look at the keyboard, or a page break the user refuses,
// ends the report there: what was written is what the whole report writes
// up to that point, and nothing follows it (the dump's closing line ends
// only a complete dump).
TEST(ReportPages, TheUserEndsAReportWhereTheSinkSaysSo) {
  using Report = ReportResult (*)(Dos&, DatabaseRef, const ReportRequest&, ReportSink&);
  struct Case {
    const char* name;
    Report report;
    PageShape page;
    int stopAtAsk;
    int refuseBreak;
  };
  const std::vector<Case> cases = {
      {"entries, first look", EntryListing, {20, 60, true}, 1, 0},
      {"entries, before the first detail item", EntryListing, {20, 60, true}, 3, 0},
      {"entries, last look", EntryListing, {20, 60, true}, 6, 0},
      {"entries, at a page break on the screen", EntryListing, {4, 60, false}, 0, 1},
      {"dump, after the first master line", Dump, {20, 60, true}, 1, 0},
      {"dump, after the last detail line", Dump, {20, 60, true}, 4, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Database t;
    t.request.page = c.page;
    RecordingSink whole;
    ASSERT_EQ(c.report(t.dos, t.db, t.request, whole).end, ReportEnd::kDone);
    RecordingSink sink;
    sink.stopAtAsk = c.stopAtAsk;
    sink.refuseBreak = c.refuseBreak;
    const ReportResult result = c.report(t.dos, t.db, t.request, sink);
    EXPECT_EQ(result.end, ReportEnd::kAborted);
    EXPECT_EQ(result.lines, sink.lineEnds);
    if (c.stopAtAsk > 0) {
      ASSERT_LE(static_cast<size_t>(c.stopAtAsk), whole.askedAt.size());
      EXPECT_EQ(sink.out, whole.out.substr(0, whole.askedAt[static_cast<size_t>(c.stopAtAsk - 1)]));
    } else {
      EXPECT_EQ(sink.out, whole.out.substr(0, whole.out.find("<break>\n") + 8));
    }
  }
}

// A database another program holds open is refused before anything is
// written.
TEST(ReportPages, ADatabaseOpenElsewhereIsRefused) {
  for (const auto report : {EntryListing, Dump}) {
    Database t;
    t.request.page = PageShape{20, 60, true};
    const std::unique_ptr<FileLock> lock = t.dos.LockDatabase("B:RT");
    ASSERT_TRUE(lock);
    RecordingSink sink;
    const ReportResult result = report(t.dos, t.db, t.request, sink);
    EXPECT_EQ(result.end, ReportEnd::kRefused);
    EXPECT_EQ(sink.out, "");
    EXPECT_EQ(result.lines, 0);
  }
}

}  // namespace
}  // namespace vko::reports
