#include "modules/utility/utility_module.h"

#include <gtest/gtest.h>

#include <map>

#include "engine/definition.h"
#include "frame/frame_fixture.h"
#include "frame/program.h"
#include "platform/memory_dos.h"
#include "platform/script_kernel.h"
#include "tests/support/byte_database.h"

namespace vko::utility {
namespace {

// The first part of message n of the built message file, without its
// trailing blank.
std::string Msg(Dos& dos, int n) {
  MessageFile messages;
  messages.Load(dos, 769);
  std::string text = messages.Get(n).first;
  if (!text.empty()) text.pop_back();
  return text;
}

class UtilityTest : public ::testing::Test, protected ModuleRunFixture {
 protected:
  UtilityTest() {
    testing::SmallDatabase().Build(dos);
    dos.SetFile("A:VKO.EXE", "program");
    common.databaseName = "CURRENT";
    common.definition.databaseTitle = "the current database";
    common.programDrive = "A:";
  }

  // Runs the module with `keys`; false when the keys ran out before it left.
  bool Run(std::string_view keys) { return RunModuleWith(keys, kUtilitySpec, RunUtility); }
  std::string Screen() const { return kernel->ScreenText(); }
  bool OnScreen(std::string_view text) const { return Screen().find(text) != std::string::npos; }
  std::string Msg(int n) { return utility::Msg(dos, n); }
  std::vector<std::string> Started() const { return chainer->started; }
  void SetPassword(std::string_view password) {
    std::string def = dos.FileBytes("B:TEST.DEF");
    def.replace(60, 8, password);
    dos.SetFile("B:TEST.DEF", def);
  }
};

const std::vector<std::string> kToMenu = {"VKO.EXE"};

TEST_F(UtilityTest, DeletingADatabaseReportsMissingFilesAndDeletesTheRest) {
  // E, Enter for drive B, the database, yes; the keys end at the last wait.
  EXPECT_FALSE(Run("E{Enter}TEST{Enter}Y"));
  const std::string screen = Screen();
  for (int n = 8; n >= 3; --n) {
    EXPECT_NE(screen.find(Msg(8) + " B:TEST.DA" + std::to_string(n)), std::string::npos) << n;
  }
  for (const char* ext : {"DA2", "DA1", "DA0", "INX", "DEF"}) {
    EXPECT_NE(screen.find(Msg(799) + " B:TEST." + ext), std::string::npos) << ext;
    EXPECT_FALSE(dos.Exists(std::string("B:TEST.") + ext)) << ext;
  }
  EXPECT_TRUE(dos.Exists("A:VKO.EXE"));
}

TEST_F(UtilityTest, DeletingADatabaseUnsetsTheCurrentOneOnlyWhenItIsThatOne) {
  std::map<std::string, std::string> files;
  for (const std::string& name : dos.AllFiles()) files[name] = dos.FileBytes(name);
  for (const auto& [current, after] : {std::pair{"CURRENT", "CURRENT"}, {"TEST", ""}}) {
    SCOPED_TRACE(current);
    for (const auto& [name, bytes] : files) dos.SetFile(name, bytes);
    common.databaseName = current;
    ASSERT_TRUE(Run("E{Enter}TEST{Enter}Y{Space}{Esc}"));
    EXPECT_FALSE(dos.Exists("B:TEST.DEF"));
    EXPECT_EQ(Started(), kToMenu);
    EXPECT_EQ(common.databaseName, after);
    EXPECT_EQ(common.dataDrive, "B:");
  }
}

TEST_F(UtilityTest, WhatIsLeftOfADatabaseWithoutItsDefinitionCanBeDeleted) {
  dos.Delete("B:TEST.DEF");
  EXPECT_FALSE(Run("E{Enter}TEST{Enter}"));
  const int rows = kernel->screenRows();
  EXPECT_NE(kernel->Row(rows - 2).find(Msg(824)), std::string::npos) << Screen();
  EXPECT_NE(kernel->Row(rows - 1).find(Msg(800)), std::string::npos) << Screen();
  EXPECT_FALSE(Run("E{Enter}TEST{Enter}Y"));  // the keys end at the last wait
  EXPECT_TRUE(OnScreen(Msg(8) + " B:TEST.DEF"));
  for (const char* ext : {"DA2", "DA1", "DA0", "INX"}) {
    EXPECT_FALSE(dos.Exists(std::string("B:TEST.") + ext)) << ext;
  }
  EXPECT_FALSE(dos.IsLocked("B:TEST"));
}

TEST_F(UtilityTest, DeletingADatabaseCanBeDeclined) {
  ASSERT_TRUE(Run("E{Enter}TEST{Enter}N{Esc}{Esc}"));
  EXPECT_TRUE(dos.Exists("B:TEST.DEF"));
  EXPECT_TRUE(dos.Exists("B:TEST.DA0"));
  EXPECT_EQ(Started(), kToMenu);
  // Nothing was deleted: the current database is the one found on arrival.
  EXPECT_EQ(common.databaseName, "CURRENT");
  EXPECT_EQ(common.dataDrive, "B:");
  EXPECT_EQ(common.definition.databaseTitle, "the current database");
  EXPECT_FALSE(dos.IsLocked("B:TEST"));
}

TEST_F(UtilityTest, NoPasswordMarkerAsksNothing) {
  // F, drive B, the database: next comes the offer to set a password.
  EXPECT_FALSE(Run("F{Enter}TEST{Enter}"));
  EXPECT_TRUE(OnScreen(Msg(813)));
  EXPECT_FALSE(OnScreen(Msg(814)));
}

TEST_F(UtilityTest, PasswordKeysAreShownAsXAndADigitOnlyRingsTheBell) {
  SetPassword("SE RET  ");
  const std::string before = dos.FileBytes("B:TEST.DEF");
  ASSERT_TRUE(Run("F{Enter}TEST{Enter}S1E{Space}RE9T{Space}{Space}N{Esc}"));
  EXPECT_EQ(kernel->bellCount(), 2);
  EXPECT_EQ(Started(), kToMenu);
  EXPECT_EQ(dos.FileBytes("B:TEST.DEF"), before);
  // F handled the password of TEST; the current database stays.
  EXPECT_EQ(common.databaseName, "CURRENT");
  EXPECT_EQ(common.dataDrive, "B:");
}

TEST_F(UtilityTest, ThirdWrongPasswordEndsTheModuleAndKeepsTheCurrentDatabase) {
  SetPassword("SECRET  ");
  const std::string wrong = "F{Enter}TEST{Enter}WRONGONESECRETXXsecret  ";
  const CommonBlock arrived = common;
  EXPECT_FALSE(Run(wrong));  // the keys end at the wait after the refusal
  EXPECT_TRUE(OnScreen(Msg(55))) << Screen();
  EXPECT_EQ(kernel->Row(kernel->screenRows() - 2).find(Msg(820)), std::string::npos);
  EXPECT_EQ(Screen().find("SECRET"), std::string::npos);
  common = arrived;
  ASSERT_TRUE(Run(wrong + "{Space}"));
  EXPECT_EQ(Started(), kToMenu);
  EXPECT_EQ(kernel->keysLeft(), 0u);
  // Nothing of the protected database is left in the common block.
  EXPECT_EQ(common.databaseName, "CURRENT");
  EXPECT_EQ(common.dataDrive, "B:");
  EXPECT_EQ(common.definition.databaseTitle, "the current database");
  EXPECT_FALSE(dos.IsLocked("B:TEST"));
}

TEST_F(UtilityTest, AWrongPasswordIsSaidAboveTheNextQuestion) {
  SetPassword("SECRET  ");
  EXPECT_FALSE(Run("F{Enter}TEST{Enter}SECRET{Space}{Space}"));
  EXPECT_FALSE(OnScreen(Msg(820)));
  EXPECT_FALSE(Run("F{Enter}TEST{Enter}WRONGONE"));
  const int rows = kernel->screenRows();
  EXPECT_NE(kernel->Row(rows - 2).find(Msg(820)), std::string::npos) << Screen();
  EXPECT_NE(kernel->Row(rows - 1).find(Msg(814)), std::string::npos) << Screen();
  // The right one after a wrong one goes on to the offer to change it.
  EXPECT_FALSE(Run("F{Enter}TEST{Enter}WRONGONESECRET{Space}{Space}"));
  EXPECT_TRUE(OnScreen(Msg(813)));
}

TEST_F(UtilityTest, NoPasswordIsWrittenOverADamagedDefinition) {
  dos.SetFile("B:TEST.DEF", dos.FileBytes("B:TEST.DEF").substr(0, 100));
  const std::string before = dos.FileBytes("B:TEST.DEF");
  const CommonBlock arrived = common;
  EXPECT_FALSE(Run("F{Enter}TEST{Enter}"));
  EXPECT_TRUE(OnScreen(Msg(822))) << Screen();
  EXPECT_FALSE(OnScreen(Msg(813)));
  common = arrived;
  ASSERT_TRUE(Run("F{Enter}TEST{Enter}{Space}{Esc}"));
  EXPECT_EQ(dos.FileBytes("B:TEST.DEF"), before);
  EXPECT_EQ(common.databaseName, "CURRENT");
  EXPECT_FALSE(dos.IsLocked("B:TEST"));
}

TEST_F(UtilityTest, APasswordGivenUpOrMistypedChangesNothing) {
  SetPassword("SECRET  ");
  const std::string before = dos.FileBytes("B:TEST.DEF");
  for (const char* keys : {
           "F{Enter}TEST{Enter}SEC{Esc}{Esc}",                       // the check, F
           "F{Enter}TEST{Enter}WRONGONESEC{Esc}{Esc}",               // after a failure
           "E{Enter}TEST{Enter}SEC{Esc}{Esc}{Esc}",                  // the check, E: pick again
           "F{Enter}TEST{Enter}SECRET{Space}{Space}YNEW{Esc}{Esc}",  // the new one
           "F{Enter}TEST{Enter}SECRET{Space}{Space}YNEWPASSANEW{Esc}{Esc}",         // its repeat
           "F{Enter}TEST{Enter}SECRET{Space}{Space}YNEWPASSANEWPASSB{Space}{Esc}",  // differs
       }) {
    SCOPED_TRACE(keys);
    ASSERT_TRUE(Run(keys)) << Screen();
    EXPECT_EQ(Started(), kToMenu);
    EXPECT_EQ(dos.FileBytes("B:TEST.DEF"), before);
    EXPECT_TRUE(dos.Exists("B:TEST.DA0"));
    EXPECT_EQ(common.databaseName, "CURRENT");
    EXPECT_EQ(common.definition.databaseTitle, "the current database");
    EXPECT_FALSE(dos.IsLocked("B:TEST"));
  }
  EXPECT_FALSE(Run("F{Enter}TEST{Enter}SECRET{Space}{Space}YNEWPASSANEWPASSB"));
  EXPECT_NE(kernel->Row(kernel->screenRows() - 2).find(Msg(826)), std::string::npos) << Screen();
}

TEST_F(UtilityTest, ANewPasswordIsStoredAndNeverShown) {
  const std::string before = dos.FileBytes("B:TEST.DEF");
  ASSERT_TRUE(Run("F{Enter}TEST{Enter}YMYSECRT{Space}MYSECRT{Space}{Space}{Esc}"));
  const std::string after = dos.FileBytes("B:TEST.DEF");
  EXPECT_EQ(after.substr(60, 8), "MYSECRT ");
  // Apart from the password the definition says what it said.
  DatabaseDefinition expected = DecodeDefinition(before);
  expected.password = "MYSECRT ";
  EXPECT_EQ(EncodeDefinition(DecodeDefinition(after)), EncodeDefinition(expected));
  EXPECT_EQ(Screen().find("MYSECRT"), std::string::npos);
  EXPECT_EQ(kernel->printer().all(), "");
  // Now it is asked for.
  EXPECT_FALSE(Run("F{Enter}TEST{Enter}"));
  EXPECT_TRUE(OnScreen(Msg(814)));
}

TEST_F(UtilityTest, AChangedDatabaseIsRefusedAndTheModuleEnds) {
  std::string def = dos.FileBytes("B:TEST.DEF");
  def[kDefModifiedFlag] = '1';
  dos.SetFile("B:TEST.DEF", def);
  const CommonBlock arrived = common;
  EXPECT_FALSE(Run("E{Enter}TEST{Enter}"));  // the keys end at the wait
  EXPECT_TRUE(OnScreen(Msg(18).substr(0, 40)));
  EXPECT_NE(kernel->Row(0).find(Msg(790)), std::string::npos) << Screen();
  common = arrived;
  ASSERT_TRUE(Run("E{Enter}TEST{Enter}{Space}"));
  EXPECT_TRUE(dos.Exists("B:TEST.DA0"));
  EXPECT_EQ(Started(), kToMenu);
  EXPECT_EQ(common.databaseName, "CURRENT");
}

TEST_F(UtilityTest, ADatabaseOpenInAnotherProgramIsRefusedInItsOwnWords) {
  const auto held = dos.LockDatabase("B:TEST");
  ASSERT_NE(held, nullptr);
  const CommonBlock arrived = common;
  EXPECT_FALSE(Run("F{Enter}TEST{Enter}"));  // the keys end at the wait
  const int rows = kernel->screenRows();
  EXPECT_NE(kernel->Row(rows - 2).find(Msg(797)), std::string::npos) << Screen();
  EXPECT_NE(kernel->Row(rows - 1).find(Msg(2)), std::string::npos) << Screen();
  EXPECT_FALSE(OnScreen(Msg(18).substr(0, 40)));
  // The other program may be done in a moment: the action ends, the module
  // goes on (E asks for a database again, F shows the menu).
  common = arrived;
  EXPECT_FALSE(Run("E{Enter}TEST{Enter}{Space}"));
  EXPECT_TRUE(OnScreen(Msg(6))) << Screen();
  EXPECT_FALSE(Run("F{Enter}TEST{Enter}{Space}"));
  EXPECT_TRUE(OnScreen(Msg(816))) << Screen();
  common = arrived;
  ASSERT_TRUE(Run("E{Enter}TEST{Enter}{Space}{Esc}{Esc}"));
  EXPECT_TRUE(dos.Exists("B:TEST.DA0"));
  EXPECT_EQ(Started(), kToMenu);
  EXPECT_EQ(common.databaseName, "CURRENT");
  EXPECT_EQ(common.definition.databaseTitle, "the current database");
}

TEST_F(UtilityTest, TestPagePrintsTheLinesDownToOne) {
  // Ready to print: the message and the wait each on a row of the prompt area.
  EXPECT_FALSE(Run("G80{Enter}"));
  const int rows = kernel->screenRows();
  EXPECT_NE(kernel->Row(rows - 2).find(Msg(13)), std::string::npos) << Screen();
  EXPECT_NE(kernel->Row(rows - 1).find(Msg(2)), std::string::npos) << Screen();
  ASSERT_TRUE(Run("G79{Enter}241{Enter}80{Enter}{Space}{Esc}"));
  ASSERT_EQ(kernel->printer().jobs().size(), 1u);
  const std::string page = kernel->printer().jobs()[0];
  std::vector<std::string> lines;
  for (size_t at = 0; at < page.size();) {
    const size_t end = page.find("\r\n", at);
    lines.push_back(page.substr(at, end - at));
    at = end + 2;
  }
  ASSERT_EQ(lines.size(), 82u);
  EXPECT_EQ(lines[0], Msg(818) + " ");
  EXPECT_EQ(lines[1], "");
  std::string plus, bang;
  for (int i = 0; i < 37; ++i) {
    plus += " +";
    bang += " !";
  }
  for (int c = 80; c >= 1; --c) {
    std::string number = " " + std::to_string(c);
    number.resize(4, ' ');
    EXPECT_EQ(lines[static_cast<size_t>(82 - c)], number + (c % 10 == 0 ? plus : bang)) << c;
  }
}

TEST_F(UtilityTest, ListingProgramsUsesTheProgramDriveAndGivesTheDriveBack) {
  EXPECT_FALSE(Run("A{Enter}"));  // the keys end at the wait after the listing
  EXPECT_NE(Screen().find("VKO.EXE"), std::string::npos);
  common.dataDrive = "B:";
  ASSERT_TRUE(Run("A{Enter}{Space}{Esc}"));
  EXPECT_EQ(common.dataDrive, "B:");
  EXPECT_EQ(common.databaseName, "CURRENT");
  EXPECT_EQ(Started(), kToMenu);
}

TEST_F(UtilityTest, ListingTheDatabasesShowsEachListOnItsOwnScreen) {
  EXPECT_FALSE(Run("C{Enter}"));
  for (const std::string& text :
       {Msg(798), std::string("TEST.DEF"), Msg(52), std::string("TEST.DA0")}) {
    EXPECT_TRUE(OnScreen(text)) << text;
  }
  EXPECT_FALSE(Run("C{Enter}{Space}"));
  EXPECT_TRUE(OnScreen(Msg(823) + " 1:"));
  EXPECT_TRUE(OnScreen("TEST.DA1"));
  EXPECT_TRUE(OnScreen("TEST.DA2"));
  EXPECT_FALSE(OnScreen("TEST.DEF"));
  EXPECT_FALSE(Run("C{Enter}{Space}{Space}"));
  EXPECT_TRUE(OnScreen(Msg(823) + " 3:"));
  EXPECT_TRUE(OnScreen(Msg(7)));
  ASSERT_TRUE(Run("C{Enter}{Space}{Esc}{Esc}"));
  EXPECT_EQ(Started(), kToMenu);
}

TEST_F(UtilityTest, EscAtTheDriveQuestionGoesBack) {
  // A, C, E, F back to the main menu; B and D to the kind menu (B's again
  // after a listing).
  EXPECT_FALSE(Run("A"));
  MessageFile messages;
  messages.Load(dos, 769);
  std::string hint = "(A B; Enter = 'A') " + messages.Get(2).second;
  while (hint.back() == ' ') hint.pop_back();
  EXPECT_NE(kernel->Row(3).find(Msg(821) + " " + hint), std::string::npos) << Screen();
  ASSERT_TRUE(Run("A{Esc}BA{Esc}{Esc}C{Esc}DA{Esc}E{Esc}F{Esc}{Esc}"));
  EXPECT_EQ(Started(), kToMenu);
  EXPECT_FALSE(OnScreen(Msg(44)));
  EXPECT_EQ(common.databaseName, "CURRENT");
  EXPECT_EQ(common.dataDrive, "B:");
}

TEST_F(UtilityTest, DeletingAWorkFileDeletesExactlyTheOneNamed) {
  dos.SetFile("B:ONE.EXT", "1");
  dos.SetFile("B:ONE2.EXT", "2");
  dos.SetFile("B:OTHER.EXT", "3");
  // A name that is not there and one with a wildcard are asked again.
  ASSERT_TRUE(Run("DA{Enter}NONE{Enter}O*{Enter}O?{Enter}ONE{Enter}{Space}{Esc}"));
  EXPECT_FALSE(dos.Exists("B:ONE.EXT"));
  EXPECT_TRUE(dos.Exists("B:ONE2.EXT"));
  EXPECT_TRUE(dos.Exists("B:OTHER.EXT"));
  EXPECT_TRUE(OnScreen(Msg(47) + " VKO.EXE"));
  // The name is shown as the list shows it, whatever case it was typed in.
  EXPECT_FALSE(Run("DA{Enter}one2{Enter}"));  // the keys end at the wait
  EXPECT_TRUE(OnScreen(Msg(799) + " B:ONE2.EXT")) << Screen();
  EXPECT_FALSE(dos.Exists("B:ONE2.EXT"));
}

TEST_F(UtilityTest, ARunTimeErrorIsReportedAndTheModuleLeaves) {
  dos.SetFile("B:ONE.EXT", "1");
  faults.FailFile("B:ONE.EXT", kPermissionDenied);
  EXPECT_FALSE(Run("DA{Enter}ONE{Enter}"));  // the keys end at the report
  EXPECT_TRUE(OnScreen(Msg(19)));
  EXPECT_TRUE(OnScreen(Msg(20) + "  70")) << Screen();
  EXPECT_TRUE(Started().empty());
  ASSERT_TRUE(Run("DA{Enter}ONE{Enter}{Space}"));
  EXPECT_EQ(Started(), kToMenu);
  faults.ClearFaults();
  EXPECT_TRUE(dos.Exists("B:ONE.EXT"));
}

}  // namespace
}  // namespace vko::utility
