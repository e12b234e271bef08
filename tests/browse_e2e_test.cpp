// The browse module end to end: the menu program started with a key script
// chooses the demo database and runs the browse module over the demo
// extract and mask, which finds a customer by name and changes a field in
// place; the change is then on disk and the database checks clean.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/definition.h"
#include "engine/engine.h"
#include "tests/process_runner.h"
#include "tests/support/checked_database.h"

namespace vko::testing {
namespace {

TEST(BrowseEndToEnd, FindsADemoCustomerAndEditsItInPlace) {
  ScratchDir scratch;
  const Installation inst = Install(scratch, {"vko", "vkobrwse", "VKOMESS.DAM"}, true);
  ProcessRun run = inst.Menu();
  // Menu: the demo database, B. Browse: the extract BYNAME, no change log,
  // the mask CUSTOMER; search "M"; edit: the number and the name are
  // protected, so the editor starts in STREET; "XY", then Enter through the
  // other eleven fields and S to save. Esc leaves the module, Esc in the
  // transfer step goes to the menu, Esc there leaves the system.
  std::string keys =
      "D{Enter}CUSTOMER{Enter}"
      "B"
      "BYNAME{Enter}N"
      "CUSTOMER{Enter}"
      "SM{Enter}"
      "EXY";
  for (int i = 0; i < 11; ++i) keys += "{Enter}";
  run.keys = keys +
             "S"
             "{Esc}{Esc}{Esc}";
  const ProcessResult r = RunInstalled(run, scratch);
  EXPECT_EQ(r.exitStatus, 0) << r.errorText << r.lastScreen();
  EXPECT_NE(r.screens.find("Mask CUSTOMER: S search"), std::string::npos) << r.screens;

  std::unique_ptr<Dos> dos = inst.Drives();
  DatabaseValues common = CheckedDatabase(*dos, "CUSTOMER");
  Engine engine(*dos, common);
  ASSERT_EQ(engine.OpenDatabase(), OpenStatus::Opened);
  engine.FindByKey("102798");
  ASSERT_TRUE(engine.keyPosition().found);
  engine.ReadMaster(engine.masterRecord());
  EXPECT_EQ(std::string(engine.FieldBytes(2).substr(0, 8)), "Mart\xa1nez");  // as stored
  EXPECT_EQ(std::string(engine.FieldBytes(3).substr(0, 10)), "XYhlweg 77");
  engine.CloseDatabase();
}

// The last screen that shows the master level's command line: the one
// after the search.
std::string ScreenAfterSearch(const std::string& screens) {
  const size_t command = screens.rfind("Mask CUSTOMER: S search E edit");
  if (command == std::string::npos) return {};
  const size_t start = screens.rfind("--- key wait", command);
  return screens.substr(start == std::string::npos ? 0 : start, command - start);
}

TEST(BrowseEndToEnd, AnExtractMadeBeforeADeleteAndAnAddIsMadeAgainFirst) {
  ScratchDir scratch;
  const Installation inst = Install(scratch, {"vko", "vkobrwse", "VKOMESS.DAM"}, true);
  {
    // Braun, Ingrid deleted (the last customer moves into her record) and
    // a customer added, who takes the last record.
    std::unique_ptr<Dos> dos = inst.Drives();
    DatabaseValues common = CheckedDatabase(*dos, "CUSTOMER");
    Engine engine(*dos, common);
    ASSERT_EQ(engine.OpenDatabase(), OpenStatus::Opened);
    ASSERT_TRUE(engine.FindByKey("100027").found);
    engine.ReadMaster(engine.masterRecord());
    engine.DeleteMaster();
    engine.ClearMaster();
    engine.SetFieldBytes(1, "109999");
    engine.SetFieldBytes(2, "Mahler, Jon");
    engine.FindByKey("109999");
    engine.AddMaster();
    engine.CloseDatabase();
  }
  // The browse module says the extract is out of date; the space bar makes
  // it again; a search for Braun then finds no Braun, Ingrid and none of
  // the records that took her place.
  ProcessRun run = inst.Menu();
  run.keys =
      "D{Enter}CUSTOMER{Enter}"
      "B"
      "BYNAME{Enter}"
      " "
      "N"
      "CUSTOMER{Enter}"
      "SBraun, I{Enter}"
      " "
      "{Esc}{Esc}{Esc}";  // no Braun, I: the space bar after the word
  const ProcessResult r = RunInstalled(run, scratch);
  EXPECT_EQ(r.exitStatus, 0) << r.errorText << r.lastScreen();
  EXPECT_NE(r.screens.find("The extract BYNAME is out of date: records were deleted or added"),
            std::string::npos)
      << r.screens;
  const std::string found = ScreenAfterSearch(r.screens);
  ASSERT_NE(found.find("Braun"), std::string::npos) << found;
  EXPECT_EQ(found.find("Braun, Ingrid"), std::string::npos) << found;
  EXPECT_EQ(found.find("Mart"), std::string::npos) << found;
  EXPECT_EQ(found.find("Mahler"), std::string::npos) << found;
}

}  // namespace
}  // namespace vko::testing
