// Dialogue tests of the browse module on a small database with the
// two-page, two-window sample mask (browse_test_support.h), through an
// extract by name (a master extract) and one by item (a detail extract).
//
// The database BT: master 1 KEY, 2 NAME, 3 PRICE, 4 BORN; detail file 1
// (ascending by ITEM) 5 ITEM, 6 QTY; detail file 2 (entry order) 7 NOTE.
//   K1 Adam  orders bolt 5, nut 7, screw 9   notes n1, n2
//   K2 Cleo  orders washer 3
//   K3 Eva   -
//   K4 Gus   orders axle 1
#include "modules/browse/browse_module.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "engine/extract_builder.h"
#include "engine/repair/check_database.h"
#include "frame/frame_fixture.h"
#include "frame/recording_chainer.h"
#include "modules/browse/browse_test_support.h"
#include "platform/hand_down.h"
#include "platform/memory_dos.h"
#include "platform/printer.h"
#include "platform/virtual_kernel.h"
#include "tests/support/module_run.h"
#include "values/dates.h"
#include "values/mbf.h"

namespace vko::browse::testing {
namespace {

using vko::testing::MasterSpec;
using vko::testing::ModuleRunParts;

std::string Num(double v) { return *EncodeMbf(v); }
std::string Pad(std::string s, size_t n) {
  s.resize(n, ' ');
  return s;
}

class BrowseRun : public ModuleRunParts {
 public:
  explicit BrowseRun(const std::string& password = "", const std::string& dbPassword = "KOVRA   ") {
    dos.SetFile("A:VKOMESS.DAM", BuiltMessageFile());
    common.dataDrive = "B:";
    common.databaseName = "BT";
    common.todayDate = PackDate(126, 12, 24);
    common.dateFormat = 5;
    common.pageLength = 30;
    DatabaseDefinition& def = common.definition;
    def.defName = "BT      ";
    def.databaseTitle = Pad("Browse test", 30);
    def.createdDate = def.changedDate = common.todayDate;
    def.password = dbPassword;
    vko::testing::DefineDatabase(dos, common,
                                 {{0, 8, 'C', "KEY"},
                                  {0, 12, 'C', "NAME"},
                                  {0, 9, '2', "PRICE"},
                                  {0, 10, 'D', "BORN"},
                                  {1, 10, 'C', "ITEM"},
                                  {1, 4, '0', "QTY"},
                                  {2, 20, 'C', "NOTE"}},
                                 "AE", '.');
    const auto master = [&](const char* key, const char* name,
                            std::map<int, std::vector<std::vector<std::string>>> details) {
      return MasterSpec{{Pad(key, 8), Pad(name, 12), Num(1.5), EmptyDate()}, std::move(details)};
    };
    const auto order = [&](const char* item, double qty) {
      return std::vector<std::string>{Pad(item, 10), Num(qty)};
    };
    vko::testing::AddRecords(
        dos, common,
        {master("K1", "Adam",
                {{1, {order("bolt", 5), order("nut", 7), order("screw", 9)}},
                 {2, {{Pad("n1", 20)}, {Pad("n2", 20)}}}}),
         master("K2", "Cleo", {{1, {order("washer", 3)}}}), master("K3", "Eva", {}),
         master("K4", "Gus", {{1, {order("axle", 1)}}})});
    common.definition = LoadDefinition(dos, "B:BT.DEF");
    for (const auto& [name, field] : {std::pair{"BYNAME", 2}, {"BYITEM", 5}}) {
      ExtractRequest request;
      request.name = name;
      request.sortField = field;
      const Result<ExtractMade> made = MakeExtract(dos, common, request);
      EXPECT_TRUE(made) << made.problem();
    }
    Mask mask = SampleMask();
    mask.databaseName = "BT";
    if (!password.empty()) mask.password = ScramblePassword(Pad(password, 8));
    auto out = dos.OpenOutput("B:BT.MSK", false);
    WriteMask(*out, mask);
    out->Close();
  }

  // Runs the module; the script should end where the transfer step asks
  // for the next program, which is answered with Esc.
  int Run(const std::string& script) {
    NewKernel(script + "{Esc}", 0, 0, common.screenRows, common.screenColumns);
    ModuleContext context{*kernel, dos, common, chainer};
    ModuleFrame frame(context, kBrowseSpec);
    const int status = RunBrowse(frame);
    if (EnvironmentSetting("BROWSE_DUMP")) {
      for (size_t i = 0; i < log.screens.size(); ++i) {
        std::cerr << "---- screen " << i << "\n" << log.screens[i];
      }
    }
    return status;
  }

