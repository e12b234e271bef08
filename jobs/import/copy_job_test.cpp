/*
 * Runs whole imports against a small database held in memory and compares the log lines, the
 * counts and the records afterwards with what each input should give. A test seeds masters
 * straight through the engine, hands input text and a specification to the import, and reads the
 * database back as lines of text. Every import that returns is followed by a consistency check of
 * the files, so the tests cover the key index and the chains as well as the values. The database
 * and the observer's settings live on from one import to the next within a test, so a later import
 * starts from what the earlier one left.
 */
#include "jobs/import/copy_job.h"

#include <algorithm>

#include <gtest/gtest.h>

#include "engine/engine.h"
#include "engine/repair/check_database.h"
#include "jobs/import/copy_test_support.h"
#include "platform/memory_dos.h"
#include "platform/run_time_error.h"
#include "tests/support/database_builder.h"
#include "values/format_number.h"
#include "values/mbf.h"
#include "values/value_codec.h"

namespace vko::importing {
namespace {

// A number as shown, without the blank of its sign position.
std::string Shown(double value, int decimals) {
  std::string text = NumberText(value, decimals);
  // Only a blank is dropped, so a negative number keeps its sign: -0.5 with two decimals stays
  // "-0.50".
  return text[0] == ' ' ? text.substr(1) : text;
}

using testing::ReaderOf;
using testing::SpecOf;

// SHOP: KEY (C 6), NAME (C 10), AMOUNT (2, width 8), WHEN (D) in the master;
// detail file 1, ascending on ITEM (C 4), with QTY (0, width 5).
class CopyJob : public ::testing::Test {
 protected:
  CopyJob() : db(MakeShop()) {
    style.monthNames = MonthNamesFromText(kDefaultMonthNames);
    style.today = db.todayDate;
  }

  DatabaseValues MakeShop() {
    // Fields are numbered in this order across both files: KEY 1, NAME 2, AMOUNT 3, WHEN 4, ITEM
    // 5, QTY 6. The column lists given to SpecOf and the field numbers in Add and Dump rely on it,
    // so a field put in between would shift them all.
    return testing::MakeDatabase(dos, "SHOP",
                                 {{0, 6, 'C', "KEY"},
                                  {0, 10, 'C', "NAME"},
                                  {0, 8, '2', "AMOUNT"},
                                  {0, 8, 'D', "WHEN"},
                                  {1, 4, 'C', "ITEM"},
                                  {1, 5, '0', "QTY"}},
                                 "A");
  }

  struct Observer : CopyObserver {
    // Lines are kept as rendered text, so the tests pin the wording the user sees and not just the
    // kind of line.
    void Log(const CopyLogLine& line) override { lines.push_back(RenderLogLine(line, {}, "B:")); }
    // The count goes up before the comparison, so the first record is 1 and a stopAfter of 0 never
    // stops a run.
    bool Interrupted() override { return ++records == stopAfter; }
    int FreeSpace() override {
      ++spaceAsked;
      if (!spaces.empty()) {
        // The answer taken replaces `space`, so once the list is used up its last entry goes on
        // being given. After {8, 7, 5, 2} the observer stays at 2 until a test sets `space` again.
        space = spaces.front();
        spaces.erase(spaces.begin());
      }
      return space;
    }
    std::vector<int> spaces;  // the answers to come, then `space` again
    int spaceAsked = 0;
    std::vector<std::string> lines;
    int records = 0;
    int stopAfter = 0;
    int space = 1000;
  };

  // An empty SHOP again.
  void Fresh() {
    for (const std::string& name : dos.AllFiles()) dos.Delete(name);
    db = MakeShop();
  }

  // Imports `input` read as `spec` describes; the database checks clean after.
  Result<CopyOutcome> Import(const CopySpec& spec, std::string input) {
    // Lines and records start anew so that expectations and stopAfter refer to this import alone.
    // stopAfter, space, spaces and spaceAsked carry over, and a test that imports twice has to set
    // them itself.
    observer.lines.clear();
    observer.records = 0;
    const std::unique_ptr<CopyInput> in = MakeTextInput(ReaderOf(std::move(input)), spec);
    Result<CopyOutcome> r = RunCopy(dos, db, spec, *in, style, observer);
    // When RunCopy throws, this check is not reached; a test that expects an exception must look
    // at the files itself.
    const CheckReport check = CheckDatabase(dos, "B:", "SHOP");
    // The streamed part is evaluated only when the expectation fails, so front() is not called on
    // the empty list of a clean database.
    EXPECT_TRUE(check.clean()) << check.problems.front();
    return r;
  }

