#include "modules/utility/utility_module.h"

#include <gtest/gtest.h>

#include <map>

#include "engine/definition.h"
#include "platform/memory_dos.h"
#include "platform/script_kernel.h"
#include "tools/check/check_fixture.h"

namespace vko {
namespace {

struct RecordingChainer : Chainer {
  std::vector<std::string> started;
  bool Start(std::string_view program) override {
    started.emplace_back(program);
    return true;
  }
};

MessageParts TestMessage(int n) {
  static const std::map<int, MessageParts> texts = {
      {1, {"Yes or no? ", "YN"}},
      {2, {"Press the space bar. ", "Esc to go back. "}},
      {7, {"No files. ", ""}},
      {8, {"Not there: ", ""}},
      {18, {"Database in use. ", ""}},
      {30, {"Reading the definition. ", "Drive (Enter = '"}},
      {32, {"Extracts                                        ", "Tables  Masks   "}},
      {44, {"files ", ""}},
      {47, {"Starting ", ""}},
      {55, {"Access refused. ", ""}},
      {799, {"Deleted: ", ""}},
      {812, {"L  User files ", "ABCDEFGHIJKL"}},
      {813, {"Set a new password? ", ""}},
      {814, {"Password: ", ""}},
      {817, {"How many lines? ", ""}},
      {818, {"TEST PAGE ", ""}},
  };
  const auto it = texts.find(n);
  if (it != texts.end()) return it->second;
  return {"<" + std::to_string(n) + "> ", ""};
}

class UtilityTest : public ::testing::Test {
 protected:
  UtilityTest() : dos("AB", 'A') {
    testing::MapDos fixture;
    testing::SmallDatabase().Build(fixture);
    for (const auto& [name, bytes] : fixture.files) dos.SetFile("B:" + name, bytes);
    dos.SetFile("A:VKO.EXE", "program");
    common.dataDrive = "B:";
    common.databaseName = "CURRENT";
    common.definition.databaseTitle = "the current database";
    common.programDrive = "A:";
  }

  // Runs the module with `keys`; false when the keys ran out before it left.
  bool Run(std::string_view keys) {
    kernel = MakeScriptKernel(dos, keys);
    ModuleContext context{*kernel, dos, common, chainer};
    try {
      RunUtility(context, TestMessage);
    } catch (const KeysExhausted&) {
      return false;
    }
    return true;
  }
  std::string Screen() const { return kernel->ScreenText(); }
  void SetPassword(std::string_view password) {
    std::string def = dos.FileBytes("B:TEST.DEF");
    def.replace(60, 8, password);
    dos.SetFile("B:TEST.DEF", def);
  }

