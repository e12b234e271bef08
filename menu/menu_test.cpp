#include "menu/menu.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>

#include "engine/definition.h"
#include "engine/repair/check_database.h"
#include "engine/repair/structure_swap.h"
#include "frame/date_entry.h"
#include "frame/frame_fixture.h"
#include "menu/menu_messages.h"
#include "menu/menu_program.h"
#include "menu/menu_setup.h"
#include "platform/message_numbers.h"
#include "platform/run_time_error.h"
#include "tools/vkotool/demo_database.h"
#include "values/value_codec.h"

namespace vko {
namespace {

struct MenuTest : ::testing::Test {
  std::unique_ptr<FrameFixture> f;
  MenuOptions options;

  void Start(std::string_view keys, bool withDatabase = true) {
    f = std::make_unique<FrameFixture>(keys, kMenuSpec);
    if (withDatabase) WriteDemoDatabase(*f->dos, "B:", 12);
    options.installed = [](std::string_view) { return true; };
    ASSERT_TRUE(f->frame.StartUp());
  }
  std::string Screens() { return f->kernel->ScreenText(); }
  void MarkInUse() {
    std::string def = f->dos->FileBytes("B:CUSTOMER.DEF");
    def[kDefModifiedFlag] = '1';
    f->dos->SetFile("B:CUSTOMER.DEF", def);
  }
};

TEST_F(MenuTest, ChoosesADatabaseWithThePicker) {
  Start("D{Enter}customer{Enter}{Esc}");
  EXPECT_EQ(RunMenu(f->frame, options), 0);
  EXPECT_EQ(f->common.databaseName, "CUSTOMER");
  EXPECT_EQ(f->common.dataDrive, "B:");
  EXPECT_EQ(f->common.definition.masterCount, 12);
  EXPECT_TRUE(f->chainer.started.empty());
}

TEST_F(MenuTest, EscAtTheDriveQuestionGoesBackToTheMenuWithTheDatabaseKept) {
  // The keys end at the menu's key wait, so the menu stays on screen.
  Start("D{Esc}");
  f->common.databaseName = "CUSTOMER";
  ASSERT_EQ(ReadDefinition(*f->dos, f->common), DefinitionStatus::Ok);
  EXPECT_THROW(RunMenu(f->frame, options), KeysExhausted);
  EXPECT_EQ(f->common.databaseName, "CUSTOMER");
  EXPECT_EQ(f->common.dataDrive, "B:");
  // Back at the menu, whose Esc is said to leave the system.
  const int last = f->kernel->screenRows() - 2;
  EXPECT_NE(f->kernel->screen().RowText(last).find("(Esc leaves the system, F1 help)"),
            std::string::npos)
      << Screens();
}

TEST_F(MenuTest, AnEmptyDataDriveSaysHowToMakeADatabase) {
  Start("D{Enter}", false);  // the keys end at the pause after the explanation
  EXPECT_THROW(RunMenu(f->frame, options), KeysExhausted);
  const std::string screen = Screens();
  EXPECT_NE(screen.find(
                std::string(TrimRight(f->frame.GetMessage(menu_messages::kNoDatabaseHere).first)) +
                " B:"),
            std::string::npos)
      << screen;
  EXPECT_NE(screen.find("vkotool demo DIRECTORY"), std::string::npos) << screen;
  EXPECT_NE(screen.find("vkotool create DESCRIPTION DIRECTORY"), std::string::npos) << screen;
}

TEST_F(MenuTest, DatabaseMarkedInUseIsRefusedThenRecovered) {
  Start("D{Enter}CUSTOMER{Enter} R {Esc}");
  MarkInUse();
  std::string masterBefore = f->dos->FileBytes("B:CUSTOMER.DA0");
  EXPECT_EQ(RunMenu(f->frame, options), 0);
  // Refused first (message 18 names the recover action), then recovered and chosen.
  EXPECT_EQ(f->common.databaseName, "CUSTOMER");
  EXPECT_EQ(f->common.definition.modifiedFlag, "0");
  EXPECT_EQ(f->dos->FileBytes("B:CUSTOMER.DEF")[kDefModifiedFlag], '0');
  EXPECT_EQ(f->dos->FileBytes("B:CUSTOMER.DA0"), masterBefore);
  EXPECT_TRUE(CheckDatabase(*f->dos, "B:", "CUSTOMER").problems.empty());
}

TEST_F(MenuTest, DamageRecoveryCannotMendIsListedWithoutSplittingWords) {
  // The keys end at the pause after the report, so it stays on screen.
  Start("D{Enter}CUSTOMER{Enter} R");
  MarkInUse();
  const std::string orders = f->dos->FileBytes("B:CUSTOMER.DA1");
  f->dos->SetFile("B:CUSTOMER.DA1", orders.substr(0, orders.size() / 2));
  EXPECT_THROW(RunMenu(f->frame, options), KeysExhausted);
  const std::string screen = Screens();
  EXPECT_NE(screen.find("still damaged"), std::string::npos) << screen;
  EXPECT_EQ(f->dos->FileBytes("B:CUSTOMER.DEF")[kDefModifiedFlag], '1');
  size_t continued = 0;
  for (size_t at = 0; at < screen.size();) {
    const size_t end = std::min(screen.find('\n', at), screen.size());
    const std::string row = screen.substr(at, end - at);
    EXPECT_LT(row.size(), 80u) << row;
    if (row.rfind("    ", 0) == 0) ++continued;
    at = end + 1;
  }
  EXPECT_GT(continued, 0u) << screen;  // a long line was wrapped
  std::cerr << screen;
}

TEST_F(MenuTest, RecoverChecksADatabaseNotMarkedAndRebuildsItsMissingIndex) {
  // The keys end at the pause after the report, so it stays on screen.
  Start("D{Enter}CUSTOMER{Enter} R");
  f->dos->Delete("B:CUSTOMER.INX");
  EXPECT_THROW(RunMenu(f->frame, options), KeysExhausted);
  const std::string screen = Screens();
  EXPECT_NE(screen.find("not marked in use, but the check found"), std::string::npos) << screen;
  EXPECT_NE(screen.find("key index was rebuilt with 12 keys"), std::string::npos) << screen;
  EXPECT_NE(screen.find("repaired and checked"), std::string::npos) << screen;
  EXPECT_EQ(f->dos->FileBytes("B:CUSTOMER.DEF")[kDefModifiedFlag], '0');
  EXPECT_TRUE(CheckDatabase(*f->dos, "B:", "CUSTOMER").problems.empty());
}

struct ProtectedMenuTest : MenuTest {
  void Protect() {
    std::string def = f->dos->FileBytes("B:CUSTOMER.DEF");
    def.replace(kDefPassword, kDefPasswordLength, "SECRET  ");
    f->dos->SetFile("B:CUSTOMER.DEF", def);
  }
  std::string Text(int message) {
    return std::string(TrimRight(f->frame.GetMessage(message).first));
  }
};

// The module started after the choice shows whether the database became the
// current one; the password is asked before.
TEST_F(ProtectedMenuTest, AProtectedDatabaseIsChosenOnlyWithItsPassword) {
  struct Case {
    const char* typed;
    bool chosen;
  };
  for (const Case& c : {Case{"SECRET  ", true}, Case{"WRONGONESECRET  ", true},
                        Case{"WRONGONEsecret  SECRET  ", true}, Case{"SEC{Esc}", false},
                        Case{"WRONGONEWRONGTWOSECRETXX ", false}}) {
    SCOPED_TRACE(c.typed);
    Start(std::string("D{Enter}CUSTOMER{Enter}") + c.typed + (c.chosen ? "Q" : "Q {Esc}"));
    Protect();
    EXPECT_EQ(RunMenu(f->frame, options), 0);
    EXPECT_EQ(f->common.databaseName, c.chosen ? "CUSTOMER" : "");
    EXPECT_EQ(f->chainer.started,
              c.chosen ? std::vector<std::string>{"VKOQUICK.EXE"} : std::vector<std::string>{});
  }
}

TEST_F(ProtectedMenuTest, WrongPasswordsAreSaidAndTheThirdEndsTheTries) {
  Start("D{Enter}CUSTOMER{Enter}WRONGONE");
  Protect();
  EXPECT_THROW(RunMenu(f->frame, options), KeysExhausted);
  const int rows = f->kernel->screenRows();
  EXPECT_NE(f->kernel->screen().RowText(rows - 2).find(Text(menu_messages::kWrongPassword)),
            std::string::npos)
      << Screens();
  EXPECT_NE(f->kernel->screen().RowText(rows - 1).find(Text(menu_messages::kPasswordEntry)),
            std::string::npos)
      << Screens();

  Start("D{Enter}CUSTOMER{Enter}WRONGONEWRONGTWOSECRETXX");
  Protect();
  EXPECT_THROW(RunMenu(f->frame, options), KeysExhausted);  // at the wait after the refusal
  EXPECT_NE(Screens().find(Text(msg::kPasswordRefused)), std::string::npos) << Screens();
  EXPECT_EQ(Screens().find("SECRET"), std::string::npos) << Screens();
  EXPECT_EQ(Screens().find("WRONG"), std::string::npos) << Screens();
}

// The database named when the system starts is asked for as well.
TEST_F(ProtectedMenuTest, TheDatabaseNamedAtTheStartAsksForThePasswordToo) {
  for (const bool given : {true, false}) {
    Start(given ? "SECRET  {Esc}" : "{Esc}{Esc}");
    Protect();
    EXPECT_EQ(StartMenu(f->frame, options, false, "customer"), 0);
    EXPECT_EQ(f->common.databaseName, given ? "CUSTOMER" : "");
  }
}

TEST_F(MenuTest, RefusedDatabaseIsNotTheCurrentOne) {
  // The keys end at the pause after the refusal of Q, so its message stays on screen.
  Start("D{Enter}CUSTOMER{Enter} Q");
  MarkInUse();
  EXPECT_THROW(RunMenu(f->frame, options), KeysExhausted);
  EXPECT_EQ(f->common.databaseName, "");
  EXPECT_EQ(f->common.menuState, "CUSTOMER");
  EXPECT_TRUE(f->chainer.started.empty());  // the quick module needs a database
  // The menu names the refused database and the way to repair it.
  EXPECT_NE(Screens().find("CUSTOMER  marked in use: R recovers it"), std::string::npos)
      << Screens();
  EXPECT_NE(Screens().find(std::string(TrimRight(f->frame.GetMessage(18).first))),
            std::string::npos)
      << Screens();
}

TEST_F(MenuTest, ADamagedDefinitionIsRefusedAndTheDatabaseChosenBeforeStays) {
  // The keys end at the pause after the refusal, so its message stays on screen.
  Start("D{Enter}BROKEN{Enter}");
  f->common.databaseName = "CUSTOMER";
  ASSERT_EQ(ReadDefinition(*f->dos, f->common), DefinitionStatus::Ok);
  const std::string title = f->common.definition.databaseTitle;
  // A definition cut off after its first 20 bytes.
  f->dos->SetFile("B:BROKEN.DEF", f->dos->FileBytes("B:CUSTOMER.DEF").substr(0, 20));
  EXPECT_THROW(RunMenu(f->frame, options), KeysExhausted);
  EXPECT_EQ(f->common.databaseName, "CUSTOMER");
  EXPECT_EQ(f->common.definition.databaseTitle, title);
  EXPECT_NE(Screens().find("BROKEN: field count 0"), std::string::npos) << Screens();
  EXPECT_EQ(f->dos->FileBytes("B:BROKEN.DEF").size(), 20u);
}

TEST_F(MenuTest, StartsTheChosenModuleWithAFreshEntry) {
  Start("Q");
  f->common.databaseName = "CUSTOMER";
  ASSERT_EQ(ReadDefinition(*f->dos, f->common), DefinitionStatus::Ok);
  f->common.moduleEntry = 2;
  f->common.restartFlag = -1;
  EXPECT_EQ(RunMenu(f->frame, options), 0);
  EXPECT_EQ(f->chainer.started, std::vector<std::string>{"VKOQUICK.EXE"});
  EXPECT_EQ(f->common.moduleEntry, 1);
  EXPECT_EQ(f->common.restartFlag, 0);
}

TEST_F(MenuTest, FIsRefusedWhileAStoppedChangeOfStructureWaitsForRecovery) {
  Start("F");
  f->common.databaseName = "CUSTOMER";
  ASSERT_EQ(ReadDefinition(*f->dos, f->common), DefinitionStatus::Ok);
  f->dos->SetFile("B:CUSTOMER.RS$", EncodeSwapMarker(kStepBuilding, StructureSwap{0, 0, 'B'}));
  EXPECT_THROW(RunMenu(f->frame, options), KeysExhausted);
  EXPECT_TRUE(f->chainer.attempts.empty());
  const std::string said =
      std::string(TrimRight(f->frame.GetMessage(menu_messages::kStructureChangeStopped).first));
  EXPECT_NE(Screens().find(said.substr(0, 40)), std::string::npos) << Screens();
}

TEST_F(MenuTest, ModuleNotInstalledIsSaidAndTheMenuGoesOn) {
  Start("B");
  f->common.databaseName = "CUSTOMER";
  options.installed = [](std::string_view program) { return program != "VKOBRWSE.EXE"; };
  EXPECT_THROW(RunMenu(f->frame, options), KeysExhausted);
  EXPECT_TRUE(f->chainer.attempts.empty());
  // Said in the prompt area: the menu stays on the screen, title and all.
  const std::string said = f->frame.GetMessage(menu_messages::kNotInstalled).first + "VKOBRWSE.EXE";
  EXPECT_EQ(f->kernel->screen().RowText(f->kernel->screenRows() - 2).rfind(said, 0), 0u)
      << Screens();
  EXPECT_EQ(
      Screens().rfind(std::string(TrimRight(f->frame.GetMessage(menu_messages::kTitle).first)), 0),
      0u)
      << Screens();
  // The menu marks it before it is chosen, and only it.
  EXPECT_NE(Screens().find("Browse records through a screen mask  (not installed)"),
            std::string::npos)
      << Screens();
  EXPECT_EQ(Screens().find("(not installed)"), Screens().rfind("(not installed)")) << Screens();
}

TEST_F(MenuTest, ADefinitionFileThatCannotBeReadAtStartIsReportedAndTheMenuFollows) {
  // The keys end at the handler's space bar, then at the menu's key wait.
  for (const char* keys : {"", " "}) {
    for (const bool returning : {false, true}) {
      SCOPED_TRACE(std::string(keys) + (returning ? "returning" : "fresh start"));
      Start(keys);
      if (returning) f->common.databaseName = "CUSTOMER";
      f->faults->FailFile("B:CUSTOMER.DEF", kDeviceError);
      EXPECT_THROW(StartMenu(f->frame, options, returning, returning ? "" : "customer"),
                   KeysExhausted);
      const std::string shown =
          *keys ? std::string(TrimRight(f->frame.GetMessage(menu_messages::kTitle).first))
                : f->frame.GetMessage(42).second + " B:";
      EXPECT_NE(Screens().find(shown), std::string::npos) << Screens();
      EXPECT_EQ(f->common.databaseName, "");  // not taken up as the current database
    }
  }
  // Choosing it later keeps the database chosen before.
  Start("");
  f->common.databaseName = "OTHER";
  f->faults->FailFile("B:CUSTOMER.DEF", kDeviceError);
  EXPECT_THROW(ChooseDatabaseNamed(f->frame, "CUSTOMER"), RunTimeError);
  EXPECT_EQ(f->common.databaseName, "OTHER");
}

TEST_F(MenuTest, MessagesFollowedByANameFitOneRow) {
  // A name cut over two rows of an 80-column screen is hard to read.
  Start("", false);
  using namespace menu_messages;
  const std::pair<int, size_t> said[] = {
      {kInUseElsewhere, 8}, {kNoSuchDatabase, 8}, {kNotInstalled, 12}, {kCannotStart, 12}};
  for (const auto& [message, name] : said) {
    EXPECT_LT(f->frame.GetMessage(message).first.size() + name, 80u) << message;
  }
}

TEST_F(MenuTest, ModuleReturningAfterDeletingTheDatabaseClearsIt) {
  Start("");
  f->common.databaseName = "CUSTOMER";
  ASSERT_TRUE(RefreshDatabase(f->frame));
  f->dos->Delete("B:CUSTOMER.DEF");
  EXPECT_FALSE(RefreshDatabase(f->frame));
  EXPECT_EQ(f->common.databaseName, "");
}

TEST(MenuSetup, FillsTheCommonBlockFromTheConfiguration) {
  FrameFixture f("");
  ASSERT_TRUE(f.frame.StartUp());
  DriveConfig config;
  config.drives = {{'A', "/p"}, {'B', "/d"}, {'C', "/c"}};
  std::tm day{};
  day.tm_year = 126;
  day.tm_mon = 11;
  day.tm_mday = 22;
  day.tm_hour = 12;
  const std::time_t noon = std::mktime(&day);
  FillCommonBlock(f.frame, config, noon);
  EXPECT_EQ(f.common.todayDate, PackDate(126, 12, 22));
  EXPECT_EQ(f.common.driveLetters, "BC");
  EXPECT_EQ(f.common.dataDrive, "B:");
  EXPECT_EQ(f.common.monthNames[12], "Dec");
  // Without a setting the years have four digits, so that a date of this
  // century typed back is not stored as one of the 1900s.
  EXPECT_EQ(f.common.dateFormat, kDefaultDateFormat);
  EXPECT_EQ(FormatDate(f.common.todayDate, f.common), "22-12-2026");
  config.dateFormat = 0;
  FillCommonBlock(f.frame, config, noon);
  EXPECT_EQ(f.common.dateFormat, 0);
}

TEST(MenuProgram, ANewRunTakesItsRunModeAndFillsTheCommonBlockAHandedBackOneNeither) {
  DriveConfig config;
  config.drives = {{'A', "/p"}, {'B', "/d"}};
  config.pageLength = 40;
  MenuArguments arguments;
  arguments.runMode = 0x05;
  for (const bool newRun : {true, false}) {
    FrameFixture f("{Esc}", kMenuSpec);
    f.SetRunMode(0x01);
    EXPECT_EQ(RunMenuProgram(f.frame, ProgramStart{config, newRun}, arguments), 0) << newRun;
    EXPECT_EQ(f.kernel->sharedArea().bytes[SharedArea::kRunModeFlags], newRun ? 0x05 : 0x01);
    EXPECT_EQ(f.common.pageLength, newRun ? 40 : 66) << newRun;
    EXPECT_TRUE(f.chainer.attempts.empty());
  }
}

TEST(MenuProgram, WithoutTheMessageFileItEndsWithStatus2) {
  FrameFixture f("{Esc}", kMenuSpec);
  f.dos->Delete("A:VKOMESS.DAM");
  DriveConfig config;
  EXPECT_EQ(RunMenuProgram(f.frame, ProgramStart{config, true}, MenuArguments{}), 2);
  EXPECT_TRUE(f.chainer.attempts.empty());
  EXPECT_EQ(f.kernel->keysLeft(), 1u);
}

TEST_F(MenuTest, CreatesANewDatabaseAndMakesItCurrent) {
  // An existing name, then SHOP; a number refused as the key; CODE and
  // PRICE; Esc ends the fields; Yes creates. Esc leaves the menu.
  Start(
      "N"
      "customer{Enter}shop{Enter}"
      "Corner shop{Enter}"
      "AMOUNT{Enter}N8{Enter}2{Enter}"
      "CODE{Enter}C6{Enter}"
      "PRICE{Enter}N8{Enter}2{Enter}"
      "{Esc}Y"
      "{Esc}");
  EXPECT_EQ(RunMenu(f->frame, options), 0);
  EXPECT_EQ(f->common.databaseName, "SHOP");
  const DatabaseDefinition& def = f->common.definition;
  EXPECT_EQ(def.databaseTitle, "Corner shop                   ");
  ASSERT_EQ(def.fieldCount, 2);
  EXPECT_EQ(def.fields[1].name, "CODE............");
  EXPECT_EQ(def.fields[1].width, 6);
  EXPECT_EQ(def.fields[2].type, '2');
  EXPECT_EQ(def.masterRecordLength, 1 + 6 + 8);
  EXPECT_EQ(def.createdDate, f->common.todayDate);
  EXPECT_TRUE(CheckDatabase(*f->dos, "B:", "SHOP").clean());
}

// The prompt asks for letters and digits: every other character a file
// name could hold is refused, and the name asked for again.
TEST_F(MenuTest, ANewDatabaseNameIsLettersAndDigitsOnly) {
  for (const char* name : {"my-db!", "A_B", "x$", "(1)", "~"}) {
    SCOPED_TRACE(name);
    // The keys end at the name asked for again, the refusal above it.
    Start(std::string("N") + name + "{Enter}");
    const std::vector<std::string> files = f->dos->AllFiles();
    EXPECT_THROW(RunMenu(f->frame, options), KeysExhausted);
    const std::string refusal(
        TrimRight(f->frame.GetMessage(menu_messages::kNotADatabaseName).first));
    EXPECT_NE(Screens().find(refusal), std::string::npos) << Screens();
    EXPECT_EQ(f->dos->AllFiles(), files);
    EXPECT_EQ(f->common.databaseName, "");
  }
}

TEST_F(MenuTest, EscWhileCreatingADatabaseWritesNothing) {
  for (const char* keys :
       {"N{Esc}{Esc}", "Nshop{Enter}{Esc}{Esc}", "Nshop{Enter}t{Enter}{Esc}{Esc}",
        "Nshop{Enter}t{Enter}CODE{Enter}C{Esc}{Esc}{Esc}",
        "Nshop{Enter}t{Enter}CODE{Enter}C6{Enter}{Esc}N{Esc}"}) {
    SCOPED_TRACE(keys);
    Start(keys);
    const std::vector<std::string> files = f->dos->AllFiles();
    EXPECT_EQ(RunMenu(f->frame, options), 0);
    EXPECT_EQ(f->dos->AllFiles(), files);
    EXPECT_EQ(f->common.databaseName, "");
  }
}

}  // namespace
}  // namespace vko
