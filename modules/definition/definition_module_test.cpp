// The definition module run with key scripts on a small database: the
// changes of each kind saved and checked clean, the refusals, Esc and No
// leaving every file as it was, the entry checks, and a failing work drive.
#include "modules/definition/definition_module.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/definition.h"
#include "engine/engine.h"
#include "engine/repair/check_database.h"
#include "frame/frame_fixture.h"
#include "frame/recording_chainer.h"
#include "platform/memory_dos.h"
#include "platform/printer.h"
#include "platform/virtual_kernel.h"
#include "tests/support/module_run.h"
#include "values/dates.h"

namespace vko::definition {
namespace {

using Field = testing::FieldSpec;

std::string Text(std::string s, size_t width) {
  s.resize(width, ' ');
  return s;
}

// DT: master 1 KEY C 4, 2 NAME C 8, 3 PRICE 2 (8); detail file 1 (ascending)
// 4 ITEM C 6, 5 QTY 0 (4); detail file 2 (entry order) 6 NOTE C 10.
const std::vector<Field> kFields = {{0, 4, 'C', "KEY"},  {0, 8, 'C', "NAME"}, {0, 8, '2', "PRICE"},
                                    {1, 6, 'C', "ITEM"}, {1, 4, '0', "QTY"},  {2, 10, 'C', "NOTE"}};

class DefinitionRun {
 public:
  explicit DefinitionRun(std::string drives = "AB", const std::vector<Field>& fields = kFields,
                         const std::string& orders = "AE")
      : dos(drives, 'A') {
    dos.SetFile("A:VKOMESS.DAM", BuiltMessageFile());
    common = TestCommonBlock();
    common.driveLetters = "ABC";
    common.databaseName = "DT";
    common.todayDate = PackDate(126, 12, 24);
    common.dateFormat = 5;
    DatabaseDefinition& def = common.definition;
    def.defName = "DT      ";
    def.databaseTitle = Text("Definition test", 30);
    def.createdDate = PackDate(126, 1, 5);
    def.changedDate = def.createdDate;
    def.password = "        ";
    testing::DefineDatabase(dos, common, fields, orders, '.');
    for (int k = 1; k <= common.definition.detailFileCount; ++k) {
      dos.OpenRecords("B:DT.DA" + std::to_string(k),
                      common.definition.detail[k].detailRecordLength);
    }
    if (&fields != &kFields) return;  // records only in the usual fixture
    testing::AddRecords(
        dos, common,
        {{{"K1", Text("Ann", 8), std::string(8, '\0')},
          {{1, {{Text("pears", 6), std::string(8, '\0')}}}, {2, {{Text("calls", 10)}}}}},
         {{"K2", Text("Bob", 8), std::string(8, '\0')}, {}}});
  }

  // Runs the module with `script`, the transfer step answered by Esc (the menu).
  int Run(const std::string& script) {
    before = Files();
    keys = std::make_unique<testing::ScriptWithPoll>(script + "{Esc}", 0, 0);
    log.screens.clear();
    kernel = std::make_unique<VirtualKernel>(faults, common.screenRows, common.screenColumns, *keys,
                                             std::vector<Display*>{&log}, printer);
    ModuleContext context{*kernel, faults, common, chainer};
    ModuleFrame frame(context, kDefinitionSpec);
    return RunDefinition(frame);
  }

  std::map<std::string, std::string> Files() const {
    std::map<std::string, std::string> files;
    for (const std::string& name : dos.AllFiles()) files[name] = dos.FileBytes(name);
    return files;
  }
  bool Unchanged() const { return Files() == before; }
  bool WentToMenu() const { return chainer.started == std::vector<std::string>{"VKO.EXE"}; }
  DatabaseDefinition OnDisk() { return LoadDefinition(dos, "B:DT.DEF"); }
  void ExpectClean() {
    const CheckReport check = CheckDatabase(dos, "B:", "DT");
    EXPECT_TRUE(check.clean()) << check.problems.front();
    // The common block holds what the file holds.
    EXPECT_EQ(EncodeDefinition(OnDisk()).substr(0, 2376),
              EncodeDefinition(common.definition).substr(0, 2376));
  }

