// The statistics module run with key scripts on a small database: the three
// reports against their expected output, paging, cut texts, the print
// interruption, Esc, damage, and that no file changes.
#include "modules/statistics/statistics_module.h"

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/create_index.h"
#include "engine/definition.h"
#include "engine/engine.h"
#include "frame/definition_listing.h"
#include "frame/frame_fixture.h"
#include "frame/recording_chainer.h"
#include "platform/key_script.h"
#include "platform/memory_dos.h"
#include "platform/printer.h"
#include "platform/screen.h"
#include "platform/virtual_kernel.h"
#include "tests/support/module_run.h"
#include "values/dates.h"
#include "values/mbf.h"
#include "values/text.h"

namespace vko::statistics {
namespace {

using Field = testing::FieldSpec;
using testing::AddRecords;
using testing::MasterSpec;
using testing::ModuleRunParts;

// ST ("Statistics test"): master 1 KEY C 6, 2 NAME C 20, 3 BORN D, 4 PRICE 2 8;
// detail 1 (ascending) 5 ITEM C 10, 6 QTY 0 4; detail 2 (entry order) 7 NOTE C 30.
const std::vector<Field> kFields = {
    {0, 6, 'C', "KEY"},   {0, 20, 'C', "NAME"}, {0, 10, 'D', "BORN"}, {0, 8, '2', "PRICE"},
    {1, 10, 'C', "ITEM"}, {1, 4, '0', "QTY"},   {2, 30, 'C', "NOTE"}};
const std::vector<Field> kMasterOnly = {{0, 6, 'C', "KEY"}, {0, 20, 'C', "NAME"}};

std::string Text(std::string s, size_t width) {
  s.resize(width, ' ');
  return s;
}
std::string Number(double v) { return *EncodeMbf(v); }

CommonBlock MakeDatabase(Dos& dos, const std::vector<Field>& fields, const std::string& orders) {
  CommonBlock common = TestCommonBlock();
  common.databaseName = "ST";
  common.todayDate = PackDate(126, 12, 22);
  common.dateFormat = 5;
  common.screenRows = 24;
  common.printWidth = 60;
  common.pageLength = 20;
  DatabaseDefinition& def = common.definition;
  def.defName = "ST      ";
  def.databaseTitle = Text("Statistics test", 30);
  def.createdDate = PackDate(126, 1, 5);
  def.changedDate = common.todayDate;
  def.password = "        ";
  testing::DefineDatabase(dos, common, fields, orders, ' ');
  return common;
}

class StatisticsRun : public ModuleRunParts {
 public:
  // With detail files and records in both, without detail files, or with
  // detail files and one master record that has no detail records.
  enum Kind { kWithDetails, kWithoutDetails, kEmptyDetails };
  explicit StatisticsRun(Kind kind = kWithDetails) {
    dos.SetFile("A:VKOMESS.DAM", BuiltMessageFile());
    if (kind == kEmptyDetails) {
      common = MakeDatabase(dos, kFields, "AE");
      AddRecords(dos, common,
                 {{{Text("K9", 6), Text("Ian Ives", 20), PackDate(0, 0, 0), Number(0)}, {}}});
    } else if (kind == kWithDetails) {
      common = MakeDatabase(dos, kFields, "AE");
      AddRecords(dos, common,
                 {{{Text("K2", 6), Text("Bob Brown", 20), PackDate(80, 3, 4), Number(12.5)},
                   {{1, {{Text("pears", 10), Number(3)}}}, {2, {{Text("calls on Mondays", 30)}}}}},
                  {{Text("K1", 6), Text("Ann Adams", 20), PackDate(0, 0, 0), Number(-7)},
                   {{1, {{Text("plums", 10), Number(12)}, {Text("apples", 10), Number(1)}}}}}});
    } else {
      common = MakeDatabase(dos, kMasterOnly, "");
      AddRecords(dos, common, {{{Text("K1", 6), Text("Ann Adams", 20)}, {}}});
    }
  }

  // Runs the module with `script`; the transfer step is answered by the
  // menu program. Checks that no file changed.
  int Run(const std::string& script, int pollAt = 0, char pollKey = 0) {
    const std::map<std::string, std::string> before = Files();
    NewKernel(script, pollAt, pollKey, common.screenRows, common.screenColumns);
    ModuleContext context{*kernel, dos, common, chainer};
    ModuleFrame frame(context, kStatisticsSpec);
    const int status = RunStatistics(frame);
    EXPECT_EQ(Files(), before) << "a file changed";
    return status;
  }

