// Dialogue tests of the record dialogue on the QT fixture: the module run
// with a key script, the screens at its key waits and the files it leaves.
#include <gtest/gtest.h>

#include "engine/definition.h"
#include "modules/quick/quick_test_support.h"
#include "platform/run_time_error.h"
#include "values/value_codec.h"

namespace vko::quick::testing {
namespace {

std::string Date(int day, int month, int year) { return PackDate(year - 1900, month, day); }

MasterSpec Master(const std::string& key, const std::string& name = "") {
  return {{key, name, Date(1, 2, 1990), Number(7), Number(1.25)}, {}};
}

TEST(RecordDialogue, AddsTheFirstRecordWithEveryFieldType) {
  QuickRun run;
  // Record dialogue, no records yet: add; key, name, date, count, price.
  EXPECT_EQ(run.Run("1Y"
                    "K1{Enter}"
                    "Smith{Enter}"
                    "150388{Enter}"
                    "12{Enter}"
                    "3.5{Enter}"
                    "{Esc}{Esc}"),
            0);
  EXPECT_EQ(run.Masters(), std::vector<std::string>{"K1|Smith|15.3.1988|12|3.5"});
  EXPECT_TRUE(run.WentToMenu());
  // The new record is shown, but the menu offers only find, first and add.
  EXPECT_TRUE(run.log.SawInOrder(
      {"The database has no records yet", "New record: Master record. Esc interrupts the entry",
       "Quick entry: Master records: 1\n", "PRICE...........:     3.50"}));
  const std::string shown = run.log.LastWith("PRICE...........:     3.50");
  EXPECT_NE(shown.find("F find  T first  A add:"), std::string::npos);
  EXPECT_EQ(run.common.definition.modifiedFlag, "0");
  run.ExpectClean();
}

TEST(RecordDialogue, ADateIsAskedForInTheFormItIsTypedIn) {
  struct Case {
    int format;
    const char* typed;
    const char* hint;
  };
  const Case cases[] = {
      {0, "150388", "Enter BORN............ (DDMMYY, * = today)"},
      {2, "19880315", "Enter BORN............ (YYYYMMDD, * = today)"},
      {4, "MAR1588", "Enter BORN............ (MMMDDYY, * = today)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hint);
    QuickRun run;
    run.common.dateFormat = c.format;
    run.common.monthNames[3] = "Mar";
    run.Run(std::string("1Y"
                        "K1{Enter}"
                        "Smith{Enter}") +
            c.typed +
            "{Enter}{Esc}2"
            "{Esc}{Esc}");
    EXPECT_TRUE(run.log.Saw(c.hint));
    EXPECT_EQ(run.Masters(), std::vector<std::string>{"K1|Smith|15.3.1988|0|0"});
  }
}

TEST(RecordDialogue, FindsByKeyAndByPrefixAndStepsToTheEnd) {
  QuickRun run;
  AddRecords(run.dos, run.common, {Master("ABLE"), Master("BALL"), Master("BAKER")});
  run.Run(
      "1"
      "F{Enter}"
      "FBALL{Enter}"
      "FBA*{Enter}"
      "N"
      "N"
      "N"
      "{Esc}{Esc}");
  // Nothing typed at the find is no search.
  EXPECT_FALSE(run.log.Saw("was not found"));
  EXPECT_TRUE(run.log.SawInOrder({"KEY.............:ABLE", "KEY.............:BALL",
                                  "KEY.............:BAKER", "KEY.............:BALL",
                                  "There is no further record.", "F find  T first  A add:"}));
  EXPECT_TRUE(run.log.Saw("N next D delete 1-2 detail file: (Esc to go back)"));
  run.ExpectClean();
}

TEST(RecordDialogue, NotFoundLeadsToAddAndADuplicateKeyIsWarnedButAllowed) {
  QuickRun run;
  AddRecords(run.dos, run.common, {Master("ABLE", "First")});
  // Find ZED: not found, add it? yes. Typing ABLE again: warned, yes. The
  // name is entered, Esc at the date, answer 2 stores the record at once.
  run.Run(
      "1"
      "FZED{Enter}"
      "Y"
      "ABLE{Enter}"
      "Y"
      "Second{Enter}"
      "{Esc}2"
      "{Esc}{Esc}");
  EXPECT_TRUE(
      run.log.SawInOrder({"ZED was not found. Add it now?", "ABLE already exists. Add another"}));
  std::vector<std::string> masters = run.Masters();
  std::sort(masters.begin(), masters.end());
  EXPECT_EQ(masters, (std::vector<std::string>{"ABLE|First|1.2.1990|7|1.25", "ABLE|Second|-|0|0"}));
  run.ExpectClean();
}

TEST(RecordDialogue, InterruptedAddGoesOnOrIsAbandoned) {
  QuickRun run;
  // Esc at the date, answer 1: the fields so far are shown, the date asked
  // again; Esc at the count and Esc in the menu abandon the record.
  run.Run(
      "1Y"
      "K9{Enter}"
      "Nine{Enter}"
      "{Esc}1{Space}"
      "010101{Enter}"
      "{Esc}{Esc}"
      "N{Esc}");
  EXPECT_TRUE(run.log.SawInOrder(
      {"NAME............:Nine", "Press the space bar", "Enter BORN", "1 go on entering"}));
  EXPECT_TRUE(run.Masters().empty());
  EXPECT_TRUE(run.WentToMenu());
  run.ExpectClean();
}

TEST(RecordDialogue, ChangesFieldsButNeverTheKey) {
  QuickRun run;
  AddRecords(run.dos, run.common, {Master("ABLE", "Old")});
  run.Run(
      "1"
      "C1{Enter}{Space}"          // the key field: refused, asked again
      "2{Enter}New{Enter}"        // by number
      "CNAM{Enter}YNewer{Enter}"  // by name prefix, confirmed
      // Refused entries are asked again at once, without a key wait.
      "C3{Enter}310287{Enter}290288{Enter}"        // an invalid date
      "C5{Enter}1234567{Enter}-0.5{Enter}"         // too wide for the field
      "C4{Enter}12-3{Enter}1.2.5{Enter}12{Enter}"  // not one number
      "{Esc}{Esc}");
  EXPECT_EQ(run.Masters(), std::vector<std::string>{"ABLE|Newer|29.2.1988|12|-0.5"});
  // A refused value is said on the row of the question asked again; the
  // key field's refusal waits for the space bar before the field choice.
  for (const char* said : {"This field cannot hold that number. Enter PRICE",
                           "That is not a date. Enter BORN", "That is not a number. Enter COUNT",
                           "That field cannot be changed here. Press the space bar to continue."}) {
    EXPECT_TRUE(run.log.Saw(said)) << said;
  }
  EXPECT_FALSE(run.log.Saw("number. Press the space bar"));
  EXPECT_FALSE(run.log.Saw("date. Press the space bar"));
  // The value a field holds is shown above its entry.
  EXPECT_TRUE(run.log.Saw("Now: Old\n>"));
  EXPECT_TRUE(run.log.Saw("Now: New\n>"));
  // Changing values in place does not mark the database modified.
  EXPECT_EQ(run.dos.FileBytes("B:QT.DEF")[kDefModifiedFlag], '0');
  run.ExpectClean();
}

TEST(RecordDialogue, ADecimalCommaIsThePointAndAnEntryThatIsNoNumberIsSaidToBeNone) {
  QuickRun run;
  AddRecords(run.dos, run.common, {Master("ABLE", "Old")});
  run.Run(
      "1"
      "FABLE{Enter}"
      "C5{Enter}1,5{Enter}"                      // a decimal comma
      "C4{Enter}5-3{Enter}1.2.3{Enter}8{Enter}"  // not one number
      "{Esc}{Esc}");
  EXPECT_EQ(run.Masters(), std::vector<std::string>{"ABLE|Old|1.2.1990|8|1.5"});
  EXPECT_TRUE(run.log.Saw("That is not a number. Enter COUNT"));
  EXPECT_FALSE(run.log.Saw("cannot hold"));
  run.ExpectClean();
}

TEST(RecordDialogue, AnAllBlankKeyIsRefusedAtAddAndTheKeyAskedAgain) {
  QuickRun run;
  // Nothing typed, then blanks: refused both times; then a key, and Esc at
  // the name stores the record at once.
  run.Run(
      "1Y"
      "{Enter}"
      "   {Enter}"
      "K1{Enter}"
      "{Esc}2"
      "{Esc}{Esc}");
  EXPECT_EQ(run.Masters(), std::vector<std::string>{"K1||-|0|0"});
  EXPECT_TRUE(run.log.Saw("A record needs a key. Enter KEY"));
  run.ExpectClean();
}

TEST(RecordDialogue, DeletingAMasterFreesItsDetailsAndMovesTheLastRecordIntoTheHole) {
  QuickRun run;
  MasterSpec a = Master("A1");
  a.details[1] = {{Date(1, 1, 2026), "Apple", Number(1)}, {Date(2, 1, 2026), "Pear", Number(2)}};
  a.details[2] = {{"note a"}};
  MasterSpec b = Master("B2");
  b.details[1] = {{Date(3, 1, 2026), "Plum", Number(3)}};
  MasterSpec c = Master("C3");
  c.details[1] = {{Date(4, 1, 2026), "Fig", Number(4)}};
  c.details[2] = {{"note c1"}, {"note c2"}};
  AddRecords(run.dos, run.common, {a, b, c});
  run.Run(
      "1"
      "DY"
      "{Esc}{Esc}");
  EXPECT_TRUE(run.log.SawInOrder({"Delete the record A1", "The record has been deleted."}));
  const std::vector<std::string> masters = run.Masters();
  ASSERT_EQ(masters.size(), 2u);
  EXPECT_EQ(masters[0].substr(0, 3), "B2|");
  EXPECT_EQ(run.Details("C3", 1), std::vector<std::string>{"4.1.2026|Fig|4"});
  EXPECT_EQ(run.Details("C3", 2), (std::vector<std::string>{"note c2", "note c1"}));
  EXPECT_EQ(run.Details("B2", 1), std::vector<std::string>{"3.1.2026|Plum|3"});
  // C3 now lives in record 1; record 3 is vacated.
  const DatabaseDefinition& def = run.common.definition;
  const std::string master = run.dos.FileBytes("B:QT.DA0");
  const size_t length = static_cast<size_t>(def.masterRecordLength);
  EXPECT_EQ(master.substr(13, 2), "C3");
  EXPECT_EQ(master[2 * length], 'D');
  EXPECT_EQ(def.masterCount, 2);
  EXPECT_EQ(def.detail[1].detailCount, 2);
  EXPECT_EQ(def.detail[2].detailCount, 2);
  EXPECT_GT(def.detail[1].freeHead, 0);
  run.ExpectClean();
}

TEST(RecordDialogue, EscAtAQuestionTakesTheAnswerThatChangesNothing) {
  QuickRun run;
  AddRecords(run.dos, run.common, {Master("A1"), Master("B2")});
  // Esc at "Delete?", then at "not found, add it now?", then at the
  // question whether to add a second record under a key in use.
  run.Run(
      "1"
      "D{Esc}"
      "FZED{Enter}{Esc}"
      "AA1{Enter}{Esc}"
      "{Esc}{Esc}");
  EXPECT_TRUE(
      run.log.SawInOrder({"Delete the record A1", "ZED", "Add another record with the same key?"}));
  EXPECT_TRUE(run.WentToMenu());
  EXPECT_EQ(run.Masters().size(), 2u);
  EXPECT_EQ(run.common.definition.masterCount, 2);
  run.ExpectClean();
}

TEST(RecordDialogue, RefusesToAddWhenTheDataDriveIsFull) {
  QuickRun run;
  run.dos.SetFreeSpace('B', 2);
  run.Run("1Y{Space}N{Esc}");
  EXPECT_TRUE(run.log.Saw("The disk is full on drive B:"));
  EXPECT_TRUE(run.Masters().empty());
  run.ExpectClean();
}

TEST(RecordDialogue, WithoutDetailFilesTheMasterMenuOffersNoDigits) {
  QuickRun run;
  run.common = MakeFixture(run.dos, {{0, 8, 'C', "KEY"}, {0, 12, 'C', "NAME"}}, "");
  AddRecords(run.dos, run.common, {MasterSpec{{"ABLE", "Able"}, {}}});
  // "1" at the master menu of a shown record is refused with the bell.
  run.Run(
      "1"
      "1"
      "{Esc}{Esc}");
  EXPECT_GE(run.kernel->bellCount(), 1);
  EXPECT_TRUE(run.log.Saw("N next D delete: (Esc to go back)"));
  EXPECT_FALSE(run.log.Saw("detail file"));
  EXPECT_FALSE(run.SawError());
  EXPECT_TRUE(run.WentToMenu());
  run.ExpectClean();
}

TEST(RecordDialogue, AFailedWriteIsReportedAndLeavesTheDatabaseMarkedInUse) {
  QuickRun run;
  // The modified mark reaches the definition file; the next write fails.
  run.faults.FailWritesAfter(1, vko::kDiskFull);
  run.Run(
      "1Y"
      "K1{Enter}"
      "Name{Enter}{Esc}2"
      "{Space}");
  run.faults.ClearFaults();
  EXPECT_TRUE(run.log.Saw("The disk is full on drive B:"));
  EXPECT_TRUE(run.WentToMenu());
  EXPECT_EQ(run.dos.FileBytes("B:QT.DEF")[kDefModifiedFlag], '1');
  CheckOptions options;
  options.modifiedExpected = true;
  const CheckReport report = CheckDatabase(run.dos, "B:", "QT", options);
  for (const std::string& p : report.problems) ADD_FAILURE() << p;
}

// Said when the dialogue opens, before a record is typed.
TEST(RecordDialogue, AMasterFileThatMayOnlyBeReadIsRefusedAtOnceNamingItAndChangesNothing) {
  QuickRun run;
  run.dos.SetReadOnly("B:QT.DA0");
  const std::string def = run.dos.FileBytes("B:QT.DEF");
  const std::string index = run.dos.FileBytes("B:QT.INX");
  run.Run(
      "1"
      "{Space}");
  EXPECT_TRUE(run.SawError());
  EXPECT_TRUE(run.log.Saw("The file concerned: B:QT.DA0"));
  EXPECT_TRUE(run.log.Saw("It may only be read: allow writing it (chmod u+w) and start again."));
  EXPECT_TRUE(run.WentToMenu());
  EXPECT_EQ(run.dos.FileBytes("B:QT.DEF"), def);
  EXPECT_EQ(run.dos.FileBytes("B:QT.INX"), index);
  run.dos.SetReadOnly("B:QT.DA0", false);
  run.ExpectClean();
}

TEST(RecordDialogue, ADatabaseMarkedInUseOnDiskIsRefusedAndLeftAsItWas) {
  QuickRun run;
  run.common = MakeFixture(run.dos, {{0, 8, 'C', "KEY"}, {0, 12, 'C', "NAME"}}, "");
  AddRecords(run.dos, run.common, {MasterSpec{{"ABLE", "Able"}, {}}});
  // Another program's failed change left the mark; the common block still says "0".
  std::string def = run.dos.FileBytes("B:QT.DEF");
  def[kDefModifiedFlag] = '1';
  run.dos.SetFile("B:QT.DEF", def);
  const std::string master = run.dos.FileBytes("B:QT.DA0");
  run.Run("{Space}");
  EXPECT_TRUE(run.log.Saw("not closed properly. Repair it with R (Recover) in the menu."));
  EXPECT_FALSE(run.SawError());
  // Straight back to the menu: no question for a next module.
  EXPECT_FALSE(run.log.Saw("Next program"));
  EXPECT_TRUE(run.WentToMenu());
  EXPECT_EQ(run.dos.FileBytes("B:QT.DEF"), def);
  EXPECT_EQ(run.dos.FileBytes("B:QT.DA0"), master);
}

}  // namespace
}  // namespace vko::quick::testing
