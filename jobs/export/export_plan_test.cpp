/*
 * Checks the planning step by itself: what a link leaves open, the source that the answers lead
 * to, and when a plan is refused. Planner adds two steps to the SALES fixture, one that makes a
 * real extract and reads it back, and one that plans from the text of a link. No export is run.
 */
#include "jobs/export/export_plan.h"

#include <gtest/gtest.h>

#include "engine/extract_builder.h"
#include "jobs/export/export_format.h"
#include "jobs/export/export_test_support.h"

namespace vko::exporting {
namespace {

using testing::SalesExport;

constexpr const char* kCsv = "SALES,1,0,0,2\r\n1,,\r\n3,,\r\n";
constexpr const char* kTableOnKey = "SALES,8,0,0,2\r\n1,,\r\n3,,\r\n";
// The first column of a table link is its key, here field 2, so this link needs an extract sorted
// on that field.
constexpr const char* kTableOnName = "SALES,8,0,0,2\r\n2,,\r\n3,,\r\n";

struct Planner : SalesExport {
  // The extract `name` of SALES sorted on `field`, its texts in comparison form `mode`.
  Extract MadeExtract(const std::string& name, int field, int mode) {
    ExtractRequest request;
    request.name = name;
    request.sortField = field;
    request.compareMode = mode;
    const Result<ExtractMade> made = MakeExtract(dos, common, request);
    EXPECT_TRUE(made.ok()) << made.problem();
    const Result<Extract> read = ReadExtract(dos, "B:" + name + ".EXT", common);
    EXPECT_TRUE(read.ok()) << read.problem();
    // The expectations above only record a failure and go on, so a failed read must still return
    // something: an empty extract.
    return read.ok() ? read.value() : Extract{};
  }
  ExportPlan Plan(const std::string& linkText, const ExportRequest& request) {
    return PlanExport(Choices(linkText).link, request, common.definition);
  }
};

TEST(PlanExport, TheQuestionsALinkLeavesOpen) {
  Planner p;
  const auto questions = [&](const char* text) { return QuestionsFor(p.Choices(text).link); };
  EXPECT_FALSE(questions(kCsv).extractRequired);
  EXPECT_TRUE(questions(kCsv).keyOrderAsked);
  EXPECT_FALSE(questions(kTableOnKey).extractRequired);
  EXPECT_FALSE(questions(kTableOnKey).keyOrderAsked);
  EXPECT_TRUE(questions(kTableOnName).extractRequired);
  EXPECT_FALSE(questions(kTableOnName).keyOrderAsked);
}

TEST(PlanExport, WithoutAnExtractTheAnswersGiveTheSourceOrARefusal) {
  struct Case {
    const char* what;
    const char* link;
    bool keyOrder, consolidate;
    PlanRefusal refusal;
    // `source` and `offered` are compared only where the plan is not refused; in the refused cases
    // they merely fill the row.
    RecordSource source;
    bool offered;
  };
  const Case cases[] = {
      {"file order", kCsv, false, false, PlanRefusal::kNone, RecordSource::kFileOrder, false},
      {"key order", kCsv, true, false, PlanRefusal::kNone, RecordSource::kKeyOrder, true},
      {"key order consolidated", kCsv, true, true, PlanRefusal::kNone, RecordSource::kKeyOrder,
       true},
      {"file order consolidated", kCsv, false, true, PlanRefusal::kNoConsolidation,
       RecordSource::kFileOrder, false},
      {"a table on the key, file order asked", kTableOnKey, false, false, PlanRefusal::kNone,
       RecordSource::kKeyOrder, true},
      {"a table on another field", kTableOnName, true, false, PlanRefusal::kExtractNeeded,
       RecordSource::kFileOrder, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Planner p;
    ExportRequest request;
    request.keyOrder = c.keyOrder;
    request.consolidate = c.consolidate;
    const ExportPlan plan = p.Plan(c.link, request);
    EXPECT_EQ(plan.refusal, c.refusal);
    // A refused plan returns early with its choices incomplete, so there is nothing more to
    // compare.
    if (!plan.ok()) continue;
    EXPECT_EQ(plan.choices.source, c.source);
    EXPECT_EQ(plan.consolidationOffered, c.offered);
    EXPECT_EQ(plan.choices.consolidate, c.consolidate);
  }
}

TEST(PlanExport, ATableTakesOnlyAnExtractSortedOnItsKeyField) {
  Planner p;
  ExportRequest request;
  const Extract byAmount = p.MadeExtract("BYAMOUNT", 3, 2);
  // The request holds only a pointer, so the extract must live until the plan is made. The plan
  // copies the entries it needs.
  request.extract = &byAmount;
  const ExportPlan unfit = p.Plan(kTableOnName, request);
  EXPECT_EQ(unfit.refusal, PlanRefusal::kExtractUnfit);
  // The key field is set before any refusal, so a caller can still tell which field the extract
  // must be sorted on.
  EXPECT_EQ(unfit.tableKeyField, 2);

  const Extract byName = p.MadeExtract("BYNAME", 2, 2);
  request.extract = &byName;
  request.consolidate = true;
  const ExportPlan fit = p.Plan(kTableOnName, request);
  ASSERT_TRUE(fit.ok());
  EXPECT_EQ(fit.choices.source, RecordSource::kExtractByMaster);
  EXPECT_EQ(fit.choices.extract.sortField, 2);
  EXPECT_EQ(fit.choices.extract.entries.size(), 2u);
  EXPECT_TRUE(fit.consolidationOffered);
  EXPECT_TRUE(fit.choices.consolidate);
}

}  // namespace
}  // namespace vko::exporting