  MemoryDos dos;
  CommonBlock common;
  RecordingChainer chainer;
  std::unique_ptr<ScriptKernel> kernel;
};

TEST_F(UtilityTest, DeletingADatabaseReportsMissingFilesAndDeletesTheRest) {
  // E, Enter for drive B, the database, yes; the keys end at the last wait.
  EXPECT_FALSE(Run("E{Enter}TEST{Enter}Y"));
  const std::string screen = Screen();
  for (int n = 8; n >= 3; --n) {
    EXPECT_NE(screen.find("Not there: B:TEST.DA" + std::to_string(n)), std::string::npos) << n;
  }
  for (const char* ext : {"DA2", "DA1", "DA0", "INX", "DEF"}) {
    EXPECT_NE(screen.find(std::string("Deleted: B:TEST.") + ext), std::string::npos) << ext;
    EXPECT_FALSE(dos.Exists(std::string("B:TEST.") + ext)) << ext;
  }
  EXPECT_TRUE(dos.Exists("A:VKO.EXE"));

  // Leaving after that: the current database is cleared on purpose.
  ASSERT_TRUE(Run("{Esc}"));
  EXPECT_EQ(chainer.started, std::vector<std::string>{"VKO.EXE"});
}

TEST_F(UtilityTest, DeletingADatabaseCanBeDeclined) {
  ASSERT_TRUE(Run("E{Enter}TEST{Enter}N{Esc}{Esc}"));
  EXPECT_TRUE(dos.Exists("B:TEST.DEF"));
  EXPECT_TRUE(dos.Exists("B:TEST.DA0"));
  EXPECT_EQ(chainer.started, std::vector<std::string>{"VKO.EXE"});
}

TEST_F(UtilityTest, NoPasswordMarkerAsksNothing) {
  // F, drive B, the database: next comes the offer to set a password.
  EXPECT_FALSE(Run("F{Enter}TEST{Enter}"));
  EXPECT_NE(Screen().find("Set a new password?"), std::string::npos);
  EXPECT_EQ(Screen().find("Password:"), std::string::npos);
}

TEST_F(UtilityTest, PasswordKeysAreShownAsXAndADigitOnlyRingsTheBell) {
  SetPassword("SE RET  ");
  const std::string before = dos.FileBytes("B:TEST.DEF");
  ASSERT_TRUE(Run("F{Enter}TEST{Enter}S1E{Space}RE9T{Space}{Space}N{Esc}"));
  EXPECT_EQ(kernel->bellCount(), 2);
  EXPECT_EQ(chainer.started, std::vector<std::string>{"VKO.EXE"});
  EXPECT_EQ(dos.FileBytes("B:TEST.DEF"), before);
  // F handled the password of TEST: no current database afterwards.
  EXPECT_EQ(common.databaseName, "");
}

TEST_F(UtilityTest, ThirdWrongPasswordEndsTheModuleAndKeepsTheCurrentDatabase) {
  SetPassword("SECRET  ");
  ASSERT_TRUE(Run("F{Enter}TEST{Enter}WRONGONE"
                  "SECRETXX"
                  "secret  "
                  "{Space}"));
  EXPECT_NE(Screen().find("Starting VKO.EXE"), std::string::npos);
  EXPECT_EQ(chainer.started, std::vector<std::string>{"VKO.EXE"});
  EXPECT_EQ(kernel->keysLeft(), 0u);
  // Nothing of the protected database is left in the common block.
  EXPECT_EQ(common.databaseName, "CURRENT");
  EXPECT_EQ(common.dataDrive, "B:");
  EXPECT_EQ(common.definition.databaseTitle, "the current database");
  EXPECT_FALSE(dos.IsLocked("B:TEST"));
}

TEST_F(UtilityTest, ANewPasswordIsStoredAndNeverShown) {
  const std::string before = dos.FileBytes("B:TEST.DEF");
  ASSERT_TRUE(Run("F{Enter}TEST{Enter}YMYSECRT{Space}{Space}{Esc}"));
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
  EXPECT_NE(Screen().find("Password:"), std::string::npos);
}

TEST_F(UtilityTest, AChangedDatabaseIsRefusedAndTheModuleEnds) {
  std::string def = dos.FileBytes("B:TEST.DEF");
  def[52] = '1';
  dos.SetFile("B:TEST.DEF", def);
  ASSERT_TRUE(Run("E{Enter}TEST{Enter}{Space}"));
  EXPECT_TRUE(dos.Exists("B:TEST.DA0"));
  EXPECT_EQ(chainer.started, std::vector<std::string>{"VKO.EXE"});
  EXPECT_EQ(common.databaseName, "CURRENT");
}

TEST_F(UtilityTest, TestPagePrintsTheLinesDownToOne) {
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
  EXPECT_EQ(lines[0], "TEST PAGE ");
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
  EXPECT_EQ(chainer.started, std::vector<std::string>{"VKO.EXE"});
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
  EXPECT_NE(Screen().find("Starting VKO.EXE"), std::string::npos);
}

TEST_F(UtilityTest, ARunTimeErrorIsReportedAndTheModuleLeaves) {
  dos.SetFile("B:ONE.EXT", "1");
  dos.FailFile("B:ONE.EXT", kPermissionDenied);
  EXPECT_FALSE(Run("DA{Enter}ONE{Enter}"));  // the keys end at the report
  EXPECT_NE(Screen().find("<19>"), std::string::npos);
  EXPECT_NE(Screen().find("<20>  70"), std::string::npos) << Screen();
  EXPECT_TRUE(chainer.started.empty());
  ASSERT_TRUE(Run("DA{Enter}ONE{Enter}{Space}"));
  EXPECT_EQ(chainer.started, std::vector<std::string>{"VKO.EXE"});
  dos.ClearFaults();
  EXPECT_TRUE(dos.Exists("B:ONE.EXT"));
}

}  // namespace
}  // namespace vko