  void Add(const std::string& key, const std::string& name, double amount,
           const std::vector<std::string>& items = {}) {
    // Writes through the engine and not through an import, so the starting records don't depend on
    // the code under test. The master is written before its details are linked, because each link
    // names the master's record number. Items are passed padded to the four characters of ITEM, as
    // in "X   ".
    Engine e(dos, db);
    e.OpenDatabase();
    e.SelectDetailFile(1);
    testing::AddEntry(e, key);
    e.SetFieldBytes(2, name);
    e.SetFieldNumber(3, amount);
    e.SetFieldBytes(4, EmptyDate());
    e.WriteMaster();
    for (const std::string& item : items) testing::Link(e, e.masterRecord(), 1, item);
    e.CloseDatabase();
  }

  // Each master as "KEY|NAME|AMOUNT|WHEN" with its details " ITEM|QTY".
  std::vector<std::string> Dump() {
    Engine e(dos, db);
    e.OpenDatabase();
    e.SelectDetailFile(1);
    std::vector<std::string> out;
    // Masters come out by record number, which is the order they were added in and not key order;
    // details follow in the order of their chain. This is why a newly added master is expected at
    // the end of a dump even when its key sorts earlier.
    for (int r = 1; r <= db.definition.masterCount; ++r) {
      e.ReadMaster(static_cast<int16_t>(r));
      const DateParts d = UnpackDate(e.FieldBytes(4));
      out.push_back(std::string(TrimRight(e.FieldBytes(1))) + "|" +
                    std::string(TrimRight(e.FieldBytes(2))) + "|" + Shown(e.FieldNumber(3), 2) +
                    "|" +
                    (d.year ? std::to_string(d.year + 1900) + "-" + std::to_string(d.month) + "-" +
                                  std::to_string(d.day)
                            : ""));
      for (e.FirstDetail(); e.detail().valid(); e.NextDetail()) {
        out.push_back(" " + std::string(TrimRight(e.FieldBytes(5))) + "|" +
                      Shown(e.FieldNumber(6), 0));
      }
    }
    e.CloseDatabase();
    return out;
  }

