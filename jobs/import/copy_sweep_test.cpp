// An import stopped at every one of its writes (the program killed there, or
// the write failing with a full disk or a device error), then recovered:
// the database checks clean and holds what the run had reached, every input
// record taken wholly or not at all, also one that changes both a master and
// a detail; and the same import run again, going on after the records the
// journal counts as done, ends with the files of one uninterrupted run.
#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>

#include "engine/engine.h"
#include "engine/repair/check_database.h"
#include "jobs/import/copy_job.h"
#include "jobs/import/copy_test_support.h"
#include "tests/support/database_builder.h"
#include "tests/support/fault_sweep.h"

namespace vko::importing {
namespace {

using testing::FaultDos;

// SHOP: KEY (C 4), AMOUNT (2) | detail file 1, ascending: ITEM (C 3), QTY (0).
// AAAA (amount 1, item X) and CCCC are there before the import.
void Build(FaultDos& dos) {
  DatabaseValues db = testing::MakeDatabase(
      dos, "SHOP",
      {{0, 4, 'C', "KEY"}, {0, 8, '2', "AMOUNT"}, {1, 3, 'C', "ITEM"}, {1, 4, '0', "QTY"}}, "A");
  Engine e(dos, db);
  e.OpenDatabase();
  testing::AddEntry(e, "AAAA");
  e.SetFieldNumber(2, 1);
  e.WriteMaster();
  testing::Link(e, e.masterRecord(), 1, "X  ");
  testing::AddEntry(e, "CCCC");
  e.SetFieldNumber(2, 0);
  e.WriteMaster();
  e.CloseDatabase();
  dos.writes.clear();
}

// Update and detail update; add with a detail; update with a detail add; a
// master alone; a report that leaves its master as it was.
const std::vector<std::string> kRecords = {"AAAA,5,X,2", "BBBB,7,Y,1", "AAAA,1,Z,3", "DDDD,2,,0",
                                           "CCCC,9,Q,1"};

struct NoObserver : CopyObserver {
  void Log(const CopyLogLine&) override {}
  int FreeSpace() override { return 1000; }
};

void Import(FaultDos& dos, const std::string& input, int resumeAfter = 0) {
  CopySpec spec = testing::SpecOf(1, "1 2:+ 3 4", 1);
  spec.detailNotFound = kActionAdd;
  DatabaseValues db;
  db.databaseName = "SHOP";
  db.definition = LoadDefinition(dos, "B:SHOP.DEF");
  NoObserver observer;
  const std::unique_ptr<CopyInput> in = MakeTextInput(testing::ReaderOf(input), spec);
  CopyProgress progress;
  progress.input = ImportInput{"NEW.MRG", static_cast<int64_t>(input.size()), 0, "NEW"};
  progress.resumeAfter = resumeAfter;
  const Result<CopyOutcome> r = RunCopy(dos, db, spec, *in, DateStyle{}, observer, progress);
  ASSERT_TRUE(r) << r.problem();
}

std::string Lines(size_t count) {
  std::string input;
  for (size_t i = 0; i < count; ++i) input += kRecords[i] + "\r\n";
  return input;
}

TEST(CopySweep, AStoppedImportRecoversToARecordBoundaryAndGoesOnFromThere) {
  // The states the run may leave: after each whole record.
  std::vector<testing::DatabaseSnapshot> states;
  for (size_t k = 0; k <= kRecords.size(); ++k) {
    FaultDos dos;
    Build(dos);
    Import(dos, Lines(k));
    states.push_back(testing::TakeSnapshot(dos, "B:", "SHOP"));
  }
  const std::string input = Lines(kRecords.size());
  int undone = 0;
  const int points = testing::RunFaultSweep(
      {Build, [&](FaultDos& dos) { Import(dos, input); },
       [&](FaultDos& dos, const testing::SweepPoint& point) {
         const RecoveryReport report = RecoverDatabase(dos, "B:", "SHOP");
         ASSERT_TRUE(report.outcome == RecoveryOutcome::Recovered ||
                     report.outcome == RecoveryOutcome::NotInUse)
             << point.Name() << ": " << testing::Describe(report);
         const CheckReport check = CheckDatabase(dos, "B:", "SHOP");
         ASSERT_TRUE(check.clean()) << point.Name() << ": " << check.problems[0];
         const testing::DatabaseSnapshot now = testing::TakeSnapshot(dos, "B:", "SHOP");
         const auto state = std::find(states.begin(), states.end(), now);
         ASSERT_NE(state, states.end())
             << point.Name() << ": a state between records\n  against the whole run: "
             << testing::SnapshotDifference(now, states.back());
         // The journal counts exactly the records the files hold, and
         // recovery says so.
         const ImportProgress progress = ReadImportProgress(dos, "B:SHOP");
         const int held = static_cast<int>(state - states.begin());
         if (progress.present) {
           EXPECT_EQ(progress.committed, held) << point.Name();
           if (report.outcome == RecoveryOutcome::Recovered) {
             const std::string said = "input record";
             EXPECT_TRUE(std::any_of(
                 report.repairs.begin(), report.repairs.end(),
                 [&](const std::string& r) { return r.find(said) != std::string::npos; }))
                 << point.Name() << ": " << testing::Describe(report);
           }
           undone += static_cast<int>(std::count_if(
               report.repairs.begin(), report.repairs.end(),
               [](const std::string& r) { return r.find("was undone") != std::string::npos; }));
         } else {
           // No journal: the run had not begun, or had ended whole.
           EXPECT_TRUE(held == 0 || state == states.end() - 1) << point.Name();
         }
         Import(dos, input, progress.present ? progress.committed : 0);
         EXPECT_EQ(testing::TakeSnapshot(dos, "B:", "SHOP"), states.back())
             << point.Name() << ": the resumed run differs from the whole run: "
             << testing::SnapshotDifference(testing::TakeSnapshot(dos, "B:", "SHOP"),
                                            states.back());
         EXPECT_FALSE(ReadImportProgress(dos, "B:SHOP").present) << point.Name();
       }});
  EXPECT_GT(points, 30);
  EXPECT_GT(undone, 0);
  std::cout << "import: " << points << " interrupted writes swept, " << undone
            << " records in hand undone\n";
}

}  // namespace
}  // namespace vko::importing
