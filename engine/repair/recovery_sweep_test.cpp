// Recovery stopped at each of its own writes (the program killed there, or
// the write failing with a full disk or a device error) and run again: the
// database left marked by a stopped change ends clean, holding exactly what
// a recovery that was never stopped gives, which is the state before or the
// state after the stopped change.
#include <gtest/gtest.h>

#include <functional>
#include <iostream>
#include <string>

#include "engine/engine.h"
#include "engine/repair/check_database.h"
#include "engine/repair/recover_database.h"
#include "tests/support/database_builder.h"
#include "tests/support/fault_sweep.h"

namespace vko {
namespace {

using testing::ChangeStates;
using testing::DatabaseSnapshot;
using testing::FaultDos;
using testing::SnapshotDifference;
using testing::TakeSnapshot;

void WithShop(FaultDos& dos, const std::function<void(Engine&)>& change) {
  testing::WithDatabase(dos, "SHOP", change);
}

// A change on a fixture, stopped right after the first record write whose
// name begins with `stopAfter` ("SHOP.DA1@4", "SHOP.INX@"); with "" it runs
// to its end and the program is killed before its close.
struct StoppedChange {
  const char* what;
  std::function<void(FaultDos&)> build;
  std::function<void(Engine&)> change;
  const char* stopAfter;
};

// Runs the change on the fixture, stopped at write `stopAt` of its own (-1:
// not stopped), and leaves the engine without its close, as a killed
// program does.
void RunStopped(FaultDos& dos, const StoppedChange& c, int stopAt) {
  c.build(dos);
  DatabaseValues db;
  db.databaseName = "SHOP";
  ASSERT_EQ(ReadDefinition(dos, db), DefinitionStatus::Ok);
  Engine e(dos, db);
  ASSERT_EQ(e.OpenDatabase(), OpenStatus::Opened);
  if (stopAt >= 0) dos.StopAfter(stopAt);
  try {
    c.change(e);
  } catch (const testing::Stopped&) {
  }
  dos.ClearFaults();
}

// The write of the change to stop at: the one after `stopAfter`.
int StopPoint(const StoppedChange& c) {
  if (*c.stopAfter == '\0') return -1;
  FaultDos dos;
  RunStopped(dos, c, -1);
  for (size_t i = 0; i < dos.writes.size(); ++i) {
    if (dos.writes[i].rfind(c.stopAfter, 0) == 0) return static_cast<int>(i) + 1;
  }
  ADD_FAILURE() << "the change makes no write " << c.stopAfter;
  return -1;
}

TEST(RecoverySweep, ARecoveryStoppedAtAnyWriteAndRunAgainEndsClean) {
  using testing::AddEntry;
  using testing::Link;
  using testing::Unlink;
  const StoppedChange cases[] = {
      {"three changes made, the program killed before its close", testing::MakeChainedShop,
       [](Engine& e) {
         Link(e, 1, 1, "CCC");
         AddEntry(e, "DORA");
         Unlink(e, 2, 1, "XXX");
         Link(e, 1, 2, "t3");
       },
       ""},
      {"a link stopped after the new record, before its neighbours", testing::MakeChainedShop,
       [](Engine& e) { Link(e, 1, 1, "CCC"); }, "SHOP.DA1@4"},
      {"a detail delete stopped after freeing the record", testing::MakeChainedShop,
       [](Engine& e) { Unlink(e, 1, 1, "DDD"); }, "SHOP.DA1@1"},
      {"an add that split the index root, stopped inside the close's index write-back",
       [](FaultDos& dos) { testing::MakeKeyedShop(dos, 16); },
       [](Engine& e) {
         AddEntry(e, "K015");
         e.CloseDatabase();
       },
       "SHOP.INX@"},
      {"a master delete stopped after moving the last record into the gap",
       testing::MakeChainedShop,
       [](Engine& e) {
         e.ReadMaster(1);
         e.DeleteMaster();
       },
       "SHOP.DA0@1"},
  };
  int points = 0;
  for (const StoppedChange& c : cases) {
    SCOPED_TRACE(c.what);
    const auto change = [&](FaultDos& dos) { WithShop(dos, [&](Engine& e) { c.change(e); }); };
    const ChangeStates states = testing::StatesOf(c.build, change, "SHOP");
    ASSERT_NE(states.before, states.after);

    const int stopAt = StopPoint(c);

    // Recovery never stopped: the state it gives is the one every stopped
    // recovery must reach once it is run again.
    FaultDos reference;
    RunStopped(reference, c, stopAt);
    ASSERT_EQ(TakeSnapshot(reference, "B:", "SHOP").problem, "marked in use");
    testing::ExpectRecoveredToBeforeOrAfter(reference, "SHOP", states, "never stopped");
    const DatabaseSnapshot recovered = TakeSnapshot(reference, "B:", "SHOP");

    points += testing::RunFaultSweep(
        {[&](FaultDos& dos) { RunStopped(dos, c, stopAt); },
         [](FaultDos& dos) { (void)RecoverDatabase(dos, "B:", "SHOP"); },
         [&](FaultDos& dos, const testing::SweepPoint& point) {
           const RecoveryReport again = RecoverDatabase(dos, "B:", "SHOP");
           ASSERT_EQ(again.outcome, RecoveryOutcome::Recovered)
               << point.Name() << ", run again: " << testing::Describe(again);
           const CheckReport check = CheckDatabase(dos, "B:", "SHOP");
           ASSERT_TRUE(check.clean()) << point.Name() << ": " << check.problems[0];
           const DatabaseSnapshot now = TakeSnapshot(dos, "B:", "SHOP");
           EXPECT_EQ(now, recovered) << point.Name() << ": " << SnapshotDifference(now, recovered);
         }});
  }
  std::cout << "recovery: " << points << " interrupted writes swept\n";
}

}  // namespace
}  // namespace vko
