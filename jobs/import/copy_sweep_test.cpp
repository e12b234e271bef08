// An import stopped at every one of its writes (the program killed there, or
// the write failing with a full disk or a device error), then recovered:
// the database checks clean and holds what the run had reached, every input
// record either taken wholly or not at all - or, for a record that changes
// both a master and a detail, with its master done and its detail not.
#include <gtest/gtest.h>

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
      dos, "SHOP", {{0, 4, 'C', "KEY"}, {0, 8, '2', "AMOUNT"}, {1, 3, 'C', "ITEM"}, {1, 4, '0', "QTY"}},
      "A");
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

void Import(FaultDos& dos, const std::string& input) {
  CopySpec spec = testing::SpecOf(1, "1 2:+ 3 4", 1);
  spec.detailNotFound = kActionAdd;
  DatabaseValues db;
  db.databaseName = "SHOP";
  db.definition = LoadDefinition(dos, "B:SHOP.DEF");
  NoObserver observer;
  const std::unique_ptr<CopyInput> in = MakeTextInput(testing::ReaderOf(input), spec);
  const Result<CopyOutcome> r = RunCopy(dos, db, spec, *in, DateStyle{}, observer);
  ASSERT_TRUE(r) << r.problem();
}

std::string Lines(size_t count) {
  std::string input;
  for (size_t i = 0; i < count; ++i) input += kRecords[i] + "\r\n";
  return input;
}

// The record with its detail key left blank: its master part alone.
std::string MasterPart(const std::string& record) {
  std::string r = record;
  const size_t second = r.find(',', r.find(',') + 1);
  const size_t third = r.find(',', second + 1);
  return r.erase(second + 1, third - second - 1);
}

TEST(CopySweep, AStoppedImportRecoversToARecordBoundary) {
  // The states the run may leave: after each whole record, and after each
  // record's master part with the records before it whole.
  std::vector<testing::DatabaseSnapshot> states;
  for (size_t k = 0; k <= kRecords.size(); ++k) {
    for (bool half : {false, true}) {
      if (half && k == 0) continue;
      FaultDos dos;
      Build(dos);
      Import(dos, half ? Lines(k - 1) + MasterPart(kRecords[k - 1]) + "\r\n" : Lines(k));
      states.push_back(testing::TakeSnapshot(dos, "B:", "SHOP"));
    }
  }
  const int points = testing::RunFaultSweep(
      {Build, [](FaultDos& dos) { Import(dos, Lines(kRecords.size())); },
       [&](FaultDos& dos, const testing::SweepPoint& point) {
         const RecoveryReport report = RecoverDatabase(dos, "B:", "SHOP");
         ASSERT_TRUE(report.outcome == RecoveryOutcome::Recovered ||
                     report.outcome == RecoveryOutcome::NotInUse)
             << point.Name() << ": " << testing::Describe(report);
         const CheckReport check = CheckDatabase(dos, "B:", "SHOP");
         ASSERT_TRUE(check.clean()) << point.Name() << ": " << check.problems[0];
         const testing::DatabaseSnapshot now = testing::TakeSnapshot(dos, "B:", "SHOP");
         EXPECT_NE(std::find(states.begin(), states.end(), now), states.end())
             << point.Name() << ": a state between records\n  against the whole run: "
             << testing::SnapshotDifference(now, states.back());
       }});
  EXPECT_GT(points, 30);
  std::cout << "import: " << points << " interrupted writes swept\n";
}

}  // namespace
}  // namespace vko::importing
