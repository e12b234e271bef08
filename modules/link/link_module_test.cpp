// The link module's dialogue, run in-process on SALES with a key script.
#include "modules/link/link_module.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/engine.h"
#include "engine/extract_builder.h"
#include "frame/frame_fixture.h"
#include "frame/recording_chainer.h"
#include "modules/link/link_messages.h"
#include "modules/link/link_test_support.h"
#include "platform/printer.h"
#include "platform/run_time_error.h"
#include "platform/virtual_kernel.h"

namespace vko::link {
using namespace exporting;
namespace {

using vko::testing::ScreenLog;
using vko::testing::ScriptWithPoll;

// Runs the link dialogue from key scripts on an in-memory SALES database and judges it by the
// logged screens, the bytes of the output file and the program started afterwards. LinkRun builds
// the disks and the link CSV when constructed; a test then adds its own link files, records or
// extracts, sets runMode or exportCharset if needed, and calls Run. Each Run makes a new key
// script and kernel, while the disks and the common block carry over to the next Run. File set-up
// and file checks use dos directly; the kernel and the module go through faults, so injected
// failures hit their writes alone.
struct LinkRun {
  MemoryDos dos{"AB", 'A'};
  vko::testing::FaultDos faults{dos};  // the kernel's and the module's files
  // MakeSales writes the database files into dos, so dos has to be declared above this member.
  CommonBlock common = testing::MakeSales(dos);
  std::unique_ptr<ScriptWithPoll> keys;
  RecordingPrinter printer;
  ScreenLog log;
  std::unique_ptr<VirtualKernel> kernel;
  RecordingChainer chainer;
  std::string exportCharset;
  uint8_t runMode = 0;  // the run mode flags of the shared area