  // Must stay declared before `db`: members are built in this order, and MakeShop already uses the
  // drives when `db` is initialised.
  MemoryDos dos{"AB", 'A'};
  DatabaseValues db;
  DateStyle style;
  Observer observer;
};

using Lines = std::vector<std::string>;

// The two input records take one path each: OLD is there and goes by `found`, NEW is not and goes
// by `notFound`. Action 3 leaves no log line at all, which is why the pairs 3,4 and 2,3 expect one
// line for two records. Action 2 for a key that exists adds a second master under the same key and
// leaves the first as it was.
TEST_F(CopyJob, TheMasterActionsForFoundAndNotFoundKeys) {
  const struct {
    int found, notFound;
    Lines log;
    Lines dump;
  } cases[] = {
      {1,
       2,
       {"Master record OLD updated.", "Master record NEW added."},
       {"OLD|Anna|5.00|", "NEW|Bert|7.00|"}},
      {4,
       2,
       {"Master record OLD already exists. ****", "Master record NEW added."},
       {"OLD|Old|1.00|", "NEW|Bert|7.00|"}},
      {3, 4, {"Master record NEW was not found. ****"}, {"OLD|Old|1.00|"}},
      {1,
       1,
       {"Master record OLD updated.", "Master record NEW was not found."},
       {"OLD|Anna|5.00|"}},
      {2, 3, {"Master record OLD added."}, {"OLD|Old|1.00|", "OLD|Anna|5.00|"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.found) + "," + std::to_string(c.notFound));
    Fresh();
    Add("OLD", "Old", 1);
    CopySpec spec = SpecOf(1, "1 2 3");
    spec.masterFound = c.found;
    spec.masterNotFound = c.notFound;
    Result<CopyOutcome> r = Import(spec, "OLD,Anna,5\r\nNEW,Bert,7\r\n");
    ASSERT_TRUE(r) << r.problem();
    EXPECT_EQ(observer.lines, c.log);
    EXPECT_EQ(Dump(), c.dump);
    // Both records count as read, whatever their action did with them.
    EXPECT_EQ(r.value().counts.read, 2);
  }
}

// The amounts add up to 10 + 2.5 + 0.125 = 12.625, shown as 12.63. The name grows to "Anna Smith",
// which fills its 10 characters, and then to "Anna Smith Jr" with 13, of which the last 10 remain:
// "a Smith Jr".
TEST_F(CopyJob, OperationsCombineWithTheOldValuesAndDatesAreRead) {
  Add("A", "Anna", 10);
  CopySpec spec = SpecOf(1, "1 2:+ 3:+ 4");
  spec.dateFormat = 5;
  Result<CopyOutcome> r = Import(spec, "A,Smith,2.5,24-12-2026\r\nA,Jr,0.125,31-02-2026\r\n");
  ASSERT_TRUE(r);
  // The appended text keeps its end when the field is full; the date that
  // does not read leaves the one before.
  EXPECT_EQ(Dump(), (Lines{"A|a Smith Jr|12.63|2026-12-24"}));
  EXPECT_EQ(observer.lines[1], "Input record 2, column 4: This date cannot be read: 31-02-2026");
  // The second record still counts as an update: a value not taken skips its own column only, and
  // the name and amount were written.
  EXPECT_EQ(r.value().counts.mastersUpdated, 2);
}

// Only the third amount reaches A: 10 + 2612.13 = 2622.13. The blank date of B is not an
// unreadable one; it logs nothing and stores the empty date.
TEST_F(CopyJob, ValuesThatDoNotReadAreLoggedAndLeaveTheFieldAsItWas) {
  Add("A", "Anna", 10);
  CopySpec spec = SpecOf(1, "1 3:+ 4");
  spec.dateFormat = 5;
  Result<CopyOutcome> r = Import(spec,
                                 "A,abc,24-12-2026\r\n"
                                 "A,12x,31-02-2026\r\n"
                                 "A,\"2612,13\",24-12-2026\r\n"
                                 "B,1.234,\r\n");
  ASSERT_TRUE(r);
  EXPECT_EQ(
      observer.lines,
      (Lines{"Input record 1, column 2: This is not one number, the field keeps its value: abc",
             "Master record A updated.",
             "Input record 2, column 2: This is not one number, the field keeps its value: 12x",
             "Input record 2, column 3: This date cannot be read: 31-02-2026",
             "Master record A updated.", "Master record A updated.", "Master record B added."}));
  // A decimal comma reads as the point; the date of record 2 kept the one before.
  EXPECT_EQ(Dump(), (Lines{"A|Anna|2622.13|2026-12-24", "B||1.23|"}));
  // The three are "abc", "12x" and the 31st of February.
  EXPECT_EQ(r.value().counts.valuesNotTaken, 3);
  EXPECT_EQ(RenderCounts(r.value().counts, CopyWords{}).back(), "Values not taken: 3");
}

// Carl is looked for among all masters of the key SAME. The walk through the key index passes Anna
// and Bert and ends at SAMER, because keys are compared padded to the full field width, "SAME  "
// against "SAMER ". So Carl is added, and the Bert under SAMER keeps his 3.00.
TEST_F(CopyJob, AnIdentifyingColumnTellsMastersOfOneKeyApart) {
  Add("SAME", "Anna", 1);
  Add("SAME", "Bert", 2);
  Add("SAMER", "Bert", 3);
  Result<CopyOutcome> r =
      Import(SpecOf(1, "1 2:? 3"), "SAME,Bert,20\r\nSAME,Carl,30\r\nSAME,Anna,10\r\n");
  ASSERT_TRUE(r);
  EXPECT_EQ(observer.lines,
            (Lines{"Master record SAME Bert updated.", "Master record SAME Carl added.",
                   "Master record SAME Anna updated."}));
  EXPECT_EQ(Dump(), (Lines{"SAME|Anna|10.00|", "SAME|Bert|20.00|", "SAMER|Bert|3.00|",
                           "SAME|Carl|30.00|"}));
}

// The QTY of X starts at 0 and becomes 5 and then 6, while the AMOUNT of A is replaced four times
// and ends at 6. The 9 of the fourth record goes nowhere, since without a detail key there is no
// detail to put it in.
TEST_F(CopyJob, DetailsAreAddedUpdatedAndReportedUnderTheirMaster) {
  Add("A", "Anna", 1, {"X   "});
  CopySpec spec = SpecOf(1, "1 3 5 6:+", 1);
  Result<CopyOutcome> r = Import(spec, "A,2,X,5\r\nA,3,Y,1\r\nB,4,Z,2\r\nA,5,,9\r\nA,6,X,1\r\n");
  ASSERT_TRUE(r);
  EXPECT_EQ(observer.lines, (Lines{"Master record A updated.", "Detail record X updated.",
                                   "Master record A updated.", "Detail record Y added.",
                                   "Master record B added.", "Detail record Z added.",
                                   "Master record A updated.",  // blank detail key: the master only
                                   "Master record A updated.", "Detail record X updated."}));
  EXPECT_EQ(Dump(), (Lines{"A|Anna|6.00|", " X|6", " Y|1", "B||4.00|", " Z|2"}));
  const CopyCounts& n = r.value().counts;
  // In order: five records read, B added, A updated four times, Y and Z added, X updated twice.
  EXPECT_EQ(std::vector<int>(
                {n.read, n.mastersAdded, n.mastersUpdated, n.detailsAdded, n.detailsUpdated}),
            std::vector<int>({5, 1, 4, 2, 2}));

  // With both detail actions 2 a detail is added even when one is there.
  spec.detailFound = kActionAdd;
  ASSERT_TRUE(Import(spec, "A,7,X,3\r\n"));
  // The new X stands before the older one, so a record with an equal ITEM goes in front of those
  // already in the chain.
  EXPECT_EQ(Dump(), (Lines{"A|Anna|7.00|", " X|3", " X|6", " Y|1", "B||4.00|", " Z|2"}));
}

// The master's update waits for the detail action: a report leaves the
// master as it is on disk, also when later records read other masters, and
// its log line says so.
TEST_F(CopyJob, ADetailReportLeavesTheUpdatedMasterUnchanged) {
  Add("A", "Anna", 1, {"X   "});
  Add("B", "Bert", 2);
  CopySpec spec = SpecOf(1, "1 3 5", 1);
  spec.detailFound = kActionReport;
  spec.detailNotFound = kActionReport;
  Result<CopyOutcome> r = Import(spec, "A,9,X\r\nB,8,Q\r\nA,7,\r\n");
  ASSERT_TRUE(r);
  // The new amount is in the engine's record by the time the detail action is known; it is
  // discarded before the update is logged, so the line says unchanged and the count leaves it out.
  // The third record has no detail key, hence no report, and its 7 is written.
  EXPECT_EQ(observer.lines,
            (Lines{"Master record A left unchanged.", "Detail record X already exists. ****",
                   "Master record B left unchanged.", "Detail record Q was not found. ****",
                   "Master record A updated."}));
  EXPECT_EQ(Dump(), (Lines{"A|Anna|7.00|", " X|0", "B|Bert|2.00|"}));
  EXPECT_EQ(r.value().counts.mastersUpdated, 1);
}

TEST_F(CopyJob, DetailActionOneForAMissingDetailChangesNothing) {
  Add("A", "Anna", 1);
  // No column besides the key goes into the master, so its line says unchanged although its action
  // is an update.
  CopySpec spec = SpecOf(1, "1 5 6", 1);
  spec.detailNotFound = kActionUpdate;
  ASSERT_TRUE(Import(spec, "A,X,5\r\n"));
  EXPECT_EQ(observer.lines,
            (Lines{"Master record A left unchanged.", "Detail record X was not found."}));
  EXPECT_EQ(Dump(), (Lines{"A|Anna|1.00|"}));
}

TEST_F(CopyJob, ACancelStopsAfterTheRecordAndKeepsWhatWasDone) {
  std::string input;
  for (int i = 1; i <= 15; ++i) input += "K" + std::to_string(i) + "," + std::to_string(i) + "\r\n";
  observer.stopAfter = 2;
  Result<CopyOutcome> r = Import(SpecOf(1, "1 3"), input);
  ASSERT_TRUE(r);
  EXPECT_EQ(r.value().end, CopyEnd::Cancelled);
  // All 11 were read before the first was worked on, so the count is higher than the two records
  // that were done.
  EXPECT_EQ(r.value().counts.read, 11);  // the batch read ahead
  EXPECT_EQ(Dump(), (Lines{"K1||1.00|", "K2||2.00|"}));

  // A master updated by the last record before the stop is written all the same.
  observer.stopAfter = 1;
  // The stop comes after K2, so K1 keeps its 1.00 although its record was already in the batch.
  ASSERT_TRUE(Import(SpecOf(1, "1 3"), "K2,9\r\nK1,8\r\n"));
  EXPECT_EQ(Dump(), (Lines{"K1||1.00|", "K2||9.00|"}));
}

TEST_F(CopyJob, TooLittleFreeSpaceStopsTheRunBeforeAnAdd) {
  Add("A", "Anna", 1);
  // One kilobyte below the minimum of 3. Master A exists and needs no space itself; it is the add
  // of detail X that stops the run. The change to A is discarded with it, so the record in hand
  // leaves nothing behind and B is not worked on.
  observer.space = 2;
  CopySpec spec = SpecOf(1, "1 3 5", 1);
  Result<CopyOutcome> r = Import(spec, "A,5,X\r\nB,6,Y\r\n");
  ASSERT_TRUE(r);
  EXPECT_EQ(r.value().end, CopyEnd::DiskFull);
  EXPECT_EQ(observer.lines,
            (Lines{"Master record A left unchanged.", "The disk is full on drive B:"}));
  EXPECT_EQ(Dump(), (Lines{"A|Anna|1.00|"}));
}

// The free space is asked again before the adds since the last answer could
// have used what it allowed: with little room before every add, with much
// only once for a run of adds.
TEST_F(CopyJob, FreeSpaceIsAskedAgainBeforeTheSpaceAllowedCouldBeUsed) {
  std::string input;
  for (int i = 1; i <= 20; ++i) input += "K" + std::to_string(i) + ",1\r\n";
  // K1, K2 and K3 are added on the answers 8, 7 and 5; the 2 given for K4 is below the minimum and
  // ends the run. That makes three adds and four questions.
  observer.spaces = {8, 7, 5, 2};
  Result<CopyOutcome> r = Import(SpecOf(1, "1 3"), input);
  ASSERT_TRUE(r);
  EXPECT_EQ(r.value().end, CopyEnd::DiskFull);
  EXPECT_EQ(r.value().counts.mastersAdded, 3);
  EXPECT_EQ(observer.spaceAsked, 4);

  Fresh();
  observer.spaces.clear();
  // Needed because the run before left `space` at its last answer, 2, which would stop this one at
  // its first add.
  observer.space = 30000;
  observer.spaceAsked = 0;
  r = Import(SpecOf(1, "1 3"), input);
  ASSERT_TRUE(r);
  EXPECT_EQ(r.value().counts.mastersAdded, 20);
  EXPECT_EQ(observer.spaceAsked, 1);
}

TEST_F(CopyJob, ADatabaseInUseOrASpecThatDoesNotFitIsRefusedBeforeTheRun) {
  {
    // The lock lasts to the end of this block. Held any longer, it would still be in place for the
    // import below, which is to be refused for its specification alone.
    const auto held = dos.LockDatabase("B:SHOP");
    EXPECT_NE(Import(SpecOf(1, "1 3"), "A,1\r\n").problem().find("in use"), std::string::npos);
  }
  // The database has six fields, so target 9 in the second column does not exist.
  EXPECT_NE(Import(SpecOf(1, "1 9"), "A,1\r\n").problem().find("column 2"), std::string::npos);
  EXPECT_EQ(Dump(), Lines{});
}

// A file the user may only read refuses the run before a record is read.
TEST_F(CopyJob, AFileThatMayOnlyBeReadIsRefusedBeforeTheRun) {
  Add("A", "Anna", 1);
  const std::string before = dos.FileBytes("B:SHOP.DA0");
  // Each file is tried alone, the other one being writable. The detail file must refuse the run up
  // front as well; otherwise A's master could be changed before its detail failed.
  for (const char* file : {"B:SHOP.DA0", "B:SHOP.DA1"}) {
    SCOPED_TRACE(file);
    dos.SetReadOnly(file);
    try {
      (void)Import(SpecOf(1, "1 3 5", 1), "A,5,X\r\nB,6,Y\r\n");
      // Reached only when the import returns without throwing.
      ADD_FAILURE() << "no refusal";
    } catch (const RunTimeError& e) {
      EXPECT_EQ(e.number, kPermissionDenied);
      EXPECT_EQ(e.file, file);
    }
    EXPECT_TRUE(observer.lines.empty());
    // Lifted again so that the next round meets only its own read-only file.
    dos.SetReadOnly(file, false);
  }
  EXPECT_EQ(dos.FileBytes("B:SHOP.DA0"), before);
}

// Damaged or hostile input: the run takes what it can, logs what it cannot,
// and leaves a database that checks clean (Import checks it).
TEST_F(CopyJob, BadInputNeverDamagesTheDatabase) {
  std::string garbage;
  // 7919 is odd, so each stretch of 256 steps yields every byte value once, control characters,
  // quotes and 255 included. The sequence is the same on every run, and a failure can be repeated.
  for (int i = 0; i < 3000; ++i) garbage += static_cast<char>((i * 7919) % 256);
  // Keys are cut to the six characters of KEY: an unterminated quote swallows the rest of its
  // input and leaves "A,unte", and a megabyte of "L" leaves "LLLLLL". In the format 4 case rows
  // are taken as they come, Y9 before Y5, and the cell in column 7 lies beyond the three columns
  // and is ignored.
  const struct {
    int format;
    std::string input;
    Lines dump;
    std::string logged = {};  // a line the log must hold
  } cases[] = {
      {1, "\"A,unterminated\r\nB,2\r\n", {"A,unte||0.00|"}},
      {1, std::string(1 << 20, 'L') + ",1\r\n", {"LLLLLL||1.00|"}},
      {1,
       "A,1E300\r\n",
       {"A||0.00|"},
       "Input record 1, column 2: This number does not fit its field (0 stored): 1E300"},
      {1,
       "A,5,notadate\r\n",
       {"A||5.00|"},
       "Input record 1, column 3: This date cannot be read: notadate"},
      {1, ",5,\r\n   ,6,\r\n", {}, "An input record without a usable key was left out."},
      // Bytes 255 alone mark the key index's empty slots.
      {1,
       "\xFF\xFF\xFF\xFF\xFF\xFF,5,\r\nB,6,\r\n",
       {"B||6.00|"},
       "An input record without a usable key was left out."},
      {5,
       "TABLE\r\n0,1\r\n\"\"\r\n-1,0\r\nBOT\r\n1,0\r\n\"A\"\r\n-1,0\r\nBOT\r\n"
       "1,0\r\n\"B\"\r\n0,2\r\nV\r\n-1,0\r\nEOD\r\n",
       {"A||0.00|", "B||2.00|"}},
      // A sheet saved with a decimal comma: every tuple is read, the number whole.
      {5,
       "TABLE\r\n0,1\r\n\"\"\r\n-1,0\r\nBOT\r\n1,0\r\n\"A\"\r\n0,2612,13\r\nV\r\n-1,0\r\nBOT\r\n"
       "1,0\r\n\"B\"\r\n0,-0,5\r\nV\r\n-1,0\r\nBOT\r\n1,0\r\n\"C\"\r\n0,1,5\r\nV\r\n-1,"
       "0\r\nEOD\r\n",
       {"A||2612.13|", "B||-0.50|", "C||1.50|"}},
      {4,
       "C;Y9;X1;K\"Z\"\r\nC;X2;K3\r\nC;Y5;X1;K\"Y\"\r\nC;Y5;X7;K9\r\n",
       {"Z||3.00|", "Y||0.00|"}},
      {1, garbage, {}},
      {4, garbage, {}},
      {5, garbage, {}},
  };
  for (const auto& c : cases) {
    // Cut to 40 characters, as one of the inputs is over a megabyte long.
    SCOPED_TRACE(c.input.substr(0, 40));
    Fresh();
    CopySpec spec = SpecOf(c.format, "1 3 4");
    spec.dateFormat = 5;
    Result<CopyOutcome> r = Import(spec, c.input);
    ASSERT_TRUE(r) << r.problem();
    // What garbage turns into is not pinned down. Those cases ask only that the run returns a
    // result and that the check in Import finds the database consistent.
    if (c.input != garbage) {
      EXPECT_EQ(Dump(), c.dump);
    }
    if (!c.logged.empty()) {
      EXPECT_NE(std::find(observer.lines.begin(), observer.lines.end(), c.logged),
                observer.lines.end());
    }
  }
}

}  // namespace
}  // namespace vko::importing