  bool WentToMenu() const { return chainer.started == std::vector<std::string>{"VKO.EXE"}; }
  // Screen row `row` of the last screen that showed `text`.
  std::string RowOf(const std::string& text, int row) const {
    const std::string screen = log.LastWith(text);
    size_t at = 0;
    for (int r = 0; r < row && at != std::string::npos; ++r) {
      at = screen.find('\n', at);
      if (at != std::string::npos) ++at;
    }
    if (at == std::string::npos) return {};
    return screen.substr(at, screen.find('\n', at) - at);
  }
  std::string Field(const char* key, int field) {
    Engine e(dos, common);
    e.OpenDatabase();
    e.FindByKey(key);
    e.ReadMaster(e.masterRecord());
    std::string value(e.FieldBytes(field));
    e.CloseDatabase();
    return value;
  }
  std::vector<std::string> Orders(const char* key) {
    std::vector<std::string> out;
    Engine e(dos, common);
    e.OpenDatabase();
    e.FindByKey(key);
    e.ReadMaster(e.masterRecord());
    e.SelectDetailFile(1);
    for (e.FirstDetail(); e.detail().valid(); e.NextDetail()) {
      out.push_back(std::string(e.FieldBytes(5)).substr(0, 6) + "=" +
                    std::to_string(static_cast<int>(DecodeMbf(e.FieldBytes(6)))));
    }
    e.CloseDatabase();
    return out;
  }
  // Deletes K1 Adam (so that K4 Gus moves into its place) and adds K5 Bea,
  // who takes the last place.
  void DeleteAdamAddBea() {
    Engine e(dos, common);
    ASSERT_EQ(e.OpenDatabase(), OpenStatus::Opened);
    ASSERT_TRUE(e.FindByKey("K1").found);
    e.ReadMaster(e.masterRecord());
    e.DeleteMaster();
    e.ClearMaster();
    e.SetFieldBytes(1, "K5");
    e.SetFieldBytes(2, "Bea");
    e.FindByKey("K5");
    e.AddMaster();
    e.CloseDatabase();
  }
  void ExpectClean() {
    const CheckReport report = CheckDatabase(dos, "B:", "BT");
    for (const std::string& p : report.problems) ADD_FAILURE() << p;
  }
};

// Keys up to the master level of the extract by name, change log off.
const std::string kByName =
    "BYNAME{Enter}N"
    "BT{Enter}";
const std::string kByItem =
    "BYITEM{Enter}N"
    "BT{Enter}";

TEST(BrowseModule, MovingThroughAMasterExtract) {
  BrowseRun run;
  // Before the first search only the search is offered; then Adam, the
  // next entries, the end, and back at the start.
  run.Run(kByName +
          "P"
          "SA{Enter}"
          ">"
          ">"
          ">"
          ">"
          " "
          "<<<<"
          " "
          "{Esc}");
  EXPECT_TRUE(run.log.Saw("Mask BT: S search (Esc to go back)"));
  EXPECT_TRUE(run.log.SawInOrder(
      {"Adam", "Cleo", "Eva", "Gus", "last entry of the extract", "first entry of the extract"}));
  EXPECT_EQ(run.RowOf("last entry", 1), "Name:     Gus");
  EXPECT_EQ(run.RowOf("first entry", 1), "Name:     Adam");
  // Adam's window: the first two orders in its two slots, the count on page 1.
  const std::string adam = run.log.LastWith("Name:     Adam");
  EXPECT_NE(adam.find("Item:     bolt"), std::string::npos) << adam;
  EXPECT_NE(adam.find("Item:     nut"), std::string::npos) << adam;
  EXPECT_EQ(adam.find("screw"), std::string::npos) << adam;
  EXPECT_TRUE(run.WentToMenu());
}

TEST(BrowseModule, SearchHitsAndNearMissesWithTiesToTheLaterEntry) {
  const struct {
    const char* typed;
    const char* found;
    bool exact;  // else the search says so and waits for the space bar
  } cases[] = {{"Cleo", "Cleo", true}, {"cl", "Cleo", true},  {"B", "Cleo", false},  // A-B-C: a tie
               {"Ab", "Adam", false},  {"Ca", "Cleo", false}, {"D", "Eva", false},   // a tie again
               {"F", "Gus", false},    {"Zed", "Gus", false}, {"a", "Adam", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    BrowseRun run;
    run.Run(kByName + "S" + c.typed + "{Enter}" + (c.exact ? "" : "{Space}") + "{Esc}");
    EXPECT_EQ(run.RowOf("Mask BT: S search E edit", 1), "Name:     " + std::string(c.found));
    EXPECT_EQ(run.log.Saw("No entry holds that exactly; shown is the next one in order, entry"),
              !c.exact);
  }
  // The command line tells the place of the entry shown.
  BrowseRun run;
  run.Run(kByName +
          "SCleo{Enter}"
          ">"
          "{Esc}");
  EXPECT_TRUE(run.log.SawInOrder({" 2 of 4\n", " 3 of 4\n"}));
}

TEST(BrowseModule, F1ShowsTheKeysOfTheMasterAndDetailLevelsAndTheFieldEditor) {
  BrowseRun run;
  run.Run(kByName +
          "SA{Enter}"
          "{F1}x"
          "1"
          "{F1}x"
          "M"
          "E"
          "{F1}x"
          "{Esc}"
          "D"
          "{Esc}");
  for (const char* heading :
       {"Keys of the master level", "Keys of the detail level", "Keys of the field editor"}) {
    SCOPED_TRACE(heading);
    const auto at = std::find_if(run.log.screens.begin(), run.log.screens.end(),
                                 [&](const std::string& s) { return s.find(heading) == 0; });
    ASSERT_NE(at, run.log.screens.end());
    // The screen comes back as it was before the help.
    ASSERT_NE(at, run.log.screens.begin());
    ASSERT_NE(at + 1, run.log.screens.end());
    EXPECT_EQ(*(at - 1), *(at + 1));
  }
  EXPECT_TRUE(run.log.Saw("Ctrl+K  clear the field from the cursor to its end"));
  EXPECT_TRUE(run.WentToMenu());
}

TEST(BrowseModule, TheOtherPageShowsItsWindowTheScratchNumberAndTheCounts) {
  BrowseRun run;
  // Page 1: the notes in their window (newest first), the scratch number
  // twice and the count of Adam's orders; G turns back to page 0.
  run.Run(kByName +
          "SA{Enter}"
          "G"
          "G"
          "{Esc}");
  const std::string page1 = run.log.LastWith("Notes");
  EXPECT_NE(page1.find("\n  n2\n  n1\n"), std::string::npos) << page1;
  EXPECT_NE(page1.find("Items:        3"), std::string::npos) << page1;
  EXPECT_NE(page1.find("Scratch:             0.00"), std::string::npos) << page1;
  EXPECT_EQ(run.RowOf("G other page", 1), "Name:     Adam");  // page 0 again
}

TEST(BrowseModule, AWindowScrollsPastItsLastSlot) {
  BrowseRun run;
  // Window 1 of Adam: two slots, three orders. Down twice moves the top to
  // "screw"; a third Down finds no further record. Up goes back.
  run.Run(kByName +
          "SA{Enter}"
          "1"
          "D"
          "D"
          "D"
          "U"
          "{Esc}");
  EXPECT_TRUE(run.log.Saw("window 1"));
  const std::string last = run.log.LastWith("Item:     screw");
  EXPECT_NE(last.find("Item:     screw"), std::string::npos);
  EXPECT_TRUE(run.log.SawInOrder({"Item:     bolt", "Item:     nut", "Item:     screw"}));
  const std::string upAgain = run.log.LastWith("window 1");
  EXPECT_NE(upAgain.find("Item:     nut"), std::string::npos) << upAgain;
  EXPECT_NE(upAgain.find("Item:     screw"), std::string::npos) << upAgain;
}

TEST(BrowseModule, TheCursorChoiceScrollsTheWindowAndChoosesTheTop) {
  BrowseRun run;
  // Down, Down (the window scrolls), space: "screw" becomes the top.
  run.Run(kByName +
          "SA{Enter}"
          "1"
          "C{Down}{Down}{Down} "
          "{Esc}");
  EXPECT_TRUE(run.log.Saw("the space bar makes the record the first one shown"));
  EXPECT_EQ(run.RowOf("window 1", 4).substr(0, 15), "Item:     screw");
}

TEST(BrowseModule, MovingThroughADetailExtract) {
  BrowseRun run;
  // Orders by item: axle (Gus), bolt, nut, screw (Adam), washer (Cleo).
  run.Run(kByItem +
          "Sn{Enter}"
          ">"
          ">"
          ">"
          " "
          "{Esc}");
  EXPECT_TRUE(run.log.Saw("Mask BT: window 1  S search (Esc to go back)"));
  EXPECT_TRUE(run.log.SawInOrder(
      {"Item:     nut", "Item:     screw", "Item:     washer", "last entry of the extract"}));
  EXPECT_EQ(run.RowOf("Item:     washer", 1), "Name:     Cleo");
}

TEST(BrowseModule, EditingAndSavingAMasterAndADetailRecord) {
  BrowseRun run;
  // KEY and NAME (the key and the sort field) are protected: the editor
  // starts in PRICE. Then QTY of Adam's first order (ITEM is protected).
  run.Run(kByName +
          "SA{Enter}"
          "E12.25{Enter}01022003{Enter}S"
          "1E42{Enter}S"
          "{Esc}");
  EXPECT_EQ(run.Field("K1", 3), Num(12.25));
  EXPECT_EQ(run.Field("K1", 4), PackDate(103, 2, 1));
  EXPECT_EQ(run.Field("K1", 1), Pad("K1", 8));
  EXPECT_EQ(run.Orders("K1"), (std::vector<std::string>{"bolt  =42", "nut   =7", "screw =9"}));
  EXPECT_TRUE(run.printer.all().empty());
  run.ExpectClean();
}

// A mask that edits records and a detail file the user may only read: said
// when the browse opens, naming the file and what to do, before any edit.
TEST(BrowseModule, AFileThatMayOnlyBeReadIsSaidBeforeAnyEdit) {
  BrowseRun run;
  run.dos.SetReadOnly("B:BT.DA1");
  run.Run(kByName + "{Space}");
  EXPECT_TRUE(run.log.Saw("The file concerned: B:BT.DA1"));
  EXPECT_TRUE(run.log.Saw("It may only be read: allow writing it (chmod u+w) and start again."));
  EXPECT_FALSE(run.log.Saw("S search"));
  run.dos.SetReadOnly("B:BT.DA1", false);
  run.ExpectClean();
}

TEST(BrowseModule, DroppingAnEditReadsTheRecordAgainAndWritesNothing) {
  BrowseRun run;
  const std::string before = run.dos.FileBytes("B:BT.DA0");
  const std::string details = run.dos.FileBytes("B:BT.DA1");
  run.Run(kByName +
          "SA{Enter}"
          "E99{Enter}{Enter}D"
          "1E77{Enter}D"
          "{Esc}");
  EXPECT_EQ(run.dos.FileBytes("B:BT.DA0"), before);
  EXPECT_EQ(run.dos.FileBytes("B:BT.DA1"), details);
  // The screen shows the stored values again.
  const std::string last = run.log.LastWith("window 1");
  EXPECT_NE(last.find("Price:         1.50"), std::string::npos) << last;
  EXPECT_NE(last.find("Qty:         5"), std::string::npos) << last;
  run.ExpectClean();
}

TEST(BrowseModule, TheChangeLogGoesToThePrinter) {
  BrowseRun run;
  run.Run(
      "BYNAME{Enter}Y"
      "BT{Enter}"
      "SC{Enter}"
      "E3{Enter}{Enter}S"
      "1E8{Enter}S"
      "{Esc}");
  EXPECT_EQ(run.printer.all(),
            "Master record changed\r\nKey\r\nK2\r\n\r\n"
            "Detail record changed\r\nKey of detail file  1:\r\nwasher\r\nKey\r\nK2\r\n\r\n");
}

TEST(BrowseModule, PasswordsOfTheMaskAndOfTheDatabase) {
  {
    SCOPED_TRACE("a wrong password closes the module, saying so");
    BrowseRun run("SECRET");
    run.Run(kByName + "WRONG    ");
    EXPECT_TRUE(run.log.Saw("Password of the mask"));
    EXPECT_TRUE(run.log.Saw("XXXXXXX"));  // as the eighth key is awaited
    EXPECT_TRUE(run.log.Saw("The password was wrong."));
    EXPECT_FALSE(run.log.Saw("Mask BT:"));
    for (const std::string& s : run.log.screens) EXPECT_EQ(s.find("WRONG"), std::string::npos);
    EXPECT_TRUE(run.WentToMenu());
  }
  {
    SCOPED_TRACE("the right one, keys the password cannot hold passed over");
    BrowseRun run("SECRET");
    run.Run(kByName +
            "SE!{Tab}CRET  "
            "{Esc}");
    EXPECT_TRUE(run.log.Saw("Mask BT: S search"));
    // A mask password over a database without one leaves the database chosen.
    EXPECT_EQ(run.common.databaseName, "BT");
  }
  {
    SCOPED_TRACE("Esc at the password leaves without a word");
    BrowseRun run("SECRET");
    run.Run(kByName + "SE{Esc}");
    EXPECT_FALSE(run.log.Saw("The password was wrong."));
    EXPECT_FALSE(run.log.Saw("Mask BT:"));
    EXPECT_TRUE(run.WentToMenu());
  }
  {
    SCOPED_TRACE("the database's password, when the mask has none");
    BrowseRun run("", "OPEN    ");
    run.Run(kByName +
            "OPEN    "
            "{Esc}");
    EXPECT_TRUE(run.log.Saw("Password of the database"));
    EXPECT_FALSE(run.log.Saw("Password of the mask"));
    EXPECT_TRUE(run.log.Saw("Mask BT: S search"));
    EXPECT_EQ(run.common.databaseName, "BT");
  }
  {
    SCOPED_TRACE("a mask password over a database password: no database afterwards");
    BrowseRun run("SECRET", "OPEN    ");
    run.Run(kByName +
            "SECRET  "
            "{Esc}");
    EXPECT_TRUE(run.log.Saw("Mask BT: S search"));
    EXPECT_EQ(run.common.databaseName, "");
    EXPECT_TRUE(run.WentToMenu());
  }
}

TEST(BrowseModule, MasksAndExtractsThatDoNotFitAreRefusedWithTheReason) {
  {
    // An entry naming a master record the database does not have: the
    // extract is refused and the choice asked again.
    BrowseRun run;
    std::string bytes = run.dos.FileBytes("B:BYNAME.EXT");
    bytes[24] = 99;
    run.dos.SetFile("B:BYNAME.EXT", bytes);
    run.Run(
        "BYNAME{Enter}"
        " "
        "{Esc}");
    EXPECT_TRUE(run.log.Saw("BYNAME.EXT is damaged:"));
    EXPECT_FALSE(run.log.Saw("change log"));
    EXPECT_TRUE(run.WentToMenu());
  }
  {
    // Left for another layout by a change of the structure (its sort field
    // stored as minus its old number): refused for that, not as damaged.
    BrowseRun run;
    std::string bytes = run.dos.FileBytes("B:BYNAME.EXT");
    bytes[kExtractSortField] = static_cast<char>(-2);
    bytes[kExtractSortField + 1] = static_cast<char>(0xFF);
    run.dos.SetFile("B:BYNAME.EXT", bytes);
    run.Run(
        "BYNAME{Enter}"
        " "
        "{Esc}");
    EXPECT_TRUE(run.log.Saw("made for another layout of the database"));
    EXPECT_FALSE(run.log.Saw("is damaged:"));
    EXPECT_TRUE(run.WentToMenu());
  }
  {
    BrowseRun run;
    Mask mask = SampleMask();
    mask.databaseName = "BT";
    mask.rows = 30;
    auto out = run.dos.OpenOutput("B:BT.MSK", false);
    WriteMask(*out, mask);
    out->Close();
    run.Run(kByName + " ");
    EXPECT_TRUE(
        run.log.Saw("This mask was made for a screen of 80 x 30; this screen has 80 x 25."));
    EXPECT_TRUE(run.log.Saw("vkotool mask"));
    EXPECT_FALSE(run.log.Saw("Mask BT:"));
  }
  {
    // A mask made before PRICE (field 3) became a number: the way out is named.
    BrowseRun run;
    Mask mask = SampleMask();
    mask.databaseName = "BT";
    mask.placements[3].text = "C";
    auto out = run.dos.OpenOutput("B:BT.MSK", false);
    WriteMask(*out, mask);
    out->Close();
    run.Run(kByName + " ");
    EXPECT_TRUE(
        run.log.Saw("BT.MSK was made for another layout of the database (field 3 is now "
                    "a number)."));
    EXPECT_TRUE(run.log.Saw("Make it again with: vkotool mask BT BT --replace"));
    EXPECT_FALSE(run.log.Saw("BT.MSK is damaged:"));
  }
  {
    BrowseRun run;
    run.dos.SetFile("B:BT.MSK", "80,25\r\n\"BT\"\r\n\"\",\"\"\r\n5");
    run.Run(kByName + " ");
    EXPECT_TRUE(run.log.Saw("BT.MSK is damaged:"));
    EXPECT_TRUE(run.log.Saw("the file ends before the last row of window 1"));
  }
  {
    BrowseRun run;
    run.Run(
        "BYNAME{Enter}N"
        "NOSUCH{Enter}{Esc}");
    EXPECT_FALSE(run.log.Saw("Mask BT:"));
    EXPECT_TRUE(run.WentToMenu());
  }
}

TEST(BrowseModule, AnOutOfDateExtractIsMadeAgainOrLeft) {
  const std::string outOfDate =
      "The extract BYNAME is out of date: records were deleted or added since it was\nmade";
  {
    // Made again from its kept selection: Gus, moved into Adam's record,
    // and Bea, added last, are in their places; Adam is gone.
    BrowseRun run;
    run.DeleteAdamAddBea();
    // No name is A: the search says so and waits for the space bar.
    run.Run(
        "BYNAME{Enter}"
        " "
        "N"
        "BT{Enter}"
        "SA{Enter} "
        ">"
        ">"
        ">"
        ">"
        " "
        "{Esc}");
    EXPECT_TRUE(run.log.Saw(outOfDate));
    EXPECT_TRUE(run.log.Saw("The space bar makes it again now"));
    EXPECT_TRUE(run.log.SawInOrder({"Name:     Bea", "Name:     Cleo", "Name:     Eva",
                                    "Name:     Gus", "last entry of the extract"}));
    EXPECT_FALSE(run.log.Saw("Name:     Adam"));
    EXPECT_TRUE(run.WentToMenu());
  }
  {
    // Esc leaves it as it is and goes back to the choice of an extract.
    BrowseRun run;
    run.DeleteAdamAddBea();
    const std::string before = run.dos.FileBytes("B:BYNAME.EXT");
    run.Run(
        "BYNAME{Enter}"
        "{Esc}"
        "{Esc}");
    EXPECT_TRUE(run.log.Saw(outOfDate));
    EXPECT_FALSE(run.log.Saw("change log"));
    EXPECT_EQ(run.dos.FileBytes("B:BYNAME.EXT"), before);
    EXPECT_TRUE(run.WentToMenu());
  }
  {
    // Another program's extract (no stamp, no kept selection): the command
    // that makes it is named.
    BrowseRun run;
    std::string bytes = run.dos.FileBytes("B:BYNAME.EXT");
    for (int i : {8, 9, 10, 14, 15}) bytes[static_cast<size_t>(i)] = '\0';
    run.dos.SetFile("B:BYNAME.EXT", bytes);
    run.dos.Delete("B:BYNAME.SEL");
    run.DeleteAdamAddBea();
    run.Run(
        "BYNAME{Enter}"
        " "
        "{Esc}");
    EXPECT_TRUE(run.log.Saw(outOfDate));
    EXPECT_TRUE(run.log.Saw("No selection was kept beside it"));
    EXPECT_TRUE(run.log.Saw("vkotool extract BT BYNAME --sort NAME"))
        << run.log.LastWith("No selection");
    EXPECT_FALSE(run.log.Saw("change log"));
  }
  {
    // Another program's extract that is still right after a change of a
    // field it does not sort on is used as before.
    BrowseRun run;
    std::string bytes = run.dos.FileBytes("B:BYNAME.EXT");
    for (int i : {8, 9, 10, 14, 15}) bytes[static_cast<size_t>(i)] = '\0';
    run.dos.SetFile("B:BYNAME.EXT", bytes);
    run.dos.Delete("B:BYNAME.SEL");
    {
      Engine e(run.dos, run.common);
      ASSERT_EQ(e.OpenDatabase(), OpenStatus::Opened);
      e.FindByKey("K3");
      e.ReadMaster(e.masterRecord());
      ASSERT_TRUE(e.SetFieldNumber(3, 99));
      e.WriteMaster();
      e.CloseDatabase();
    }
    run.Run(kByName +
            "SE{Enter}"
            "{Esc}");
    EXPECT_FALSE(run.log.Saw("out of date"));
    EXPECT_EQ(run.RowOf("Mask BT: S search E edit", 1), "Name:     Eva");
  }
}

TEST(BrowseModule, ThePrintedScreenShowsTheMaskAndNoPassword) {
  BrowseRun run("SECRET");
  run.Run(kByName +
          "SECRET  "
          "SA{Enter}"
          "P "
          "{Esc}");
  const std::string printed = run.printer.all();
  EXPECT_NE(printed.find("Name:     Adam"), std::string::npos) << printed;
  EXPECT_EQ(printed.find("SECRET"), std::string::npos);
  EXPECT_EQ(printed.find("TFDSFU"), std::string::npos);  // nor its stored form
}

}  // namespace
}  // namespace vko::browse::testing
