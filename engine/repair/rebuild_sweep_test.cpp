// An index rebuild stopped at each of its writes (killed there, or the write
// failing with a full disk or a device error): the database keeps its old
// index untouched, or it is marked in use and recovery mends it. Either way
// it checks clean and every key is found.
#include <gtest/gtest.h>

#include <functional>
#include <iostream>
#include <memory>
#include <string>

#include "engine/definition.h"
#include "engine/engine.h"
#include "engine/repair/check_database.h"
#include "engine/repair/index_rebuild.h"
#include "engine/repair/recover_database.h"
#include "platform/run_time_error.h"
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
    e.FindByKey(KeyOf(i));
    EXPECT_TRUE(e.keyPosition().found) << where << ": " << KeyOf(i);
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

// The nodes of the work file are held until the rebuild closes it. A disk
// that fills while they are written back is reported: a rebuild of a
// database in order leaves its old index and its flag "0"; one that
// recovery runs leaves the database marked, and the next recovery mends it.
TEST(RebuildSweep, AWorkFileThatFailsAtItsWriteBackIsReportedAndNothingIsLost) {
  // The write-back begins with the header, written a second time after the
  // two records that created the work file; every write before it is a
  // record write. The failing run lets three records of it through.
  const auto failingRun = [](const std::function<void(FaultDos&)>& mark,
                             const std::function<void(FaultDos&)>& run) {
    FaultDos probe;
    Build(probe);
    mark(probe);
    probe.writes.clear();
    run(probe);
    int failAt = -1;
    for (size_t i = 0, headers = 0; i < probe.writes.size() && failAt < 0; ++i) {
      if (probe.writes[i] == "SHOP.IN$@1" && ++headers == 2) failAt = static_cast<int>(i) + 3;
    }
    EXPECT_GE(failAt, 0) << "no write-back of the work file";
    auto dos = std::make_unique<FaultDos>();
    Build(*dos);
    mark(*dos);
    dos->writes.clear();
    dos->FailAfter(failAt, kDiskFull);
    return dos;
  };
  // The failure came in the write-back: the last writes that went through
  // are the header and two nodes of the work file.
  const auto failedInWriteBack = [](const FaultDos& dos) {
    const std::vector<std::string>& w = dos.writes;
    return w.size() >= 3 && w[w.size() - 3] == "SHOP.IN$@1" && w.back() == "SHOP.IN$@3";
  };

  {
    SCOPED_TRACE("a rebuild");
    const auto none = [](FaultDos&) {};
    const auto rebuild = [](FaultDos& dos) {
      (void)RebuildIndex(dos, "B:SHOP", LoadDefinition(dos, "B:SHOP.DEF"));
    };
    FaultDos reference;
    Build(reference);
    auto dos = failingRun(none, rebuild);
    try {
      rebuild(*dos);
      ADD_FAILURE() << "the failed write-back was not reported";
    } catch (const RunTimeError& e) {
      EXPECT_EQ(e.number, kDiskFull);
    }
    EXPECT_TRUE(failedInWriteBack(*dos));
    dos->ClearFaults();
    EXPECT_EQ(dos->Bytes("SHOP.INX"), reference.Bytes("SHOP.INX"));
    EXPECT_EQ(LoadDefinition(*dos, "B:SHOP.DEF").modifiedFlag, "0");
    EXPECT_TRUE(CheckDatabase(*dos, "B:", "SHOP", {}).clean());
  }
  {
    SCOPED_TRACE("a recovery");
    const auto markInUse = [](FaultDos& dos) {
      DatabaseValues db;
      db.databaseName = "SHOP";
      ASSERT_EQ(ReadDefinition(dos, db), DefinitionStatus::Ok);
      MarkModified(dos, db);
    };
    const auto recover = [](FaultDos& dos) { (void)RecoverDatabase(dos, "B:", "SHOP"); };
    auto dos = failingRun(markInUse, recover);
    bool reported = false;
    try {
      reported = RecoverDatabase(*dos, "B:", "SHOP").outcome != RecoveryOutcome::Recovered;
    } catch (const RunTimeError& e) {
      reported = e.number == kDiskFull;
    }
    EXPECT_TRUE(reported) << "the failed write-back was not reported";
    EXPECT_TRUE(failedInWriteBack(*dos));
    dos->ClearFaults();
    EXPECT_EQ(LoadDefinition(*dos, "B:SHOP.DEF").modifiedFlag, "1");
    const RecoveryReport again = RecoverDatabase(*dos, "B:", "SHOP");
    ASSERT_EQ(again.outcome, RecoveryOutcome::Recovered) << testing::Describe(again);
    EXPECT_TRUE(CheckDatabase(*dos, "B:", "SHOP", {}).clean());
    ExpectEveryKeyFound(*dos, "after the second recovery");
  }
}

}  // namespace
}  // namespace vko