  std::map<std::string, std::string> Files() const {
    std::map<std::string, std::string> files;
    for (const std::string& name : dos.AllFiles()) files[name] = dos.FileBytes(name);
    return files;
  }
  bool WentToMenu() const { return chainer.started == std::vector<std::string>{"VKO.EXE"}; }
  bool SawError() const { return log.Saw("The program met an error"); }
  // The printed lines, trailing blanks dropped.
  std::string Printed() const {
    std::string out;
    std::string line;
    for (const char c : printer.all()) {
      if (c == '\r') continue;
      if (c == '\n' || c == '\f') {
        line.erase(line.find_last_not_of(' ') + 1);
        out += line + (c == '\f' ? "<FF>" : "") + "\n";
        line.clear();
        continue;
      }
      line += c;
    }
    line.erase(line.find_last_not_of(' ') + 1);
    return out + line;
  }
};

const char* const kDefinitionListing =
    "Database: ST   Title:Statistics test\n"
    "Created: 05-01-2026   Changed:22-12-2026   Master records:  2\n"
    "Fields: 7   Record length:  112   Detail files: 2\n"
    "\n"
    "No Fl   Name              Ty  Wid    :    No Fl   Name              Ty  Wid\n"
    "-- --   ----------------  --  ---    :    -- --   ----------------  --  ---\n"
    "                                     :\n"
    " 1  0   KEY                C    6    :     2  0   NAME               C   20\n"
    " 3  0   BORN               D   10    :     4  0   PRICE              2    8\n"
    " 5  1   ITEM               C   10    :     6  1   QTY                0    4\n"
    " 7  2   NOTE               C   30    :\n"
    "\n";

const char* const kDetailTable =
    "Detail file             1      2\n"
    "\n"
    "Chain order             A      E\n"
    "Records                 3      1\n"
    "Highest record          3      1\n"
    "First free record      -1     -1\n";

const char* const kEntries =
    "          ST                    22-12-2026                    Page  1\n"
    "\n"
    "Master record  (1)K1     (2)Ann Adams            (3)\n"
    "        (4)   -7.00\n"
    "1:      (5)apples     (6)   1\n"
    "        (5)plums      (6)  12\n"
    "2:     (none)\n"
    "\n"
    "Master record  (1)K2     (2)Bob Brown            (3)04-03-1980\n"
    "        (4)   12.50\n"
    "1:      (5)pears      (6)   3\n"
    "2:      (7)calls on Mondays\n"
    "\n";

const char* const kDump =
    "          ST                    22-12-2026                    Page  1\n"
    "\n"
    "                  Detail file 1    Detail file 2\n"
    "                 Head Tail  No.   Head Tail  No.\n"
    "     1  K2          1    1    1      1    1    1\n"
    "     2  K1          3    2    2     -1   -1    0\n"
    "\n"
    "\n"
    "\n"
    "Detail file  1\n"
    "                     Prev Next Owner\n"
    "     1  pears          -1   -1    1\n"
    "     2  plums           3   -1    2\n"
    "     3  apples         -1    2    2<FF>\n"
    "          ST                    22-12-2026                    Page  2\n"
    "\n"
    "\n"
    "\n"
    "\n"
    "Detail file  2\n"
    "                               Prev Next Owner\n"
    "     1  calls on Mondays         -1   -1    1\n"
    "\n";

// Each printed report against its expected output, on the fixture with
// detail files and on one without; every report ends back at the menu.
TEST(StatisticsModuleTest, PrintedReportsGiveTheExpectedOutput) {
  const std::string header =
      "          ST                    22-12-2026                    Page  1\n\n";
  struct Case {
    StatisticsRun::Kind kind;
    std::string keys;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {StatisticsRun::kWithDetails, "AB{Space}",
       std::string(kDefinitionListing) + "\n\n" + kDetailTable + "\n\n"},
      {StatisticsRun::kWithoutDetails, "AB{Space}",
       "Database: ST   Title:Statistics test\n"
       "Created: 05-01-2026   Changed:22-12-2026   Master records:  1\n"
       "Fields: 2   Record length:  27   Detail files: 0\n"
       "\n"
       "No Fl   Name              Ty  Wid    :    No Fl   Name              Ty  Wid\n"
       "-- --   ----------------  --  ---    :    -- --   ----------------  --  ---\n"
       "                                     :\n"
       " 1  0   KEY                C    6    :     2  0   NAME               C   20\n"
       "\n\n\n"},
      {StatisticsRun::kWithDetails, "BYB{Space}", kEntries},
      // Detail file 1 left out.
      {StatisticsRun::kWithDetails, "BNNYB{Space}",
       header + "Master record  (1)K1     (2)Ann Adams            (3)\n"
                "        (4)   -7.00\n"
                "2:     (none)\n"
                "\n"
                "Master record  (1)K2     (2)Bob Brown            (3)04-03-1980\n"
                "        (4)   12.50\n"
                "2:      (7)calls on Mondays\n"
                "\n"},
      // No include question without detail files.
      {StatisticsRun::kWithoutDetails, "BB{Space}",
       header + "Master record  (1)K1     (2)Ann Adams\n\n"},
      {StatisticsRun::kWithDetails, "C{Space}", kDump},
      {StatisticsRun::kWithoutDetails, "C{Space}", header + "\n\n     1  K1\n\n"},
      // Detail files without records: only their headings in the dump.
      {StatisticsRun::kEmptyDetails, "C{Space}",
       header + "                  Detail file 1    Detail file 2\n"
                "                 Head Tail  No.   Head Tail  No.\n"
                "     1  K9         -1   -1    0     -1   -1    0\n"
                "\n\n\nDetail file  1\n"
                "                     Prev Next Owner\n"
                "\n\n\nDetail file  2<FF>\n"
                "          ST                    22-12-2026                    Page  2\n\n"
                "                               Prev Next Owner\n"
                "\n"},
      {StatisticsRun::kEmptyDetails, "BYB{Space}",
       header + "Master record  (1)K9     (2)Ian Ives             (3)\n"
                "        (4)    0.00\n"
                "1:     (none)\n"
                "2:     (none)\n"
                "\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    StatisticsRun run(c.kind);
    run.Run(c.keys + "{Esc}");
    EXPECT_EQ(run.Printed(), c.expected);
    EXPECT_EQ(run.printer.jobs().size() + (run.printer.current().empty() ? 0 : 1), 1u);
    EXPECT_TRUE(run.WentToMenu());
    EXPECT_FALSE(run.SawError());
    EXPECT_TRUE(run.log.screens.back().find("C  Print a dump") != std::string::npos);
  }
}

// On the screen, report A shows the listing, then the detail file table on
// a screen of its own; without detail files it ends after the listing.
TEST(StatisticsModuleTest, DefinitionReportOnTheScreen) {
  StatisticsRun run;
  run.Run("AA{Space}{Space}{Esc}");
  ASSERT_EQ(run.log.screens.size(), 5u);
  EXPECT_EQ(run.log.screens[2].substr(0, std::string(kDefinitionListing).size()),
            kDefinitionListing);
  EXPECT_NE(run.log.screens[3].find(std::string("Database statistics\n\n\n") + kDetailTable),
            std::string::npos)
      << run.log.screens[3];
  EXPECT_TRUE(run.printer.all().empty());

  StatisticsRun without(StatisticsRun::kWithoutDetails);
  without.Run("AA{Space}{Esc}");
  EXPECT_EQ(without.log.screens.size(), 4u);
  EXPECT_FALSE(without.log.Saw("Chain order"));
}

// A database of `masters` master records K01, K02, ... with one order each.
StatisticsRun& Grow(StatisticsRun& run, int masters) {
  std::vector<MasterSpec> specs;
  for (int i = 3; i <= masters; ++i) {
    std::string key = std::string("K") + (i < 10 ? "0" : "") + std::to_string(i);
    specs.push_back(
        {{Text(key, 6), Text("Name " + std::to_string(i), 20), PackDate(0, 0, 0), Number(i)},
         {{1, {{Text("item", 10), Number(i)}}}}});
  }
  AddRecords(run.dos, run.common, specs);
  return run;
}

// On the screen, a page holds screenRows - 2 lines and waits for the space
// bar; Esc there goes back to the module's menu.
TEST(StatisticsModuleTest, EntryListingPagesOnTheScreen) {
  StatisticsRun run;
  Grow(run, 8);
  run.Run("BYA{Space}{Space}{Space}{Esc}");
  // The menu, the include and output questions, two page breaks, the end,
  // the menu.
  ASSERT_EQ(run.log.screens.size(), 7u);
  const std::string& first = run.log.screens[3];
  // K03 sorts before K1.
  EXPECT_EQ(first.find("Master record  (1)K03"), 0u) << first;
  // 22 lines of the report, the wait on line 23.
  EXPECT_EQ(std::count(first.begin(), first.end(), '\n'), 24);
  EXPECT_NE(first.find("(6)   8\nPress the space bar to continue. (Esc to go back)"),
            std::string::npos)
      << first;
  EXPECT_TRUE(run.log.SawInOrder(
      {"(1)K03", "(1)K08", "(1)K1 ", "(1)K2 ", "Press the space bar to continue.\n"}));
  EXPECT_TRUE(run.WentToMenu());

  StatisticsRun aborted;
  Grow(aborted, 8);
  aborted.Run("BYA{Esc}{Esc}");
  // The menu, the two questions, the first page, the menu again.
  ASSERT_EQ(aborted.log.screens.size(), 5u);
  EXPECT_EQ(aborted.log.screens[4], aborted.log.screens[0]);
  EXPECT_TRUE(aborted.WentToMenu());
}

// Printed, a page holds pageLength - 6 lines; the next begins with the
// listing lead and its heading.
TEST(StatisticsModuleTest, EntryListingPagesOnThePrinter) {
  StatisticsRun run;
  Grow(run, 6);
  run.Run("BYB{Space}{Esc}");
  const std::string printed = run.Printed();
  std::vector<std::string> pages;
  size_t at = 0;
  for (size_t next; (next = printed.find("<FF>\n", at)) != std::string::npos; at = next + 5) {
    pages.push_back(printed.substr(at, next - at));
  }
  pages.push_back(printed.substr(at));
  ASSERT_EQ(pages.size(), 3u) << printed;
  for (size_t p = 0; p < pages.size(); ++p) {
    EXPECT_EQ(pages[p].find("          ST                    22-12-2026                    Page  " +
                            std::to_string(p + 1) + "\n\n"),
              0u)
        << pages[p];
    if (p + 1 < pages.size()) {
      EXPECT_EQ(std::count(pages[p].begin(), pages[p].end(), '\n'), 13);
    }
  }
  EXPECT_NE(printed.find("(1)K06"), std::string::npos);
}

// A field text longer than the line is cut to the width less the label
// column and the item text.
TEST(StatisticsModuleTest, LongFieldTextsAreCut) {
  StatisticsRun run;
  AddRecords(run.dos, run.common,
             {{{Text("K3", 6), Text("Cleo Cole", 20), PackDate(0, 0, 0), Number(1)},
               {{2, {{Text("calls on Mondays, not Fridays!", 30)}}}}}});
  run.common.printWidth = 30;
  run.Run("BNNYB{Space}{Esc}");
  EXPECT_NE(run.Printed().find("\n2:      (7)calls on Mondays, n\n"), std::string::npos)
      << run.Printed();
  run.common.printWidth = 60;
  run.Run("BNNYB{Space}{Esc}");
  EXPECT_NE(run.Printed().find("\n2:      (7)calls on Mondays, not Fridays!\n"), std::string::npos);
}

// The interruption letter (either case) pauses the print: the space bar
// goes on with nothing lost, Esc ends the report; another key typed ahead
// is passed by.
TEST(StatisticsModuleTest, InterruptionLetterPausesThePrint) {
  for (const char key : {'S', 's', 'x'}) {
    SCOPED_TRACE(key);
    StatisticsRun run;
    run.Run("BYB{Space}{Space}{Esc}", 3, key);
    EXPECT_EQ(run.Printed(), kEntries);
    EXPECT_EQ(run.log.Saw("Working... press S to interrupt.\n\nPress the space bar"), key != 'x');
    EXPECT_TRUE(run.WentToMenu());
  }
  StatisticsRun entries;
  entries.Run("BYB{Space}{Esc}", 3, 'S');
  // The third poll comes before the third field item.
  const std::string entriesText = kEntries;
  EXPECT_EQ(entries.Printed(), TrimRight(entriesText.substr(0, entriesText.find("(3)"))));
  // The entry listing returns to the menu as the dump does.
  EXPECT_TRUE(entries.log.screens.back().find("C  Print a dump") != std::string::npos);

  StatisticsRun dump;
  dump.Run("C{Space}{Esc}{Esc}", 2, 'S');
  // The second poll comes after the second master line.
  EXPECT_EQ(dump.Printed(),
            std::string(kDump).substr(0, std::string(kDump).find("\n\n\n\nDetail file  1") + 1));
  EXPECT_TRUE(dump.log.screens.back().find("C  Print a dump") !=
              std::string::npos);  // the dump returns to the menu
}

TEST(StatisticsModuleTest, F1AtTheMenuShowsItsKeys) {
  StatisticsRun run;
  run.Run("{F1}x{Esc}");
  ASSERT_EQ(run.log.screens.size(), 3u);
  EXPECT_EQ(run.log.screens[1].find("Keys of the statistics menu"), 0u) << run.log.screens[1];
  EXPECT_EQ(run.log.screens[2], run.log.screens[0]);
  EXPECT_TRUE(run.WentToMenu());
}

// Esc where the printer is to be made ready prints nothing.
TEST(StatisticsModuleTest, EscBeforePrintingPrintsNothing) {
  for (const std::string keys : {"AB{Esc}", "BYB{Esc}", "C{Esc}", "A{Esc}", "BY{Esc}"}) {
    SCOPED_TRACE(keys);
    StatisticsRun run;
    run.Run(keys + "{Esc}");
    EXPECT_TRUE(run.printer.all().empty());
    EXPECT_TRUE(run.log.screens.back().find("C  Print a dump") != std::string::npos);
    EXPECT_TRUE(run.WentToMenu());
  }
}

void PutInt16(std::string& bytes, size_t at, int16_t v) {
  bytes[at] = static_cast<char>(v & 0xFF);
  bytes[at + 1] = static_cast<char>((v >> 8) & 0xFF);
}

// Damaged chains end the report through the error handler, after a finite
// listing, with every file as it was.
TEST(StatisticsModuleTest, DamagedChainsEndTheReport) {
  const size_t detailLength = 25;
  const size_t masterLength = 50;
  struct Case {
    std::string name;
    std::function<void(MemoryDos&)> damage;
    std::string keys;
  };
  const std::vector<Case> cases = {
      {"loop",
       [&](MemoryDos& dos) {
         std::string bytes = dos.FileBytes("B:ST.DA1");
         PutInt16(bytes, detailLength * 1 + 3, 3);  // plums (2) back to apples (3)
         dos.SetFile("B:ST.DA1", bytes);
       },
       "BYB{Space}"},
      {"loop on screen",
       [&](MemoryDos& dos) {
         std::string bytes = dos.FileBytes("B:ST.DA1");
         PutInt16(bytes, detailLength * 1 + 3, 3);
         dos.SetFile("B:ST.DA1", bytes);
       },
       "BYA"},
      {"head past the end",
       [&](MemoryDos& dos) {
         std::string bytes = dos.FileBytes("B:ST.DA0");
         PutInt16(bytes, masterLength * 1 + 1, 99);
         dos.SetFile("B:ST.DA0", bytes);
       },
       "BYB{Space}"},
      {"short detail file",
       [&](MemoryDos& dos) {
         std::string bytes = dos.FileBytes("B:ST.DA1");
         dos.SetFile("B:ST.DA1", bytes.substr(0, detailLength * 2));
       },
       "C{Space}"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StatisticsRun run;
    c.damage(run.dos);
    run.Run(c.keys + "{Space}{Space}{Space}{Space}");
    EXPECT_TRUE(run.SawError());
    EXPECT_LT(run.printer.all().size(), 2000u);
    EXPECT_TRUE(run.WentToMenu());
  }
}

// A database marked in use, or open in another program, is refused.
TEST(StatisticsModuleTest, DatabaseInUseIsRefused) {
  StatisticsRun marked;
  marked.common.definition.modifiedFlag = "1";
  marked.Run("{Space}");
  EXPECT_TRUE(marked.log.Saw("Marked in use"));
  EXPECT_TRUE(marked.WentToMenu());

  StatisticsRun open;
  const auto lock = open.dos.LockDatabase("B:ST");
  ASSERT_TRUE(lock);
  open.Run("BYA{Space}C{Space}{Space}{Esc}");
  EXPECT_EQ(std::count(open.log.screens.begin(), open.log.screens.end(), open.log.screens[3]), 2);
  EXPECT_TRUE(open.log.Saw("Another program is using this database now"));
  EXPECT_TRUE(open.printer.all().empty());
  EXPECT_TRUE(open.WentToMenu());
}

}  // namespace
}  // namespace vko::statistics
