// The marker of a change of structure, and recovery of markers a sweep of
// the change cannot produce: stray bytes, and a marker outliving its work.
#include "engine/repair/structure_swap.h"

#include <gtest/gtest.h>

#include "engine/definition.h"
#include "engine/repair/check_database.h"
#include "engine/repair/recover_database.h"
#include "tests/support/database_builder.h"
#include "tests/support/fault_dos.h"
#include "tests/support/fault_sweep.h"

namespace vko {
namespace {

using testing::FaultDos;

TEST(StructureSwap, TheMarkerReadsBackAndStrayBytesReadAsNone) {
  const StructureSwap swap{3, 4, 'C'};
  const SwapMarker marker = DecodeSwapMarker(EncodeSwapMarker(kStepReplacing, swap));
  ASSERT_TRUE(marker.present);
  EXPECT_EQ(marker.step, kStepReplacing);
  EXPECT_EQ(marker.swap.file, 3);
  EXPECT_EQ(marker.swap.newDetailFile, 4);
  EXPECT_EQ(marker.swap.workDrive, 'C');
  std::string badStep = EncodeSwapMarker(kStepBuilding, swap);
  badStep[kSwapStepAt] = 'X';
  std::string badFile = EncodeSwapMarker(kStepBuilding, swap);
  badFile[kSwapFileAt] = 9;
  for (const std::string& image : {std::string(), std::string(kSwapMarkerLength, '\0'), badStep,
                                   badFile, EncodeSwapMarker(kStepBuilding, swap).substr(0, 8)}) {
    EXPECT_FALSE(DecodeSwapMarker(image).present);
  }
}

TEST(StructureSwap, RecoveryRemovesAStrayMarkerAndLeavesTheDatabase) {
  FaultDos dos;
  testing::MakeChainedShop(dos);
  const std::string definition = dos.Bytes("SHOP.DEF");
  const std::string master = dos.Bytes("SHOP.DA0");
  dos.SetBytes("SHOP.RS$", "not a marker at all");
  const RecoveryReport report = RecoverDatabase(dos, "B:", "SHOP");
  EXPECT_EQ(report.outcome, RecoveryOutcome::Recovered);
  EXPECT_FALSE(dos.Exists("B:SHOP.RS$"));
  EXPECT_EQ(dos.Bytes("SHOP.DEF"), definition);
  EXPECT_EQ(dos.Bytes("SHOP.DA0"), master);
}

// While building, the work files go, on the data drive and the work drive;
// a work drive no longer there keeps its file and recovery says so.
TEST(StructureSwap, UndoingRemovesTheWorkFilesWhereverTheyAre) {
  for (const char* drives : {"ABC", "AB"}) {
    SCOPED_TRACE(drives);
    FaultDos dos(drives);
    testing::MakeChainedShop(dos);
    const std::string master = dos.Bytes("SHOP.DA0");
    const std::vector<std::string> files = dos.memory.AllFiles();
    dos.SetBytes("SHOP.RS$", EncodeSwapMarker(kStepBuilding, {0, 0, 'C'}));
    dos.SetBytes("SHOP.$$$", "half");
    if (std::string(drives) == "ABC") dos.memory.SetFile("C:SHOP.$$$", "half");
    const RecoveryReport report = RecoverDatabase(dos, "B:", "SHOP");
    EXPECT_EQ(report.outcome, RecoveryOutcome::Recovered) << testing::Describe(report);
    EXPECT_EQ(dos.memory.AllFiles(), files);
    EXPECT_EQ(dos.Bytes("SHOP.DA0"), master);
    EXPECT_EQ(report.repairs.size(), std::string(drives) == "ABC" ? 1u : 2u);
    EXPECT_TRUE(CheckDatabase(dos, "B:", "SHOP").clean());
  }
}

// Files beside the database take their new content in the same change: a
// stop anywhere, once recovery has run, leaves all of them old with the old
// definition or all of them new with the new one, and no work file.
TEST(StructureSwap, FilesBesideTheDatabaseChangeWithItOrNotAtAll) {
  const std::vector<SwapSideFile> sides = {
      {"SHOPA.LNK", "new a"}, {"SHOPB.EXT", std::string("new\0b", 5)}, {"SHOPC.CPY", "new c"}};
  const auto build = [](FaultDos& dos) {
    testing::MakeChainedShop(dos);
    dos.SetBytes("SHOPA.LNK", "old a");
    dos.SetBytes("SHOPB.EXT", "old b");  // SHOPC.CPY is new
    dos.writes.clear();
  };
  using State = std::vector<std::string>;
  const auto stateOf = [](FaultDos& dos) {
    State state{EncodeDefinition(LoadDefinition(dos, "B:SHOP.DEF"))};
    for (const char* name : {"SHOPA.LNK", "SHOPB.EXT", "SHOPC.CPY"}) {
      state.push_back(dos.Exists(std::string("B:") + name) ? dos.Bytes(name) : "(none)");
    }
    return state;
  };
  const auto operation = [&sides](FaultDos& dos) {
    DatabaseDefinition def = LoadDefinition(dos, "B:SHOP.DEF");
    def.fields[2].name = "RENAMED.........";
    const Status done = SwapStructure(dos, "B:SHOP", {kNoDataFile, 0, 'B'}, def, {}, {}, sides);
    ASSERT_TRUE(done) << done.problem();
  };
  State before, after;
  {
    FaultDos dos;
    build(dos);
    before = stateOf(dos);
    operation(dos);
    after = stateOf(dos);
  }
  ASSERT_EQ(after[1], "new a");
  ASSERT_EQ(after[3], "new c");
  int old = 0, renewed = 0;
  testing::FaultSweep sweep;
  sweep.build = build;
  sweep.operation = operation;
  sweep.judge = [&](FaultDos& dos, const testing::SweepPoint& point) {
    const RecoveryReport report = RecoverDatabase(dos, "B:", "SHOP");
    ASSERT_TRUE(report.outcome == RecoveryOutcome::Recovered ||
                report.outcome == RecoveryOutcome::NotInUse)
        << point.Name() << ": " << testing::Describe(report);
    const State now = stateOf(dos);
    if (now == before) {
      ++old;
    } else if (now == after) {
      ++renewed;
    } else {
      ADD_FAILURE() << point.Name() << ": a mix of the old and the new files";
    }
    EXPECT_TRUE(dos.List("B:SHOP.$??").empty()) << point.Name();
    EXPECT_FALSE(dos.Exists("B:SHOP.SP$")) << point.Name();
  };
  EXPECT_GT(testing::RunFaultSweep(sweep), 0);
  EXPECT_GT(old, 0);
  EXPECT_GT(renewed, 0);
}

}  // namespace
}  // namespace vko
