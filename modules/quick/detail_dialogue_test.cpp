// Dialogue tests of the detail dialogue: adding into an ascending and an
// entry-order chain, moving along the chain, changing and deleting down to
// the empty chain, and the refusal of an add into a full detail file.
#include <gtest/gtest.h>

#include "modules/quick/quick_test_support.h"
#include "values/value_codec.h"

namespace vko::quick::testing {
namespace {

std::string Date(int day, int month, int year) { return PackDate(year - 1900, month, day); }

MasterSpec Master(const std::string& key) {
  return {{key, "Name", Date(1, 2, 1990), Number(7), Number(1.25)}, {}};
}

// F1 on each screen of the module shows that screen's keys; the key after
// it gives the screen back as it was, and the wait goes on.
TEST(QuickHelp, F1ShowsTheKeysOfEachScreenAndGivesTheScreenBack) {
  QuickRun run;
  MasterSpec a = Master("A1");
  a.details[1] = {{Date(1, 1, 2026), "Apple", Number(3)}};
  AddRecords(run.dos, run.common, {a});
  run.Run(
      "{F1}x"
      "1"
      "{F1}{Esc}"
      "1"
      "{F1}x"
      "{Esc}"
      "{Esc}"
      "2"
      "{F1}x"
      "{Esc}"
      "{Esc}");
  const struct {
    const char* heading;
    const char* line;
  } screens[] = {{"Keys of the first menu", "2  print a list of the records"},
                 {"Keys of the record menu", "C  change a field of the record shown"},
                 {"Keys of the detail records", "P  previous detail record"},
                 {"Keys of the quick list", "1  list every record"}};
  const std::vector<std::string>& seen = run.log.screens;
  for (const auto& s : screens) {
    SCOPED_TRACE(s.heading);
    size_t at = 0;
    while (at < seen.size() && seen[at].find(s.heading) != 0) ++at;
    ASSERT_LT(at, seen.size());
    EXPECT_NE(seen[at].find(s.line), std::string::npos) << seen[at];
    // The screens before and after the help are the same.
    ASSERT_GT(at, 0u);
    ASSERT_LT(at + 1, seen.size());
    EXPECT_EQ(seen[at - 1], seen[at + 1]);
  }
  EXPECT_TRUE(run.WentToMenu());
}

TEST(DetailDialogue, AddsInChainOrderMovesAlongAndDeletesDownToTheEmptyChain) {
  QuickRun run;
  AddRecords(run.dos, run.common, {Master("A1"), Master("B2")});
  run.Run(
      "1"
      "1"  // A1 shown; detail file 1
      "Y"
      "010126{Enter}Apple{Enter}3{Enter}"  // empty chain: add
      "A"
      "010125{Enter}Pear{Enter}{Esc}2"  // stored with QTY empty
      "A"
      "150126{Enter}Plum{Enter}7{Enter}"
      "T"
      "N"
      "N"
      "N{Space}"  // first, next, next, past the tail
      "P"
      "L"
      "P"
      "P"
      "P{Space}"  // previous, last, back to the head and beyond
      "DY"
      "DY"
      "DN"
      "DY"  // delete; always back at the first record
      "N"   // empty chain: no new record
      "{Esc}{Esc}");
  EXPECT_TRUE(run.log.SawInOrder(
      {"no detail records", "ITEM............:Apple", "ITEM............:Pear",
       "ITEM............:Plum", "ITEM............:Pear", "ITEM............:Apple",
       "ITEM............:Plum", "This is the last detail record.", "ITEM............:Apple",
       "ITEM............:Plum", "ITEM............:Apple", "ITEM............:Pear",
       "This is the first detail record.", "ITEM............:Apple", "ITEM............:Plum",
       "ITEM............:Plum", "no detail records", "KEY.............:A1"}));
  EXPECT_TRUE(run.Details("A1", 1).empty());
  EXPECT_EQ(run.common.definition.detail[1].detailCount, 0);
  run.ExpectClean();
}

TEST(DetailDialogue, KeepsChainOrderFindsAndChangesOnlyTheFieldsAfterTheFirst) {
  QuickRun run;
  AddRecords(run.dos, run.common, {Master("A1")});
  run.Run(
      "1"
      "1Y"
      "010126{Enter}Apple{Enter}3{Enter}"
      "A"
      "010125{Enter}Pear{Enter}1{Enter}"
      "A"
      "010126{Enter}Peach{Enter}2{Enter}"  // equal dates: before the old one
      "F"
      "050126{Enter}"  // stops at the first later record
      "F"
      "010126{Enter}"
      "C6{Enter}{Space}"
      "2{Enter}{Space}"
      "7{Enter}Banana{Enter}"  // date and master field refused
      "{Esc}"                  // back to the master record
      "2Y"
      "first{Enter}"
      "A"
      "second{Enter}"
      "{Esc}"  // entry order: new at the head
      "{Esc}{Esc}");
  EXPECT_EQ(run.Details("A1", 1),
            (std::vector<std::string>{"1.1.1925|Pear|1", "1.1.1926|Banana|2", "1.1.1926|Apple|3"}));
  EXPECT_EQ(run.Details("A1", 2), (std::vector<std::string>{"second", "first"}));
  EXPECT_TRUE(run.log.SawInOrder({"ITEM............:Apple", "ITEM............:Peach"}));
  EXPECT_TRUE(run.log.Saw("That field cannot be changed here."));
  run.ExpectClean();
}

TEST(DetailDialogue, AnAbandonedOrRefusedAddLeavesTheChainAsItWas) {
  struct Case {
    const char* name;
    int freeSpace;
    const char* keys;  // from the first detail record of A1's chain 1
    const char* seen;
  };
  const Case cases[] = {
      {"abandoned at the interruption menu", 100,
       "A"
       "020126{Enter}Pear{Enter}{Esc}{Esc}",
       "1 go on entering"},
      {"too little room on the data drive", 2, "A{Space}", "The disk is full on drive B:"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QuickRun run;
    MasterSpec a = Master("A1");
    a.details[1] = {{Date(1, 1, 2026), "Apple", Number(1)}};
    AddRecords(run.dos, run.common, {a});
    run.dos.SetFreeSpace('B', c.freeSpace);
    // Back at the first record after the add: Esc to the master record.
    run.Run(std::string("1"
                        "1") +
            c.keys + "{Esc}{Esc}{Esc}");
    EXPECT_TRUE(run.log.Saw(c.seen));
    EXPECT_EQ(run.Details("A1", 1), std::vector<std::string>{"1.1.2026|Apple|1"});
    EXPECT_EQ(run.common.definition.detail[1].detailCount, 1);
    EXPECT_TRUE(run.WentToMenu());
    run.ExpectClean();
  }
}

TEST(DetailDialogue, AFullDetailFileRefusesTheAddBeforeAnyEntry) {
  QuickRun run;
  AddRecords(run.dos, run.common, {Master("A1")});
  // Detail file 1 holds 32767 records, all in the chain of A1.
  DatabaseDefinition& def = run.common.definition;
  const int length = def.detail[1].detailRecordLength;
  const int count = 32767;
  std::string file(static_cast<size_t>(length) * count, ' ');
  for (int r = 1; r <= count; ++r) {
    std::string record(static_cast<size_t>(length), ' ');
    PutInt16(record, 1, static_cast<int16_t>(r == 1 ? -1 : r - 1));
    PutInt16(record, 3, static_cast<int16_t>(r == count ? -1 : r + 1));
    PutInt16(record, 5, 1);
    PutStoredDate(record, 7, Date(1, 1, 2000));
    PutNumber(record, 20, 1);
    file.replace(static_cast<size_t>(r - 1) * length, static_cast<size_t>(length), record);
  }
  run.dos.SetFile("B:QT.DA1", file);
  std::string master = run.dos.FileBytes("B:QT.DA0");
  PutInt16(master, 1, 1);
  PutInt16(master, 3, count);
  PutInt16(master, 5, count);
  run.dos.SetFile("B:QT.DA0", master);
  def.detail[1].detailCount = count;
  def.detail[1].highestRecord = count;
  WriteDefinition(run.dos, run.common);
  run.ExpectClean();

  // Detail file 1, add (A) from the first record: refused, back to the first.
  run.Run(
      "1"
      "1"
      "A{Space}"
      "{Esc}"
      "{Esc}{Esc}");
  EXPECT_TRUE(run.log.Saw("The detail file is full"));
  EXPECT_FALSE(run.log.Saw("Enter ODATE"));
  EXPECT_FALSE(run.SawError());
  EXPECT_EQ(def.detail[1].detailCount, count);
  EXPECT_EQ(run.dos.FileBytes("B:QT.DA1").size(), file.size());
  run.ExpectClean();
}

}  // namespace
}  // namespace vko::quick::testing
