// The quick module end to end: the menu program started with a key script
// chooses the demo database, runs the quick module, which adds a record and
// goes back to the menu; the record is then on disk and the database checks
// clean.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/definition.h"
#include "engine/engine.h"
#include "tests/process_runner.h"
#include "tests/support/checked_database.h"

namespace vko::testing {
namespace {

TEST(QuickEndToEnd, AddsARecordToTheDemoDatabaseAndGoesBackToTheMenu) {
  ScratchDir scratch;
  const Installation inst = Install(scratch, {"vko", "vkoquick", "VKOMESS.DAM"}, true);
  ProcessRun run = inst.Menu();
  // Menu: D, the data drive, the demo database; Q the quick module. Quick:
  // the record dialogue, add (A) a new customer number, its name, Esc and
  // answer 2 to store it; Esc to the main menu, Esc to the transfer step,
  // which goes to the menu (Esc). Menu: Esc leaves.
  run.keys =
      "D{Enter}CUSTOMER{Enter}"
      "Q"
      "1"
      "AZZ0001{Enter}"
      "End to end{Enter}{Esc}2"
      "{Esc}{Esc}{Esc}"
      "{Esc}";
  const ProcessResult r = RunInstalled(run, scratch);
  EXPECT_EQ(r.exitStatus, 0) << r.errorText << r.lastScreen();
  EXPECT_NE(r.screens.find("Quick entry and quick list"), std::string::npos) << r.screens;

  std::unique_ptr<Dos> dos = inst.Drives();
  DatabaseValues common = CheckedDatabase(*dos, "CUSTOMER");
  EXPECT_EQ(common.definition.masterCount, 321);
  Engine engine(*dos, common);
  ASSERT_EQ(engine.OpenDatabase(), OpenStatus::Opened);
  engine.FindByKey("ZZ0001");
  ASSERT_TRUE(engine.keyPosition().found);
  engine.ReadMaster(engine.masterRecord());
  EXPECT_EQ(std::string(engine.FieldBytes(2).substr(0, 10)), "End to end");
  engine.CloseDatabase();
}

// A database created from the menu takes records in the quick module.
TEST(QuickEndToEnd, ADatabaseCreatedFromTheMenuTakesRecords) {
  ScratchDir scratch;
  const Installation inst = Install(scratch, {"vko", "vkoquick", "VKOMESS.DAM"}, false);
  ProcessRun run = inst.Menu();
  // Menu: N, the name, the title, the fields CODE (C 6) and PRICE (number 8,
  // 2 decimals), Esc, Yes. Q, the record dialogue, Yes to the first record:
  // A1 at 3.50; A adds B2 at 7. Esc to the module's menu, to the transfer
  // step, to the menu; Esc leaves.
  run.keys =
      "N"
      "shop{Enter}"
      "Corner shop{Enter}"
      "CODE{Enter}C6{Enter}"
      "PRICE{Enter}N8{Enter}2{Enter}"
      "{Esc}Y"
      "Q"
      "1"
      "Y"
      "A1{Enter}"
      "3.5{Enter}"
      "A"
      "B2{Enter}"
      "7{Enter}"
      "{Esc}{Esc}{Esc}"
      "{Esc}";
  const ProcessResult r = RunInstalled(run, scratch);
  EXPECT_EQ(r.exitStatus, 0) << r.errorText << r.lastScreen();

  std::unique_ptr<Dos> dos = inst.Drives();
  DatabaseValues common = CheckedDatabase(*dos, "SHOP");
  EXPECT_EQ(common.definition.masterCount, 2);
  EXPECT_EQ(common.definition.databaseTitle.substr(0, 11), "Corner shop");
  Engine engine(*dos, common);
  ASSERT_EQ(engine.OpenDatabase(), OpenStatus::Opened);
  for (const char* key : {"A1", "B2"}) {
    engine.FindByKey(key);
    EXPECT_TRUE(engine.keyPosition().found) << key;
  }
  engine.FindByKey("B2");
  engine.ReadMaster(engine.masterRecord());
  EXPECT_EQ(engine.FieldNumber(2), 7);
  engine.CloseDatabase();
}

}  // namespace
}  // namespace vko::testing
