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
  std::string keys = "D{Enter}CUSTOMER{Enter}" "B" "BYNAME{Enter}N" "CUSTOMER{Enter}"
                     "SM{Enter}" "EXY";
  for (int i = 0; i < 11; ++i) keys += "{Enter}";
  run.keys = keys + "S" "{Esc}{Esc}{Esc}";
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

}  // namespace
}  // namespace vko::testing
