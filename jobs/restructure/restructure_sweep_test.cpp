// A restructure stopped at each of its writes, renames and deletes (killed
// there, or the write failing with a full disk or a device error): after
// recovery the database is either the old one or the new one, whole -
// definition, records and the specifications beside it that name its fields
// alike - and checks clean; never a mix.
#include <gtest/gtest.h>

#include <iostream>

#include "engine/definition.h"
#include "engine/repair/check_database.h"
#include "engine/repair/recover_database.h"
#include "jobs/restructure/restructure.h"
#include "jobs/restructure/restructure_fixture.h"
#include "tests/support/database_snapshot.h"
#include "tests/support/fault_sweep.h"

namespace vko::restructure {
namespace {

using testing::FaultDos;
using testing::Padded;

// What a database is: its definition, its records and its specifications.
struct State {
  // The definition is held re-encoded from its loaded form, so two states compare by what the
  // definition says.
  std::string definition;
  testing::DatabaseSnapshot records;
  std::vector<std::string> specs;
  // Equality takes in all three members, so new records beside an old definition or old
  // specifications match neither reference state.
  bool operator==(const State&) const = default;
};

// Reads everything through the loader, the snapshot and the raw specification bytes. A
// specification that is not there counts as an empty string, so one that disappeared also shows as
// a difference.
State StateOf(FaultDos& dos) {
  return {EncodeDefinition(LoadDefinition(dos, "B:SHOP.DEF")),
          testing::TakeSnapshot(dos, "B:", "SHOP"), testing::ShopSpecBytes(dos)};
}

// One restructure to sweep: `edit` changes the working copy with the fields of `file` selected,
// and the work file is built on `workDrive`.
struct Kind {
  const char* name;
  int file;
  char workDrive;
  std::function<void(WorkingDefinition&)> edit;
};

TEST(RestructureSweep, AStopAnywhereLeavesTheOldOrTheNewDatabase) {
  const Kind kinds[] = {
      {"a master field added", 0, 'B',
       [](WorkingDefinition& w) { ASSERT_TRUE(InsertField(w, Padded("BONUS"), '1', 6)); }},
      {"a detail file added", 0, 'B',
       [](WorkingDefinition& w) {
         // The detail file has to come first: the field inserted next belongs to the file just
         // added.
         ASSERT_TRUE(AddDetailFile(w));
         ASSERT_TRUE(InsertField(w, Padded("MEMO"), 'C', 5));
       }},
      {"a detail field narrowed, built on drive C", 1, 'C',
       [](WorkingDefinition& w) { ChangeField(w, 4, Padded("NOTE"), 'C', 2); }},
      {"a name changed", 0, 'B',
       [](WorkingDefinition& w) { ChangeField(w, 2, Padded("PRICE"), '2', 8); }},
      {"a master field deleted, every specification changing", 0, 'B',
       [](WorkingDefinition& w) { ASSERT_TRUE(RemoveField(w, 3)); }},
  };
  int total = 0;
  for (const Kind& kind : kinds) {
    SCOPED_TRACE(kind.name);
    const auto build = [](FaultDos& dos) {
      testing::BuildShop(dos);
      testing::WriteShopSpecs(dos);
    };
    // The plan is made afresh from the definition on the disk it is given, so the reference run
    // and every swept run start from the same database. A refusal fails here, while a run-time
    // error travels past this check.
    const auto operation = [&kind](FaultDos& dos) {
      const Restructure plan = testing::PlanFor(dos, kind.file, kind.edit);
      const Status done = RunRestructure(dos, "B:", "SHOP", kind.workDrive, plan);
      ASSERT_TRUE(done) << done.problem();
    };
    State before;
    State after;
    {
      // One run without faults supplies both reference states. Drive C is there for the kind that
      // builds its work file on it.
      FaultDos dos("ABC");
      build(dos);
      before = StateOf(dos);
      operation(dos);
      after = StateOf(dos);
    }
    // Were the two states equal, the judge would count every stop as old and prove nothing.
    ASSERT_NE(before, after);
    if (std::string(kind.name) == "a name changed") {
      EXPECT_EQ(before.specs, after.specs);  // no field they name moved
    }
    if (std::string(kind.name).find("every specification") != std::string::npos) {
      for (size_t i = 0; i < before.specs.size(); ++i) {
        // An index file is rewritten only when its extract's key gets shorter. Deleting CITY moves
        // NOTE from 4 to 3 but leaves it 3 wide, so BYNOTE.BRW keeps its bytes.
        if (testing::kShopSpecs[i].ends_with(".BRW")) continue;  // no key was cut
        EXPECT_NE(before.specs[i], after.specs[i]) << testing::kShopSpecs[i];
      }
    }
    int old = 0;
    int renewed = 0;
    testing::FaultSweep sweep;
    sweep.drives = "ABC";
    sweep.build = build;
    sweep.operation = operation;
    // Recovery has to run before the check and the comparison, since a stop may leave the change
    // half done on disk. A failed ASSERT leaves only this lambda, so that point is counted as
    // neither old nor new.
    sweep.judge = [&](FaultDos& dos, const testing::SweepPoint& point) {
      const std::string where = point.Name();
      const RecoveryReport report = RecoverDatabase(dos, "B:", "SHOP");
      ASSERT_TRUE(report.outcome == RecoveryOutcome::Recovered ||
                  report.outcome == RecoveryOutcome::NotInUse)
          << where << ": " << testing::Describe(report);
      const CheckReport check = CheckDatabase(dos, "B:", "SHOP");
      ASSERT_TRUE(check.clean()) << where << ": " << check.problems.front();
      const State now = StateOf(dos);
      if (now == before) {
        ++old;
      } else if (now == after) {
        ++renewed;
      } else {
        ADD_FAILURE() << where << ": neither the old nor the new database\n  records against old: "
                      << testing::SnapshotDifference(now.records, before.records)
                      << "\n  records against new: "
                      << testing::SnapshotDifference(now.records, after.records)
                      << "\n  same definition as the old: " << (now.definition == before.definition)
                      << ", as the new: " << (now.definition == after.definition);
      }
      for (const char* leftover : {"B:SHOP.$$$", "B:SHOP.DE$", "B:SHOP.RS$", "B:SHOP.SP$"}) {
        EXPECT_FALSE(dos.Exists(leftover)) << where << ": " << leftover;
      }
      // The pattern also catches work files with an extension starting with $ that the list above
      // does not name.
      EXPECT_TRUE(dos.List("B:SHOP.$??").empty()) << where;
    };
    const int points = testing::RunFaultSweep(sweep);
    std::cout << "restructure, " << kind.name << ": " << points << " interrupted writes swept ("
              << old << " left the old database, " << renewed << " the new one)\n";
    // Both counts must be above zero: the sweep then has stops on each side of the moment from
    // which recovery finishes the change instead of dropping it.
    EXPECT_GT(old, 0);
    EXPECT_GT(renewed, 0);
    total += points;
  }
  std::cout << "restructure: " << total << " points tried in all\n";
}

}  // namespace
}  // namespace vko::restructure
