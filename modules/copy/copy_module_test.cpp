#include "modules/copy/copy_module.h"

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
#include "values/format_number.h"
#include "values/value_codec.h"

namespace vko::copy {
namespace {

// A number as shown, without the blank of its sign position.
std::string Shown(double value, int decimals) {
  std::string text = NumberText(value, decimals);
  return text[0] == ' ' ? text.substr(1) : text;
}

// SHOP: KEY (C 6), NAME (C 10), AMOUNT (2, width 8) in the master; detail
// file 1, ascending on ITEM (C 4), with QTY (0, width 5). NEW.CPY imports
// format 1 with all five columns; IN.MRG holds three records.
class CopyModule : public ::testing::Test, protected testing::ModuleRunParts {
 protected:
  CopyModule() {
    common = TestCommonBlock();
    dos.SetFile("A:VKOMESS.DAM", BuiltMessageFile());
    common.databaseName = "SHOP";
    testing::DefineDatabase(dos, common,
                            {{0, 6, 'C', "KEY"},
                             {0, 10, 'C', "NAME"},
                             {0, 8, '2', "AMOUNT"},
                             {1, 4, 'C', "ITEM"},
                             {1, 5, '0', "QTY"}},
                            "A", '.');
    dos.SetFile("B:NEW.CPY", "SHOP,1,1,1,2,1,2,5,5\r\n1,=\r\n2,=\r\n3,+\r\n4,=\r\n5,=\r\n");
    dos.SetFile("B:IN.MRG", "A1,Anna,10,X,1\r\nB2,Bert,20,Y,2\r\nA1,Anna,5,X,3\r\n");
  }

  // Runs the module with `script` (the n-th look at the keyboard finds
  // `pollKey`); false when the keys ran out before it left.
  bool Run(const std::string& script, int pollAt = 0, char pollKey = 0, uint8_t runMode = 0) {
    printer = RecordingPrinter();
    NewKernel(script, pollAt, pollKey, 25, 80);
    kernel->sharedArea().bytes[SharedArea::kRunModeFlags] = runMode;
    chainer = RecordingChainer();
    ModuleContext context{*kernel, dos, common, chainer};
    ModuleFrame frame(context, kCopyModuleSpec);
    return RunCopyModule(frame) != kStatusKeysExhausted;
  }

  std::vector<std::string> Masters() {
    Engine e(dos, common);
    e.OpenDatabase();
    e.SelectDetailFile(1);
    std::vector<std::string> out;
    for (int r = 1; r <= common.definition.masterCount; ++r) {
      e.ReadMaster(static_cast<int16_t>(r));
      std::string line = std::string(TrimRight(e.FieldBytes(1))) + " " + Shown(e.FieldNumber(3), 2);
      for (e.FirstDetail(); e.detail().valid(); e.NextDetail()) {
        line += " " + std::string(TrimRight(e.FieldBytes(4))) + NumberText(e.FieldNumber(5), 0);
      }
      out.push_back(line);
    }
    e.CloseDatabase();
    return out;
  }

  void ExpectClean() {
    const CheckReport check = CheckDatabase(dos, "B:", "SHOP");
    EXPECT_TRUE(check.clean()) << check.problems.front();
  }