  LinkRun() {
    dos.SetFile("A:VKOMESS.DAM", BuiltMessageFile());
    dos.SetFile("B:CSV.LNK", "SALES,1,1,0,3\r\n1,,\r\n3,,\r\n4,,\r\n");
  }
  // Runs the module with `script`; the transfer step is answered with Esc.
  int Run(const std::string& script, int pollAt = 0, char pollKey = 0) {
    keys = std::make_unique<ScriptWithPoll>(script + "{Esc}", pollAt, pollKey);
    kernel = std::make_unique<VirtualKernel>(faults, common.screenRows, common.screenColumns, *keys,
                                             std::vector<Display*>{&log}, printer);
    kernel->sharedArea().bytes[SharedArea::kRunModeFlags] = runMode;
    ModuleContext context{*kernel, faults, common, chainer, "", exportCharset};
    ModuleFrame frame(context, kLinkModuleSpec);
    const int status = RunLink(frame);
    if (std::getenv("LINK_DUMP") != nullptr) {
      for (const std::string& screen : log.screens) std::cerr << "----\n" << screen;
    }
    return status;
  }
  // The extract `name` of SALES sorted on `field`, its texts in comparison
  // form `mode`.
  void MakeExtract(const std::string& name, int field, int mode, bool descending = false) {
    ExtractRequest request;
    request.name = name;
    request.sortField = field;
    request.compareMode = mode;
    request.descending = descending;
    // The qualification is needed: inside the struct the bare name finds this member function. A
    // failed ASSERT returns from the helper only, so the calling test runs on without the extract.
    const Result<ExtractMade> made = vko::MakeExtract(dos, common, request);
    ASSERT_TRUE(made.ok()) << made.problem();
  }
  bool WentToMenu() const { return chainer.started == std::vector<std::string>{"VKO.EXE"}; }
};

// The keys of a run of CSV: file order, the data drive, the name OUT.
// (No extract, not in key order.)
constexpr const char* kFileOrder = "CSV{Enter}NN{Enter}OUT{Enter} ";

// F1 at the module's questions shows its help; the next key only ends it,
// and the export goes on as without it.
TEST(LinkModule, F1AtAQuestionShowsTheModulesHelp) {
  LinkRun run;
  EXPECT_EQ(run.Run(std::string("{F1}x") + kFileOrder), 0);
  EXPECT_TRUE(run.log.Saw("Export through a link (any key returns)"));
  EXPECT_TRUE(run.dos.Exists("B:OUT.MRG"));
  EXPECT_TRUE(run.WentToMenu());
}

TEST(LinkModule, ExportsTheChosenLinkInTheChosenOrder) {
  LinkRun run;
  // The first N declines the extract, the second key order; the bare Enter takes the data drive B
  // and the last space answers the wait at the end. Consolidation is not asked in file order, so
  // the keyed script below has one more N.
  EXPECT_EQ(run.Run(kFileOrder), 0);
  EXPECT_TRUE(run.WentToMenu());
  // BERT is stored before ANNA. The link names fields 1, 3 and 4, so the name, field 2, is
  // missing, and BERT's empty date is written as ten blanks.
  EXPECT_EQ(run.dos.FileBytes("B:OUT.MRG"),
            "\"BERT\",\"7.00\",\"          \"\r\n\"ANNA\",\"12.50\",\"01-03-2020\"\r\n");
  EXPECT_TRUE(run.log.Saw("Rows written:"));
  // Key order, consolidation declined.
  LinkRun keyed;
  keyed.Run("CSV{Enter}NYN{Enter}OUT{Enter} ");
  EXPECT_EQ(keyed.dos.FileBytes("B:OUT.MRG"),
            "\"ANNA\",\"12.50\",\"01-03-2020\"\r\n\"BERT\",\"7.00\",\"          \"\r\n");
}

TEST(LinkModule, TheProgressScreenCountsRowsMastersAndDetails) {
  LinkRun run;
  // Item 5 is a detail field. ANNA gives a row for each of two details and BERT, without details,
  // still gives one: 2 + 1 = 3 rows from 2 masters.
  run.dos.SetFile("B:ITEMS.LNK", "SALES,7,1,1,2\r\n1,,\r\n5,,\r\n");
  run.Run("ITEMS{Enter}NN{Enter}OUT{Enter} ");
  std::string last;
  for (const std::string& screen : run.log.screens) {
    if (screen.find("Done.") != std::string::npos) last = screen;
  }
  // The counters right-aligned in 5 characters at column 41: rows written
  // 3, masters 2, ANNA's details 2, details in all 2.
  auto at = [&last](int row, int column, size_t width) {
    size_t start = 0;
    for (int r = 0; r < row && start != std::string::npos; ++r) start = last.find('\n', start) + 1;
    return last.substr(start + static_cast<size_t>(column), width);
  };
  EXPECT_EQ(at(10, 15, 13), "Rows written:") << last;
  EXPECT_EQ(at(10, 41, 5), "    3") << last;
  EXPECT_EQ(at(14, 41, 5), "    2") << last;
  EXPECT_EQ(at(17, 41, 5), "    2") << last;
  EXPECT_EQ(at(18, 41, 5), "    2") << last;
  EXPECT_EQ(at(6, 36, 4), "ANNA") << last;
}

TEST(LinkModule, TheInterruptKeyAndCancelLeaveACompleteFileThatSaysItIsCut) {
  LinkRun run;
  run.dos.SetFile("B:D.LNK", "SALES,5,1,0,1\r\n1,,\r\n");
  // S at the first look at the keyboard, then Esc at the continue prompt.
  run.Run("D{Enter}NN{Enter}OUT{Enter}{Esc} ", 1, 'S');
  // File order puts BERT first and the interruption comes after one row, so BERT is in the file
  // and ANNA is not. The -1,0 and EOD lines close a DIF file, which shows that the cut file was
  // still finished.
  const std::string bytes = run.dos.FileBytes("B:OUT.DIF");
  EXPECT_NE(bytes.find("\"BERT\""), std::string::npos);
  EXPECT_EQ(bytes.find("\"ANNA\""), std::string::npos);
  EXPECT_TRUE(bytes.ends_with("-1,0\r\nEOD\r\n"));
  EXPECT_TRUE(run.log.LastWith("Done.").find(
                  "Interrupted: the file is cut short. Rows written: 1") != std::string::npos)
      << run.log.LastWith("Done.");
  EXPECT_EQ(run.dos.List("B:*.$$$"), std::vector<std::string>{});
  EXPECT_TRUE(run.WentToMenu());
  // The space bar goes on instead.
  LinkRun goOn;
  goOn.dos.SetFile("B:D.LNK", "SALES,5,1,0,1\r\n1,,\r\n");
  goOn.Run("D{Enter}NN{Enter}OUT{Enter}  ", 1, 'S');
  EXPECT_NE(goOn.dos.FileBytes("B:OUT.DIF").find("\"ANNA\""), std::string::npos);
}

TEST(LinkModule, LinksThatCannotRunSendTheUserBackToTheList) {
  LinkRun run;
  // Each link fails for its own reason: OTHER names the database PARTS, BROKEN announces 5 items
  // and holds 1, LOOK needs the table RATES, which is not on the disk, and TBL needs a fitting
  // extract.
  run.dos.SetFile("B:OTHER.LNK", "PARTS,1,1,0,1\r\n1,,\r\n");
  run.dos.SetFile("B:BROKEN.LNK", "SALES,1,1,0,5\r\n1,,\r\n");
  run.dos.SetFile("B:LOOK.LNK", "SALES,1,1,0,1\r\n0,,\"L:KEY(RATES)\"\r\n");
  run.dos.SetFile("B:TBL.LNK", "SALES,8,1,0,2\r\n2,,\r\n3,,\r\n");
  // Sorted on the right field, 2, but made with compare mode 3, and refused; the next test makes
  // BYNAME with mode 2 and it is accepted.
  run.MakeExtract("BYNAME", 2, 3);
  // The space after each refusal brings the list back, so the next link can be typed. TBL goes
  // straight to the extract's name, without the yes or no question that CSV asks.
  EXPECT_EQ(run.Run("OTHER{Enter} BROKEN{Enter} LOOK{Enter} TBL{Enter}BYNAME{Enter} " +
                    std::string(kFileOrder)),
            0);
  EXPECT_TRUE(run.log.Saw("PARTS belongs to another database."));
  EXPECT_TRUE(run.log.Saw("BROKEN.LNK: the file ends where item"));
  EXPECT_TRUE(run.log.Saw("B:RATES.TBL was not found."));
  EXPECT_TRUE(run.log.Saw("needs an extract sorted on it:CUSTOMER\nNAME"));
  EXPECT_TRUE(run.dos.Exists("B:OUT.MRG"));
}

TEST(LinkModule, RecordsComeInTheOrderOfAnExtract) {
  LinkRun run;
  run.MakeExtract("RICH", 3, 3, true);
  // Extract RICH, consolidation declined.
  run.Run("CSV{Enter}YRICH{Enter}N{Enter}OUT{Enter} ");
  EXPECT_EQ(run.dos.FileBytes("B:OUT.MRG"),
            "\"ANNA\",\"12.50\",\"01-03-2020\"\r\n\"BERT\",\"7.00\",\"          \"\r\n");
  // A table keyed on CUSTOMER NAME from an extract that fits it, then a
  // lookup through it.
  run.MakeExtract("BYNAME", 2, 2);
  run.dos.SetFile("B:TBL.LNK", "SALES,8,0,0,2\r\n2,,\r\n1,,\r\n");
  run.Run("TBL{Enter}BYNAME{Enter}N{Enter}NAMES{Enter} ");
  ASSERT_TRUE(run.dos.Exists("B:NAMES.TBL"));
  // NAMES leads from field 2 to field 1. The second item looks field 2 up in it and gets the key
  // back, so both columns of a row show the same text.
  run.dos.SetFile("B:USE.LNK", "SALES,7,1,0,2\r\n1,,\r\n0,,\"L:2(NAMES)\"\r\n");
  run.Run("USE{Enter}NYN{Enter}USED{Enter} ");
  EXPECT_EQ(run.dos.FileBytes("B:USED.PRN"), "\"ANNA\",\"ANNA\"\r\n\"BERT\",\"BERT\"\r\n");
}

TEST(LinkModule, AnExtractOutOfDateIsMadeAgainBeforeTheExport) {
  LinkRun run;
  run.MakeExtract("RICH", 3, 3, true);
  {
    // BERT's amount goes above ANNA's, out of the extract's order.
    Engine e(run.dos, run.common);
    ASSERT_EQ(e.OpenDatabase(), OpenStatus::Opened);
    ASSERT_TRUE(e.FindByKey("BERT").found);
    e.ReadMaster(e.masterRecord());
    ASSERT_TRUE(e.SetFieldNumber(3, 20));
    e.WriteMaster();
    e.CloseDatabase();
  }
  // Esc at the offer goes back to the links, and nothing is written.
  run.Run(
      "CSV{Enter}YRICH{Enter}"
      "{Esc}"
      "{Esc}");
  EXPECT_TRUE(run.log.Saw("The extract RICH is out of date"));
  EXPECT_FALSE(run.dos.Exists("B:OUT.MRG"));
  // The space bar makes it again, and the export follows its new order.
  run.Run(
      "CSV{Enter}YRICH{Enter}"
      " "
      "N{Enter}OUT{Enter} ");
  // 20.00 now comes before 12.50; an export along the old extract would have put ANNA first.
  EXPECT_EQ(run.dos.FileBytes("B:OUT.MRG"),
            "\"BERT\",\"20.00\",\"          \"\r\n\"ANNA\",\"12.50\",\"01-03-2020\"\r\n");
}

TEST(LinkModule, AnotherOutputDriveAsksForTheProgramDiskBeforeAndAfter) {
  LinkRun run;
  // A is pressed in place of the Enter that takes the data drive. A plain run ends on one space;
  // the two more here answer the requests for the program disk.
  run.Run(
      "CSV{Enter}NN"
      "A"
      "OUT{Enter}"
      " "
      " "
      " ");
  EXPECT_TRUE(run.dos.Exists("A:OUT.MRG"));
  int asked = 0;
  for (const std::string& screen : run.log.screens) {
    if (screen.find("program disk") != std::string::npos) ++asked;
  }
  EXPECT_EQ(asked, 2);
  EXPECT_TRUE(run.WentToMenu());
}

TEST(LinkModule, AnAutomaticRunAsksWhetherToWaitAtTheEnd) {
  LinkRun run;
  // This flag brings in one more question: the script's Y replaces the old file, and its N answers
  // the question about the wait.
  run.runMode = 1;
  run.dos.SetFile("B:OUT.MRG", "old");
  // An existing file is still asked about; then: no pause at the end.
  run.Run(
      "CSV{Enter}NN{Enter}OUT{Enter}Y"
      "N"
      " ");
  EXPECT_TRUE(run.log.Saw("Wait for a key at the end of the run?"));
  EXPECT_NE(run.dos.FileBytes("B:OUT.MRG"), "old");
  EXPECT_TRUE(run.WentToMenu());
}

TEST(LinkModule, EscAtTheListOrTheNameEndsWithoutWriting) {
  LinkRun list;
  EXPECT_EQ(list.Run("{Esc}"), 0);
  EXPECT_TRUE(list.WentToMenu());
  LinkRun name;
  // The first Enter after NN takes the drive, the second gives an empty name, and Esc then ends
  // the dialogue with no file made.
  EXPECT_EQ(name.Run("CSV{Enter}NN{Enter}{Enter}{Esc}"), 0);
  EXPECT_TRUE(name.WentToMenu());
  EXPECT_FALSE(name.dos.Exists("B:OUT.MRG"));
  EXPECT_EQ(name.dos.List("B:*.MRG"), std::vector<std::string>{});
}

TEST(LinkModule, AnExistingFileIsReplacedOnlyWhenTheUserSaysSo) {
  LinkRun run;
  run.dos.SetFile("B:OUT.MRG", "old");
  run.Run("CSV{Enter}NN{Enter}OUT{Enter}N");
  EXPECT_EQ(run.dos.FileBytes("B:OUT.MRG"), "old");
  EXPECT_TRUE(run.log.Saw("B:OUT.MRG already exists."));
  run.Run("CSV{Enter}NN{Enter}OUT{Enter}Y ");
  EXPECT_NE(run.dos.FileBytes("B:OUT.MRG"), "old");
}

TEST(LinkModule, TheFormatsRowLimitIsShownWithTheRecordsLeftOut) {
  LinkRun run;
  // With ANNA and BERT there are 262 masters; the format stops at 252 rows, which leaves 262 - 252
  // = 10 records out.
  std::vector<vko::testing::MasterSpec> masters;
  for (int i = 0; i < 260; ++i) {
    char key[16];
    std::snprintf(key, sizeof key, "K%03d", i);
    masters.push_back({{key, "Some name ", exporting::testing::Number(i), EmptyDate()}, {}});
  }
  vko::testing::AddRecords(run.dos, run.common, masters);
  // AddRecords changes the database on the disk, and the module works from the definition in the
  // common block, so it is loaded again.
  run.common.definition = LoadDefinition(run.dos, "B:SALES.DEF");
  run.dos.SetFile("B:S.LNK", "SALES,4,1,0,1\r\n1,,\r\n");
  run.Run("S{Enter}NN{Enter}OUT{Enter} ");
  const std::string last = run.log.LastWith("Done.");
  EXPECT_NE(last.find("The format's row limit cut the file short. Rows written: 252"),
            std::string::npos)
      << last;
  EXPECT_NE(last.find("Records left out: 10"), std::string::npos) << last;
}

TEST(LinkModule, CharactersTheSetCannotHoldAreCountedOnTheFinalScreen) {
  LinkRun run;
  // CARL's name holds two bytes above 127, which ASCII lacks; each is written as one ?, so the
  // count is 2.
  vko::testing::AddRecords(
      run.dos, run.common,
      {{{"CARL", "Zo\x89 Caf\x82 ", exporting::testing::Number(1), EmptyDate()}, {}}});
  run.common.definition = LoadDefinition(run.dos, "B:SALES.DEF");
  run.dos.SetFile("B:N.LNK", "SALES,7,1,0,1\r\n2,,\r\n");
  run.exportCharset = "ASCII";
  run.Run("N{Enter}NN{Enter}OUT{Enter} ");
  EXPECT_NE(run.log.LastWith("Done.").find("Characters written as ? (not in the character set): 2"),
            std::string::npos)
      << run.log.LastWith("Done.");
}

TEST(LinkModule, AFullDiskIsReportedWithTheOutputDriveAndNothingIsLeft) {
  LinkRun run;
  // With 0 writes allowed, the very first write of the run fails. Run still returns 0, so the
  // error shows in the message and the missing output, not in the status.
  run.faults.FailWritesAfter(0, kDiskFull);
  EXPECT_EQ(run.Run(std::string(kFileOrder)), 0);
  EXPECT_TRUE(run.log.Saw("The disk is full on drive B")) << run.log.screens.back();
  run.faults.ClearFaults();
  EXPECT_EQ(run.dos.List("B:*.MRG"), std::vector<std::string>{});
  EXPECT_TRUE(run.WentToMenu());
}

TEST(LinkModule, WritesTheSameBytesAsTheBatchExport) {
  LinkRun run;
  run.exportCharset = "UTF-8";
  run.dos.SetFile("B:ALL.LNK", "SALES,4,0,0,5\r\n1,,\r\n2,,\r\n3,,\r\n4,,\r\n-1,,\r\n");
  run.Run("ALL{Enter}NYY{Enter}OUT{Enter} ");
  // The choices repeat what the keys said: N for no extract, Y for key order, Y for consolidation,
  // and the same character set. Equal bytes show that the dialogue hands its answers on unchanged
  // and uses the same dates and heading.
  ExportChoices c;
  c.link = testing::Link(run.dos, run.common, run.dos.FileBytes("B:ALL.LNK"));
  c.source = RecordSource::kKeyOrder;
  c.consolidate = true;
  c.output = "B:BATCH.MRG";
  c.charset = "UTF-8";
  c.dates = testing::Dates(run.common);
  c.dateHeading = kDefaultDateHeading;
  ASSERT_TRUE(RunExport(run.dos, run.common, c).ok());
  EXPECT_EQ(run.dos.FileBytes("B:OUT.MRG"), run.dos.FileBytes("B:BATCH.MRG"));
}

}  // namespace
}  // namespace vko::link
