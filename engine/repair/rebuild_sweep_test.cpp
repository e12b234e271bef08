// An index rebuild stopped at each of its writes (killed there, or the write
// failing with a full disk or a device error): the database keeps its old
// index untouched, or it is marked in use and recovery mends it. Either way
// it checks clean and every key is found.
#include <gtest/gtest.h>

#include <iostream>
#include <string>

#include "engine/definition.h"
#include "engine/records.h"
#include "engine/repair/check_database.h"
#include "engine/repair/index_rebuild.h"
#include "engine/repair/recover_database.h"
#include "tests/support/database_builder.h"
#include "tests/support/fault_dos.h"
#include "tests/support/fault_sweep.h"

namespace vko {
namespace {

using testing::AddEntry;
using testing::FaultDos;
using testing::Link;
using testing::MakeShop;
using testing::Stopped;

constexpr int kMasters = 60;  // several index nodes of 15 keys

std::string KeyOf(int i) {
  std::string key = "K" + std::to_string(100 + (i * 37) % 900);
  return key.substr(0, 4);
}

void Build(FaultDos& dos) {
  DatabaseValues db = MakeShop(dos);
  Engine e(dos, db);
  e.OpenDatabase();
  for (int i = 0; i < kMasters; ++i) AddEntry(e, KeyOf(i));
  Link(e, 3, 1, "n1x");
  e.CloseDatabase();
}

// Every master record is found by its key, and the count is right.
void ExpectEveryKeyFound(Dos& dos, const std::string& where) {
  DatabaseValues db;
  db.databaseName = "SHOP";
  ASSERT_EQ(ReadDefinition(dos, db), DefinitionStatus::Ok) << where;
  EXPECT_EQ(db.definition.masterCount, kMasters) << where;
  Engine e(dos, db);
  ASSERT_EQ(e.OpenDatabase(), OpenStatus::Opened) << where;
  for (int i = 0; i < kMasters; ++i) {
    e.index().searchKey = KeyOf(i);
    e.FindByKey();
    EXPECT_TRUE(e.index().found) << where << ": " << KeyOf(i);
  }
  e.CloseDatabase();
}

TEST(RebuildSweep, AStopAtAnyWriteLeavesTheOldIndexOrARecoverableDatabase) {
  int kept = 0;
  int recovered = 0;
  std::string oldIndex;
  testing::FaultSweep sweep;
  sweep.build = [&](FaultDos& dos) {
    Build(dos);
    oldIndex = dos.Bytes("SHOP.INX");
  };
  sweep.operation = [](FaultDos& dos) {
    const Result<RebuiltIndex> rebuilt =
        RebuildIndex(dos, "B:SHOP", LoadDefinition(dos, "B:SHOP.DEF"));
    ASSERT_TRUE(rebuilt) << rebuilt.problem();
  };
  sweep.judge = [&](FaultDos& dos, const testing::SweepPoint& point) {
    const std::string where = point.Name();
    if (LoadDefinition(dos, "B:SHOP.DEF").modifiedFlag == "1") {
      const RecoveryReport report = RecoverDatabase(dos, "B:", "SHOP");
      ASSERT_EQ(report.outcome, RecoveryOutcome::Recovered)
          << where << ": " << testing::Describe(report);
      ++recovered;
    } else {
      EXPECT_EQ(dos.Bytes("SHOP.INX"), oldIndex) << where;
      ++kept;
    }
    const CheckReport check = CheckDatabase(dos, "B:", "SHOP", {});
    ASSERT_TRUE(check.clean()) << where << ": " << check.problems.front();
    ExpectEveryKeyFound(dos, where);
  };
  const int points = testing::RunFaultSweep(sweep);
  std::cout << "index rebuild: " << points << " interrupted writes swept (" << kept
            << " kept the old index, " << recovered << " were recovered)\n";
  EXPECT_GT(kept, 0);
  EXPECT_GT(recovered, 0);
}

// The work file a stopped rebuild left behind is no obstacle to the next one.
TEST(RebuildSweep, AWorkFileLeftBehindIsReplaced) {
  FaultDos dos;
  Build(dos);
  const DatabaseDefinition def = LoadDefinition(dos, "B:SHOP.DEF");
  dos.StopAfter(5);
  EXPECT_THROW((void)RebuildIndex(dos, "B:SHOP", def), Stopped);
  dos.ClearFaults();
  ASSERT_TRUE(dos.Exists("B:SHOP.IN$"));
  ASSERT_TRUE(RebuildIndex(dos, "B:SHOP", def));
  EXPECT_FALSE(dos.Exists("B:SHOP.IN$"));
  EXPECT_TRUE(CheckDatabase(dos, "B:", "SHOP", {}).clean());
  ExpectEveryKeyFound(dos, "after a second rebuild");
}

}  // namespace
}  // namespace vko