  std::map<std::string, std::string> Files() const {
    std::map<std::string, std::string> files;
    for (const std::string& name : dos.AllFiles()) files[name] = dos.FileBytes(name);
    return files;
  }
};

const std::vector<std::string> kToMenu = {"VKO.EXE"};

// Specification, no printed log, the data drive, the input, the space bar
// after the counts, Esc at the next program.
constexpr const char* kWholeRun = "NEW{Enter}N{Enter}IN{Enter}{Space}{Esc}";

TEST_F(CopyModule, ImportsTheInputAndShowsTheLogAndTheCounts) {
  ASSERT_TRUE(Run(kWholeRun));
  EXPECT_EQ(chainer.started, kToMenu);
  EXPECT_EQ(Masters(), (std::vector<std::string>{"A1 15.00 X 3", "B2 20.00 Y 2"}));
  ExpectClean();
  EXPECT_TRUE(log.SawInOrder({"Master record A1 added.", "Detail record X added.",
                              "Master record B2 added.", "Master record A1 updated.",
                              "Detail record X updated.", "Input records read: 3",
                              "Added - Master record: 2", "Updated - Master record: 1",
                              "Added - Detail record: 2", "Updated - Detail record: 1"}));
  EXPECT_EQ(printer.all(), "");
  EXPECT_EQ(kernel->bellCount(), 1);
}

// The exports write UTF-8 (DIF in WINDOWS-1252) by default: such an input
// is read in its own set, said so, and its letters stored in the PC set;
// a character the PC set has no place for is stored as "?" and counted.
TEST_F(CopyModule, AnInputInUtf8OrWindows1252IsReadInItsOwnSet) {
  const struct {
    const char* bytes;
    const char* said;
    const char* name;  // in the PC set
    const char* counted;
  } cases[] = {
      {"A1,\"M\xC3\xBCller\",10,X,1\r\n", "read in the character set UTF-8", "M\x81ller", nullptr},
      {"A1,\"\xE2\x82\xAC \xC3\xA9\",10,X,1\r\n", "read in the character set UTF-8", "? \x82",
       "stored as ?: 1"},
      {"A1,\"M\xFCller\",10,X,1\r\n", "read in the character set WINDOWS-1252", "M\x81ller",
       nullptr},
      {"A1,\"M\x81ller\",10,X,1\r\n", nullptr, "M\x81ller", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes);
    dos.SetFile("B:IN.MRG", c.bytes);  // A1 added, then updated by each case
    ASSERT_TRUE(Run(kWholeRun));
    EXPECT_EQ(log.Saw("read in the character set"), c.said != nullptr);
    if (c.said) {
      EXPECT_TRUE(log.Saw(c.said));
    }
    if (c.counted) {
      EXPECT_TRUE(log.Saw(c.counted));
    }
    Engine e(dos, common);
    e.OpenDatabase();
    e.ReadMaster(1);
    EXPECT_EQ(std::string(TrimRight(e.FieldBytes(2))), c.name);
    e.CloseDatabase();
  }
}

TEST_F(CopyModule, ThePrintedLogHoldsTheSameLines) {
  ASSERT_TRUE(Run("NEW{Enter}Y{Enter}IN{Enter}{Space}{Esc}"));
  const std::string printed = printer.all();
  EXPECT_NE(printed.find("Master record A1 added.\r\nDetail record X added.\r\n"),
            std::string::npos)
      << printed;
  EXPECT_NE(printed.find("Updated - Detail record: 1\r\n"), std::string::npos) << printed;
}

TEST_F(CopyModule, EscAtEveryPromptLeavesWithNothingChanged) {
  const auto before = Files();
  for (const char* keys : {"{Esc}{Esc}", "NEW{Enter}N{Esc}{Esc}", "NEW{Enter}N{Enter}{Esc}{Esc}"}) {
    ASSERT_TRUE(Run(keys)) << keys;
    EXPECT_EQ(chainer.started, kToMenu) << keys;
    EXPECT_EQ(Files(), before) << keys;
  }
}

TEST_F(CopyModule, ASpecificationThatDoesNotFitIsRefusedNamingWhy) {
  dos.SetFile("B:OTHER.CPY", "PARTS,1,0,1,2,1,2,5,1,1,=");
  dos.SetFile("B:BROKEN.CPY", "SHOP,1,0,1,2,1,2,5,2,1,=,9,=");
  const auto before = Files();
  ASSERT_TRUE(Run("OTHER{Enter}{Space}BROKEN{Enter}{Space}{Esc}{Esc}"));
  EXPECT_TRUE(log.Saw("PARTS belongs to another database."));
  EXPECT_TRUE(log.Saw("This copy specification cannot be used:"));
  EXPECT_TRUE(log.Saw("column 2 names field 9, which the database does not have"));
  EXPECT_EQ(Files(), before);
}

TEST_F(CopyModule, AFormatOneInputWithTheWrongItemCountIsNotRead) {
  dos.SetFile("B:IN.MRG", "A1,Anna,10\r\n");
  const auto before = Files();
  ASSERT_TRUE(Run("NEW{Enter}N{Enter}IN{Enter}{Space}{Esc}"));
  EXPECT_TRUE(
      log.Saw("Nothing was copied: the first line of the input file holds 3 items, the "
              "copy\nspecification 5 columns."))
      << log.screens[log.screens.size() - 2];
  EXPECT_EQ(Files(), before);
}

// The interrupt key at the first record's look at the keyboard; Esc at the
// question stops the run, which still closes the database and counts.
TEST_F(CopyModule, TheInterruptKeyCanStopTheRun) {
  ASSERT_TRUE(Run("NEW{Enter}N{Enter}IN{Enter}{Esc}{Space}{Esc}", 1, 's'));
  EXPECT_EQ(Masters(), (std::vector<std::string>{"A1 10.00 X 1"}));
  EXPECT_TRUE(log.Saw("Input records read: 3"));
  ExpectClean();
  // The next run of this input asks how to go on: Y after the record taken,
  // ending as one whole run would; the space bar at the interrupt question
  // goes on.
  ASSERT_TRUE(Run("NEW{Enter}N{Enter}IN{Enter}Y{Space}{Space}{Esc}", 2, 'S'));
  EXPECT_TRUE(log.Saw("This import stopped after input record 1. Go on from there"));
  EXPECT_EQ(Masters(), (std::vector<std::string>{"A1 15.00 X 3", "B2 20.00 Y 2"}));
  EXPECT_TRUE(log.Saw("Input records read: 2")) << log.screens.back();
  ExpectClean();
  EXPECT_FALSE(dos.Exists("B:SHOP.IM$"));
}

TEST_F(CopyModule, NoAtTheGoOnQuestionReadsTheWholeInputAgain) {
  ASSERT_TRUE(Run("NEW{Enter}N{Enter}IN{Enter}{Esc}{Space}{Esc}", 1, 's'));
  ASSERT_TRUE(Run("NEW{Enter}N{Enter}IN{Enter}N{Space}{Esc}"));
  EXPECT_EQ(Masters(), (std::vector<std::string>{"A1 25.00 X 3", "B2 20.00 Y 2"}));
  // Another input is no stopped run of it: no question.
  ASSERT_TRUE(Run("NEW{Enter}N{Enter}IN{Enter}{Esc}{Space}{Esc}", 1, 's'));
  dos.SetFile("B:IN.MRG", "C3,Carl,1,Z,1\r\n");
  ASSERT_TRUE(Run(kWholeRun));
  EXPECT_FALSE(log.Saw("stopped after input record"));
  ExpectClean();
}

TEST_F(CopyModule, ADatabaseOpenElsewhereIsRefused) {
  const auto before = Files();
  {
    const auto held = dos.LockDatabase("B:SHOP");
    ASSERT_TRUE(Run("NEW{Enter}N{Enter}IN{Enter}{Space}{Esc}"));
  }
  EXPECT_TRUE(log.Saw("Another program is using this database now"));
  EXPECT_EQ(Files(), before);
}

TEST_F(CopyModule, ADatabaseLeftMarkedIsRefusedNamingRecovery) {
  std::string def = dos.FileBytes("B:SHOP.DEF");
  def[kDefModifiedFlag] = '1';
  dos.SetFile("B:SHOP.DEF", def);
  const auto before = Files();
  ASSERT_TRUE(Run(kWholeRun));
  EXPECT_TRUE(log.Saw("Marked in use: not closed properly."));
  EXPECT_EQ(Files(), before);
}

// An input on another drive: the module asks for its disk before and after.
TEST_F(CopyModule, AnInputOnAnotherDriveIsReadBetweenTwoPauses) {
  dos.SetFile("A:IN.MRG", dos.FileBytes("B:IN.MRG"));
  dos.Delete("B:IN.MRG");
  ASSERT_TRUE(Run("NEW{Enter}NA{Space}IN{Enter}{Space}{Space}{Esc}"));
  EXPECT_EQ(chainer.started, kToMenu);
  EXPECT_EQ(Masters(), (std::vector<std::string>{"A1 15.00 X 3", "B2 20.00 Y 2"}));
  EXPECT_TRUE(
      log.SawInOrder({"Press a key when the program disk is in its drive.", "Input records read: 3",
                      "Press a key when the program disk is in its drive."}));
  ExpectClean();
}

// An unattended run asks whether to wait at the end; without the wait it
// goes on to the next program at once.
TEST_F(CopyModule, AnUnattendedRunWaitsAtTheEndOnlyWhenAsked) {
  ASSERT_TRUE(Run("NEW{Enter}N{Enter}IN{Enter}N{Esc}", 0, 0, 5));
  EXPECT_EQ(kernel->bellCount(), 0);
  EXPECT_EQ(Masters().size(), 2u);
  ASSERT_TRUE(Run("NEW{Enter}N{Enter}IN{Enter}Y{Space}{Esc}", 0, 0, 5));
  EXPECT_EQ(kernel->bellCount(), 1);
  ExpectClean();
}

// When the keys run out at the interrupt question the database is closed as
// at a normal end.
TEST_F(CopyModule, KeysRunningOutMidRunLeaveTheDatabaseClosed) {
  EXPECT_FALSE(Run("NEW{Enter}N{Enter}IN{Enter}", 2, 'S'));
  ExpectClean();
  EXPECT_EQ(Masters().size(), 2u);
}

}  // namespace
}  // namespace vko::copy