  MemoryDos dos;
  testing::FaultDos faults{dos};  // the kernel's and the module's files
  CommonBlock common;
  std::unique_ptr<testing::ScriptWithPoll> keys;
  RecordingPrinter printer;
  testing::ScreenLog log;
  std::unique_ptr<VirtualKernel> kernel;
  RecordingChainer chainer;
  std::map<std::string, std::string> before;
};

TEST(DefinitionModule, AFieldAddedToTheMasterRecordIsSavedWithTheRecordsConverted) {
  DefinitionRun run;
  // Change fields, master record, add CITY C 12, back, save on drive B.
  run.Run(
      "Y10"
      "1CITY{Enter}C12{Enter}"
      "{Esc}Y"
      "{Enter}{Space}");
  EXPECT_TRUE(run.WentToMenu());
  run.ExpectClean();
  const DatabaseDefinition def = run.OnDisk();
  EXPECT_EQ(def.fieldCount, 7);
  EXPECT_EQ(def.fields[4].name, "CITY............");
  EXPECT_EQ(def.fields[4].width, 12);
  EXPECT_EQ(def.detail[1].firstField, 5);
  EXPECT_EQ(def.changedDate, run.common.todayDate);
  EXPECT_TRUE(run.log.SawInOrder({"Add a field", "Save the new structure now?",
                                  "Converting record  1    K1", "Converting record  2    K2",
                                  "Field numbers or widths have changed."}));
  // The change log showed the addition before the save question.
  const std::string logged = run.log.LastWith("Save the new structure now?");
  EXPECT_NE(logged.find("Add           "), std::string::npos) << logged;
  EXPECT_NE(logged.find("CITY............ C    12"), std::string::npos) << logged;
  // Records keep their values and get blanks.
  testing::WithDatabase(run.dos, "DT", [](Engine& e) {
    e.ReadMaster(1);
    EXPECT_EQ(e.FieldBytes(2), "Ann     ");
    EXPECT_EQ(e.FieldBytes(4), std::string(12, ' '));
  });
}

TEST(DefinitionModule, ANameChangeOnlyRewritesTheDefinition) {
  DefinitionRun run;
  const std::string master = run.dos.FileBytes("B:DT.DA0");
  // Change fields of detail file 2, change field NOTE: name REMARK, width kept.
  run.Run(
      "Y12"
      "3NOTE{Enter}REMARK{Enter}{Enter}"
      "{Esc}Y"
      "{Space}");
  run.ExpectClean();
  EXPECT_EQ(run.OnDisk().fields[6].name, "REMARK..........");
  EXPECT_EQ(run.dos.FileBytes("B:DT.DA0"), master);
  EXPECT_FALSE(run.log.Saw("Work drive"));
  EXPECT_FALSE(run.log.Saw("Field numbers or widths have changed."));
  EXPECT_TRUE(run.WentToMenu());
}

TEST(DefinitionModule, ANewDetailFileGetsItsFieldsAndOrdering) {
  DefinitionRun run;
  // Add a detail file with WHEN (date) and AMOUNT (number 8, 2 decimals), descending.
  run.Run(
      "Y2"
      "1WHEN{Enter}D"
      "1AMOUNT{Enter}N8{Enter}2{Enter}"
      "{Esc}D"
      "Y{Enter}{Space}");
  run.ExpectClean();
  const DatabaseDefinition def = run.OnDisk();
  EXPECT_EQ(def.detailFileCount, 3);
  EXPECT_EQ(def.detail[3].chainOrder, 'D');
  EXPECT_EQ(def.detail[3].firstField, 7);
  EXPECT_EQ(def.detail[3].detailFieldCount, 2);
  EXPECT_EQ(def.fields[8].type, '2');
  EXPECT_TRUE(run.dos.Exists("B:DT.DA3"));
  EXPECT_EQ(run.dos.FileBytes("B:DT.DA3"), "");
  EXPECT_FALSE(run.log.Saw("Field numbers or widths have changed."));
}

TEST(DefinitionModule, DeletingAFieldByNameOrNumberButNeverTheFirst) {
  DefinitionRun run;
  // In detail file 1: EXTRA added, then "4" names the first field (not
  // offered) and QTY is taken by name.
  run.Run(
      "Y11"
      "1EXTRA{Enter}C2{Enter}"
      "24{Enter}Q{Enter}"
      "{Esc}Y{Enter}{Space}");
  run.ExpectClean();
  const DatabaseDefinition def = run.OnDisk();
  EXPECT_EQ(def.fieldCount, 6);
  EXPECT_EQ(def.fields[4].name, "ITEM............");
  EXPECT_EQ(def.fields[5].name, "EXTRA...........");
  EXPECT_EQ(def.detail[1].detailFieldCount, 2);
  EXPECT_EQ(def.detail[2].firstField, 6);
  // The listing before the choice is of the working copy, with EXTRA.
  const std::string listing = run.log.LastWith("Which field is to be deleted");
  EXPECT_NE(listing.find(" 6  1   EXTRA"), std::string::npos) << listing;
  EXPECT_NE(listing.find(" 7  2   NOTE"), std::string::npos) << listing;
}

TEST(DefinitionModule, TheLastScreenListsTheSpecificationsBroughtAlongAndThoseNot) {
  DefinitionRun run;
  run.dos.SetFile("B:DTL.LNK", "\"DT\",1,1,0,3\r\n1,\"\",\"\"\r\n2,\"\",\"\"\r\n3,\"\",\"\"\r\n");
  run.dos.SetFile("B:DTC.CPY", "\"DT\",1,0\r\n1,2,1,2\r\n5,2\r\n1,\"=\"\r\n2,\"?\"\r\n");
  // Delete NAME (field 2) of the master record and save on drive B.
  run.Run(
      "Y10"
      "22{Enter}"
      "{Esc}Y{Enter}{Space}");
  run.ExpectClean();
  const std::string last = run.log.LastWith("Brought along with the new structure:");
  EXPECT_NE(last.find("DTL.LNK: the columns removed: NAME; field numbers moved"), std::string::npos)
      << last;
  EXPECT_NE(last.find("Not brought along (refused when used, until made again):"),
            std::string::npos)
      << last;
  EXPECT_NE(last.find("DTC.CPY: column 2 told master records apart by the field NAME"),
            std::string::npos)
      << last;
}

TEST(DefinitionModule, EscAndNoLeaveEveryFileAsItWas) {
  const char* scripts[] = {
      "N",                                     // the start question
      "Y{Esc}",                                // the main menu
      "Y1{Esc}N",                              // the detail file choice, then No
      "Y10{Esc}N",                             // the fields menu with nothing logged
      "Y101{Esc}{Esc}N",                       // the name of a new field
      "Y101CITY{Enter}{Esc}{Esc}N",            // its type
      "Y101CITY{Enter}C{Esc}{Esc}N",           // its width
      "Y101SUM{Enter}N6{Enter}{Esc}{Esc}N",    // its decimals
      "Y102{Esc}{Esc}N",                       // the field to delete
      "Y103{Esc}{Esc}N",                       // the field to change
      "Y1032{Enter}{Esc}{Esc}N",               // its new name
      "Y1032{Enter}{Enter}{Esc}{Esc}N",        // its new width
      "Y101CITY{Enter}C9{Enter}{Esc}NN",       // No to the save question
      "Y101CITY{Enter}C9{Enter}{Esc}Y{Esc}N",  // Esc at the work drive
      "Y2{Esc}N",                              // a new detail file without a field
      "Y21X{Enter}C3{Enter}{Esc}{Esc}N",       // Esc at its ordering
  };
  for (const char* script : scripts) {
    SCOPED_TRACE(script);
    DefinitionRun run;
    const DatabaseDefinition before = run.common.definition;
    run.Run(script);
    EXPECT_TRUE(run.Unchanged());
    EXPECT_EQ(EncodeDefinition(run.common.definition), EncodeDefinition(before));
    EXPECT_TRUE(run.WentToMenu());
  }
}

TEST(DefinitionModule, WrongEntriesAreAskedAgain) {
  DefinitionRun run;
  // A name with "-", one of another field, then a good one; width 99 (too
  // wide for a number), then 4; decimals 2 (too many for 4), then 1.
  run.Run(
      "Y10"
      "1A-B{Enter}NAME..{Enter}SUM{Enter}N99{Enter}4{Enter}2{Enter}1{Enter}"
      "{Esc}Y{Enter}{Space}");
  run.ExpectClean();
  EXPECT_TRUE(
      run.log.SawInOrder({"A name begins with a letter", "Another field already has this name",
                          "Too many decimals for this width"}));
  const DatabaseDefinition def = run.OnDisk();
  EXPECT_EQ(def.fields[4].name, "SUM.............");
  EXPECT_EQ(def.fields[4].type, '1');
  EXPECT_EQ(def.fields[4].width, 4);
}

TEST(DefinitionModule, TenChangesGoStraightToTheSaveQuestion) {
  DefinitionRun run;
  std::string script = "Y12";
  for (int i = 0; i < 10; ++i) script += "1F" + std::to_string(i) + "{Enter}C2{Enter}";
  run.Run(script + "Y{Enter}{Space}");
  run.ExpectClean();
  EXPECT_EQ(run.OnDisk().fieldCount, 16);
  EXPECT_EQ(run.OnDisk().detail[2].detailFieldCount, 11);
}

TEST(DefinitionModule, AMarkedOrDamagedDefinitionIsRefused) {
  {
    DefinitionRun run;
    run.common.definition.modifiedFlag = "1";
    run.Run("{Space}");
    EXPECT_TRUE(run.log.Saw("Marked in use"));
    EXPECT_FALSE(run.log.Saw("Change the structure of this database?"));
    EXPECT_TRUE(run.Unchanged());
    EXPECT_TRUE(run.WentToMenu());
  }
  {
    DefinitionRun run;
    run.common.definition.masterRecordLength = 3;
    run.Run("{Space}");
    EXPECT_TRUE(run.log.Saw("B:DT.DEF"));
    EXPECT_FALSE(run.log.Saw("Change the structure of this database?"));
    EXPECT_TRUE(run.Unchanged());
  }
}

// A work drive that is not mapped, or full: the error handler reports it
// and the old database stays, in the files and in the common block.
TEST(DefinitionModule, AFailingWorkDriveGoesToTheErrorHandlerWithNothingChanged) {
  for (const std::string drives : {"AB", "ABC"}) {
    SCOPED_TRACE(drives);
    DefinitionRun run(drives);
    if (drives == "ABC") run.faults.FailFile("C:DT.$$$", 61);
    const DatabaseDefinition before = run.common.definition;
    run.Run(
        "Y10"
        "1CITY{Enter}C12{Enter}"
        "{Esc}Y"
        "C{Space}"
        "{Space}{Space}{Space}");
    run.faults.ClearFaults();
    // The report names the work drive, not the data drive.
    EXPECT_TRUE(
        run.log.Saw(drives == "AB" ? "Device error on drive C:" : "The disk is full on drive C:"));
    EXPECT_TRUE(run.Unchanged());
    EXPECT_EQ(EncodeDefinition(run.common.definition), EncodeDefinition(before));
  }
}

TEST(DefinitionModule, AnotherWorkDriveIsAskedForBeforeAndAfter) {
  DefinitionRun run("ABC");
  run.Run(
      "Y11"
      "3ITEM{Enter}{Enter}9{Enter}"
      "{Esc}Y"
      "C{Space}{Space}{Space}");
  run.ExpectClean();
  EXPECT_EQ(run.OnDisk().fields[4].width, 9);
  EXPECT_TRUE(run.log.SawInOrder({"program disk", "Converting record  1    pears", "program disk",
                                  "Field numbers or widths have changed."}));
  EXPECT_FALSE(run.dos.Exists("C:DT.$$$"));
}

TEST(DefinitionModule, ANinthDetailFileIsRefusedByReturningToTheStartQuestion) {
  std::vector<Field> fields = {{0, 4, 'C', "KEY"}};
  for (int k = 1; k <= 8; ++k) fields.push_back({k, 3, 'C', "F" + std::to_string(k)});
  DefinitionRun run("AB", fields, "AAAAAAAA");
  run.Run("Y2N");
  // The question, the main menu, the question again: no new file's menu.
  ASSERT_EQ(run.log.screens.size(), 3u);
  EXPECT_NE(run.log.screens[2].find("Change the structure of this database?"), std::string::npos)
      << run.log.screens[2];
  EXPECT_TRUE(run.Unchanged());
  EXPECT_TRUE(run.WentToMenu());
}

TEST(DefinitionModule, ADatabaseOpenInAnotherProgramIsNotChanged) {
  DefinitionRun run;
  const auto held = run.dos.LockDatabase("B:DT");
  ASSERT_TRUE(held);
  const DatabaseDefinition before = run.common.definition;
  run.Run(
      "Y10"
      "1CITY{Enter}C12{Enter}"
      "{Esc}Y"
      "{Enter}{Space}");
  EXPECT_TRUE(
      run.log.SawInOrder({"The new structure was not saved:", "in use by another program"}));
  EXPECT_TRUE(run.Unchanged());
  EXPECT_EQ(EncodeDefinition(run.common.definition), EncodeDefinition(before));
  EXPECT_TRUE(run.WentToMenu());
}

}  // namespace
}  // namespace vko::definition
