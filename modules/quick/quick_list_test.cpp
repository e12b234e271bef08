// Tests of the quick list: the printed pages compared with an expected
// listing, the range selections, and the interruption menu.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "modules/quick/quick_test_support.h"

namespace vko::quick::testing {
namespace {

std::string Date(int day, int month, int year) { return PackDate(year - 1900, month, day); }

MasterSpec Master(const std::string& key, int orders, double count = 7) {
  MasterSpec m{{key, "Name of " + key, Date(1, 2, 1990), Number(count), Number(1.25)}, {}};
  for (int i = 1; i <= orders; ++i) {
    m.details[1].push_back({Date(i, 3, 1996), key + "-" + std::to_string(i), Number(i)});
  }
  return m;
}

std::string Expected(const std::string& name) {
  std::ifstream in(std::string(VKO_QUICK_SOURCE_DIR) + "/modules/quick/testdata/" + name,
                   std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// Printed lines as text lines: CR LF ends each.
std::string Lines(const std::string& printed) {
  std::string out;
  for (size_t i = 0; i < printed.size(); ++i) {
    if (printed[i] == '\r' && i + 1 < printed.size() && printed[i + 1] == '\n') continue;
    out += printed[i];
  }
  return out;
}

// Quick list of detail file 1, title "Orders", range B..C on the key field,
// columns KEY, NAME and ODATE, ITEM, QTY; then the printer prompt.
const char* const kOrdersList =
    "2"
    "1"
    "Orders{Enter}"
    "2"
    "1{Enter}"
    "B{Enter}"
    "C{Enter}"
    "1{Enter}2{Enter}{Esc}"
    "6{Enter}7{Enter}8{Enter}{Esc}"
    "{Space}";

TEST(QuickList, PrintsPagesThatNeverSplitABlockAndStartsAgainOnRequest) {
  QuickRun run;
  AddRecords(run.dos, run.common,
             {Master("A1", 1), Master("B1", 4), Master("B2", 3), Master("C1", 16), Master("C2", 0),
              Master("D1", 2)});
  // The 12th look at the keyboard finds the interruption key: start again.
  run.Run(std::string(kOrdersList) + "3" + "{Esc}", 12, 'S');
  const auto& jobs = run.printer.jobs();
  ASSERT_EQ(jobs.size(), 2u);
  const std::string expected = Expected("orders_b_to_c.txt");
  EXPECT_EQ(Lines(jobs[1]), expected);
  // The first job ended where the list was interrupted.
  EXPECT_FALSE(jobs[0].empty());
  EXPECT_EQ(expected.substr(0, Lines(jobs[0]).size()), Lines(jobs[0]));
  EXPECT_LT(Lines(jobs[0]).size(), expected.size());
  EXPECT_TRUE(run.log.Saw("start again from the beginning (3)?"));
  run.ExpectClean();
}

TEST(QuickList, StopEndsTheJobWithTheLastPageFilled) {
  QuickRun run;
  AddRecords(run.dos, run.common, {Master("B1", 4), Master("B2", 3)});
  run.Run(std::string(kOrdersList) + "2" + "{Esc}", 10, 'S');
  const auto& jobs = run.printer.jobs();
  ASSERT_EQ(jobs.size(), 1u);
  const std::string printed = Lines(jobs[0]);
  EXPECT_EQ(std::count(printed.begin(), printed.end(), '\n'), run.common.pageLength);
  EXPECT_EQ(printed.find("B2"), std::string::npos);
}

TEST(QuickList, APageWhoseLastLineIsStillEmptyIsFilledBeforeTheNextPage) {
  QuickRun run;
  // At 40 characters a line the five master columns take five lines: with
  // the empty line before them the first block ends on line 8, leaving the
  // last line of a 9-line page to be filled.
  run.common.printWidth = 40;
  run.common.pageLength = 9;
  AddRecords(run.dos, run.common, {Master("A1", 0), Master("B1", 0)});
  run.Run(
      "2{Enter}{Enter}1"
      "1{Enter}2{Enter}3{Enter}4{Enter}5{Enter}{Esc}"
      "{Space}{Esc}");
  ASSERT_EQ(run.printer.jobs().size(), 1u);
  std::istringstream printed(Lines(run.printer.jobs()[0]));
  std::vector<std::string> lines;
  for (std::string line; std::getline(printed, line);) lines.push_back(line);
  ASSERT_EQ(lines.size(), 18u);
  EXPECT_EQ(lines[0].substr(0, 5), "Date:");
  EXPECT_EQ(lines[3], "KEY.............:A1");
  EXPECT_EQ(lines[7], "PRICE...........:     1.25");
  EXPECT_EQ(lines[8], "");
  EXPECT_EQ(lines[9].substr(0, 5), "Date:");
  EXPECT_EQ(lines[12], "KEY.............:B1");
}

// The keys of the master records printed, in order.
std::string PrintedKeys(const std::string& printed) {
  std::string keys;
  for (size_t at = printed.find("KEY.............:"); at != std::string::npos;
       at = printed.find("KEY.............:", at + 1)) {
    keys += printed.substr(at + 17, 2) + " ";
  }
  return keys;
}

struct RangeCase {
  const char* name;
  const char* setUp;  // from the list file choice to the end of the columns
  const char* keys;   // masters printed
};

TEST(QuickList, RangesSelectTheMastersPrinted) {
  const RangeCase cases[] = {
      // Master records only, every record.
      {"no range",
       "{Enter}{Enter}1"
       "1{Enter}{Esc}",
       "A1 B1 B2 C1 D1 "},
      // A number range skips the records outside it and reads on to the end.
      {"number", "0{Enter}24{Enter}5{Enter}8{Enter}1{Enter}{Esc}", "B1 C1 D1 "},
      // A detail field range: masters without a detail record in range are left out.
      {"detail field", "1{Enter}26{Enter}030396{Enter}050396{Enter}1{Enter}{Esc}{Esc}", "B2 C1 "},
  };
  for (const RangeCase& c : cases) {
    SCOPED_TRACE(c.name);
    QuickRun run;
    AddRecords(run.dos, run.common,
               {Master("A1", 1, 9), Master("B1", 0, 5), Master("B2", 3, 4), Master("C1", 5, 8),
                Master("D1", 2, 6)});
    run.Run(std::string("2") + c.setUp + "{Space}{Esc}");
    ASSERT_EQ(run.printer.jobs().size(), 1u);
    EXPECT_EQ(PrintedKeys(run.printer.jobs()[0]), c.keys);
    // The listing lead (a form feed) is for the printer, not the screen.
    if (std::string(c.name) != "no range") {
      EXPECT_NE(run.log.LastWith("List from:").find("\nList from:"), std::string::npos);
      EXPECT_FALSE(run.log.Saw("\f"));
    }
  }
}

TEST(QuickList, ColumnChoiceSaysWhyAFieldIsRefusedAndTakesNamesInSmallLetters) {
  QuickRun run;
  AddRecords(run.dos, run.common, {Master("A1", 1)});
  // Master columns: KEY, KEY again (refused), "name" (NAME); detail columns:
  // the master field BORN (refused), ITEM.
  run.Run(
      "2"
      "1"
      "{Enter}"
      "1"
      "1{Enter}1{Enter}{Space}name{Enter}Y{Esc}"
      "3{Enter}{Space}7{Enter}{Esc}"
      "{Space}{Esc}");
  EXPECT_TRUE(run.log.Saw("That field is on the list already."));
  EXPECT_TRUE(run.log.Saw("That field is not in this file."));
  EXPECT_FALSE(run.log.Saw("There is no such field."));
  ASSERT_EQ(run.printer.jobs().size(), 1u);
  const std::string printed = run.printer.jobs()[0];
  EXPECT_NE(printed.find("Name of A1"), std::string::npos) << printed;
  EXPECT_NE(printed.find("A1-1"), std::string::npos) << printed;
  EXPECT_TRUE(run.WentToMenu());
}

TEST(QuickList, ARangeNoRecordLiesInIsSaidInsteadOfPrintingNothingSilently) {
  QuickRun run;
  AddRecords(run.dos, run.common, {Master("A1", 0), Master("B1", 0)});
  run.Run(
      "2{Enter}{Enter}2"
      "1{Enter}X{Enter}Z{Enter}"
      "1{Enter}{Esc}"
      "{Space}"
      "{Space}{Esc}");
  EXPECT_EQ(Lines(run.printer.jobs().empty() ? "" : run.printer.jobs()[0]), "");
  EXPECT_TRUE(run.log.Saw("No record was selected, so nothing was printed."));
  EXPECT_TRUE(run.WentToMenu());
}

TEST(QuickList, EscAtTheTitleOrTheSelectionGoesBackToTheMenuWithoutDetailFiles) {
  QuickRun run;
  run.common = MakeFixture(run.dos, {{0, 8, 'C', "KEY"}, {0, 12, 'C', "NAME"}}, "");
  AddRecords(run.dos, run.common, {MasterSpec{{"ABLE", "Able"}, {}}});
  // Esc at the title, then Esc at the selection, then Esc leaves the module.
  run.Run(
      "2{Esc}"
      "2{Enter}{Esc}"
      "{Esc}");
  EXPECT_TRUE(run.log.SawInOrder({"Title of the list", "2  Print a quick list", "Title of the list",
                                  "1  List every record", "2  Print a quick list"}));
  EXPECT_TRUE(run.WentToMenu());
  EXPECT_TRUE(run.printer.jobs().empty());
}

TEST(QuickList, AListStoppedAtOnceIsNotSaidToHaveSelectedNothing) {
  QuickRun run;
  AddRecords(run.dos, run.common, {Master("A1", 0), Master("B1", 0)});
  // The first look at the keyboard finds the interruption key: stop.
  run.Run(
      "2{Enter}{Enter}1"
      "1{Enter}{Esc}"
      "{Space}"
      "2"
      "{Esc}",
      1, 'S');
  EXPECT_TRUE(run.log.Saw("start again from the beginning (3)?"));
  EXPECT_FALSE(run.log.Saw("No record was selected"));
  EXPECT_TRUE(run.WentToMenu());
}

TEST(QuickList, APrinterThatCannotTakeTheListIsToldBeforeTheChoices) {
  QuickRun run;
  AddRecords(run.dos, run.common, {Master("A1", 0)});
  run.printer.notReady = "/nowhere/print.txt";
  run.Run("2{Space}{Esc}");
  EXPECT_TRUE(run.log.Saw("The printed output cannot be written to: /nowhere/print.txt"));
  EXPECT_FALSE(run.log.Saw("Title of the list"));
  EXPECT_FALSE(run.log.Saw("Master record (0) or detail file"));
}

TEST(QuickList, AnAutomaticRunAsksWhetherToWaitBeforePrinting) {
  struct Case {
    const char* name;
    uint8_t runMode;
    const char* answers;  // to the wait question and the printer prompt
  };
  const Case cases[] = {
      {"unattended, no: starts at once", 5, "N"},
      {"unattended, yes: waits for the printer", 5, "Y{Space}"},
      {"automatic and visible, no: waits for the printer", 1, "N{Space}"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QuickRun run;
    run.runMode = c.runMode;
    AddRecords(run.dos, run.common, {Master("A1", 0), Master("B1", 0)});
    run.Run(std::string("2{Enter}{Enter}1"
                        "1{Enter}{Esc}") +
            c.answers + "{Esc}");
    ASSERT_EQ(run.printer.jobs().size(), 1u);
    EXPECT_EQ(PrintedKeys(run.printer.jobs()[0]), "A1 B1 ");
    EXPECT_TRUE(run.WentToMenu());
  }
}

}  // namespace
}  // namespace vko::quick::testing
