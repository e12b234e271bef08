/*
 * Drives the engine through its public calls on a small SHOP database built in a FaultDos, and
 * checks statuses, buffer contents, the list of writes and the bytes left in the files. The
 * fixtures open a database, fill it through AddEntry and Link, and share one definition, common,
 * between the file builder and the engine. Later tests alter link bytes in the data files or let
 * writes fail after a set number, then require that the error is raised, that nothing more is
 * written and that the modified flag stays as the failed change left it. Order matters in each of
 * them: a master record is read before a detail file is selected, and a file is selected before
 * its records are used.
 */
#include "engine/engine.h"

#include <gtest/gtest.h>

#include <functional>

#include "engine/read_only.h"
#include "engine/repair/check_database.h"
#include "platform/run_time_error.h"
#include "tests/support/database_builder.h"
#include "values/mbf.h"
#include "values/value_codec.h"

namespace vko {
namespace {

using testing::AddEntry;
using testing::Chain;
using testing::FaultDos;
using testing::Link;
using testing::MakeShop;

// The result of EncodeMbf is dereferenced unchecked, so v must be a number it can encode.
std::string Number(double v) { return *EncodeMbf(v); }
// Builds the three storage bytes of a date: 2026, 5, 20 becomes 126, 5, 20. The year comes first,
// so comparing the bytes from the left gives date order.
std::string Date(int year, int month, int day) {
  return {static_cast<char>(year - 1900), static_cast<char>(month), static_cast<char>(day)};
}

// Starts each test on master record 1, ANNA, who has records in all four detail files, while BERT
// has none. The values are linked out of order where a file is sorted by number or date, so a
// chain that merely kept the order of entry would show.
class RecordsTest : public ::testing::Test {
 protected:
  // Members are built in the order they are declared: MakeShop needs dos, and the engine needs
  // both dos and the definition. Changing the order would hand the engine objects not yet
  // constructed.
  FaultDos dos;
  DatabaseValues common = MakeShop(dos);
  Engine e{dos, common};

  void SetUp() override {
    ASSERT_EQ(e.OpenDatabase(), OpenStatus::Opened);
    AddEntry(e, "ANNA");
    for (const char* v : {"BBB", "DDD", "FFF"}) Link(e, 1, 1, v);
    for (const char* v : {"p1", "p2"}) Link(e, 1, 2, v);
    for (double v : {300.0, -5.0, 2.0}) Link(e, 1, 3, Number(v));
    for (int d : {3, 20, 11}) Link(e, 1, 4, Date(2026, 5, d));
    AddEntry(e, "BERT");  // no detail records
    // Adding BERT came last, so ANNA is read again to make her chains the ones the tests walk.
    e.ReadMaster(1);
  }

  // File k must be the selected one, as FieldBytes refuses a field of another detail file. The
  // copy into a string matters because FieldBytes returns a view, which would not keep its text
  // once the buffer is filled again.
  std::string First(int k) {
    return std::string(e.FieldBytes(common.definition.detail[k].firstField));
  }
};

TEST_F(RecordsTest, SelectingTheCurrentFileKeepsThePositionAnotherStartsAtTheHead) {
  e.SelectDetailFile(1);
  e.NextDetail();
  ASSERT_EQ(First(1), "DDD");
  e.SelectDetailFile(1);
  EXPECT_EQ(First(1), "DDD");
  // Selecting file 2 gives up the position in file 1, so the return to file 1 below lands on its
  // head BBB and not on DDD.
  e.SelectDetailFile(2);
  EXPECT_EQ(First(2), "p2");  // entry order: the newest first
  e.SelectDetailFile(1);
  EXPECT_EQ(First(1), "BBB");
}

TEST_F(RecordsTest, NextAtTheTailKeepsTheTailAndPreviousStillWorks) {
  e.SelectDetailFile(1);
  e.LastDetail();
  ASSERT_EQ(First(1), "FFF");
  // The record number is compared as well as the field, so the refused step must leave both the
  // position and the buffer alone.
  const int tail = e.detail().record;
  e.NextDetail();
  EXPECT_EQ(e.detail().status, StatusNoMore);
  EXPECT_EQ(e.detail().record, tail);
  EXPECT_EQ(First(1), "FFF");
  e.PreviousDetail();
  EXPECT_EQ(e.detail().status, StatusOk);
  EXPECT_EQ(First(1), "DDD");
  // The first of these two steps goes from DDD to BBB; the second finds no predecessor, reports
  // StatusNoMore and stays on BBB.
  e.PreviousDetail();
  e.PreviousDetail();
  EXPECT_EQ(e.detail().status, StatusNoMore);
  EXPECT_EQ(First(1), "BBB");
}

TEST_F(RecordsTest, ReadingADetailByNumberWalksOnFromItAndRefusesAFreedOne) {
  e.SelectDetailFile(1);
  e.NextDetail();
  const int16_t middle = e.detail().record;  // DDD
  // Moves away from DDD first, so that reading it by number has to change the current record.
  e.FirstDetail();
  e.ReadDetailAt(middle);
  EXPECT_EQ(First(1), "DDD");
  e.NextDetail();
  EXPECT_EQ(First(1), "FFF");
  // From DDD the step back must reach BBB, which shows that the read by number restored the
  // previous link too, not just the next one.
  e.ReadDetailAt(middle);
  e.PreviousDetail();
  EXPECT_EQ(First(1), "BBB");
  e.PreviousDetail();
  EXPECT_EQ(e.detail().status, StatusNoMore);
  e.ReadDetailAt(middle);
  e.DeleteDetail();
  // Caught by hand instead of with EXPECT_THROW, because the error number has to be checked as
  // well as the type.
  try {
    e.ReadDetailAt(middle);
    ADD_FAILURE() << "a freed record was read";
  } catch (const RunTimeError& err) {
    EXPECT_EQ(err.number, kDeviceError);
  }
}

TEST_F(RecordsTest, FindDetailByChainOrderAndFieldType) {
  // Chains: NOTE "A" BBB DDD FFF; TEXT "E" p2 p1; QTY "A" -5 2 300;
  // WHEN "D" 20, 11, 3 May.
  struct Case {
    // The four columns are the detail file searched, the value in storage form or shorter, the
    // expected status and the record left current. Even a search that fails leaves a record in the
    // buffer as long as the chain is not empty.
    int file;
    std::string value;
    int status;
    std::string landsOn;
  };
  // In a sorted chain the search stops at the first record not before the value: CCC passes BBB
  // and stops on DDD with StatusNotEqual, while ZZZ passes all three and stays on the tail FFF
  // with StatusNoMore. File 4 runs downwards, so 15 May passes 20 May and stops on 11 May. File 2
  // is in entry order, where there is no place to stop early, so a value not found ends on the
  // tail p1.
  const Case cases[] = {
      {1, "DDD", StatusOk, "DDD"},
      {1, "ddd", StatusOk, "DDD"},  // equal in the comparison form
      {1, "CCC", StatusNotEqual, "DDD"},
      {1, "AAA", StatusNotEqual, "BBB"},
      {1, "ZZZ", StatusNoMore, "FFF"},
      {2, "p1", StatusOk, "p1"},  // entry order: the first equal one
      {2, "P2", StatusOk, "p2"},
      {2, "zz", StatusNoMore, "p1"},
      {3, Number(2), StatusOk, Number(2)},
      {3, Number(3), StatusNotEqual, Number(300)},  // by value, not by bytes
      {3, Number(-100), StatusNotEqual, Number(-5)},
      {3, Number(1000), StatusNoMore, Number(300)},
      {4, Date(2026, 5, 11), StatusOk, Date(2026, 5, 11)},
      {4, Date(2026, 5, 15), StatusNotEqual, Date(2026, 5, 11)},
      {4, Date(2025, 12, 31), StatusNoMore, Date(2026, 5, 3)},
  };
  for (const Case& c : cases) {
    // Neighbouring cases often use the same file, and selecting it again keeps the position. AAA
    // landing on BBB right after a search that ended on DDD therefore shows that FindDetail starts
    // from the head by itself.
    e.SelectDetailFile(c.file);
    e.FindDetail(c.value);
    EXPECT_EQ(e.detail().status, c.status) << c.file << " " << c.value;
    EXPECT_EQ(First(c.file), c.landsOn) << c.file << " " << c.value;
  }
  // BERT has no records yet, so there is nothing to land on and the status differs from a value
  // not found.
  e.ReadMaster(2);
  e.SelectDetailFile(1);
  e.FindDetail("BBB");
  EXPECT_EQ(e.detail().status, StatusChainEmpty);

  // A character value as typed, shorter than the field, is compared in its
  // storage form (padded with blanks), in sorted and in entry order.
  Link(e, 2, 1, "C");
  Link(e, 2, 2, "q");
  for (const auto& [file, value] : {std::pair{1, "c"}, std::pair{2, "q"}}) {
    e.SelectDetailFile(file);
    e.FindDetail(value);
    EXPECT_EQ(e.detail().status, StatusOk) << file << " " << value;
  }
}

TEST_F(RecordsTest, ReadingPastTheLastMasterGivesAVacatedSlotOrZeros) {
  e.FindByKey("ANNA");
  e.DeleteMaster();  // BERT moves into record 1
  e.ReadMaster(2);
  // Two masters became one, so record 2 is past the last live one but still inside the file; it is
  // returned with its first byte D. Record 9 lies beyond the file's end and reads as zeros.
  EXPECT_EQ(e.masterBytes()[0], 'D');
  e.ReadMaster(9);
  EXPECT_EQ(e.masterBytes(), std::string(e.masterBytes().size(), '\0'));
}

// Field 1 is four characters wide: AB gains two blanks and ABCDEFG loses its last three letters.
// The value -12.25 is exact in binary, so it can be compared for equality after the round trip,
// and 1e300 is too large for the storage format, so the old value has to survive the refusal.
TEST_F(RecordsTest, FieldAccessPadsCutsAndRefusesFieldsOutOfPlace) {
  e.SetFieldBytes(1, "AB");
  EXPECT_EQ(e.FieldBytes(1), "AB  ");
  e.SetFieldBytes(1, "ABCDEFG");
  EXPECT_EQ(e.FieldBytes(1), "ABCD");
  ASSERT_TRUE(e.SetFieldNumber(2, -12.25));
  EXPECT_EQ(e.FieldNumber(2), -12.25);
  EXPECT_FALSE(e.SetFieldNumber(2, 1e300));
  EXPECT_EQ(e.FieldNumber(2), -12.25);
  e.SelectDetailFile(1);
  EXPECT_THROW(e.FieldBytes(4), RunTimeError);  // file 2 is not current
  EXPECT_THROW(e.FieldBytes(0), RunTimeError);
  // Valid field numbers end at 90, the last index of the engine's offset table, so 91 must be
  // refused before the table is used.
  EXPECT_THROW(e.FieldBytes(91), RunTimeError);
}

TEST(RecordsMisuse, CallsBeforeOpeningAreErrorsNotCrashes) {
  FaultDos dos;
  DatabaseValues common = MakeShop(dos);
  Engine e(dos, common);
  EXPECT_THROW(e.ReadMaster(1), RunTimeError);
  EXPECT_THROW(e.WriteMaster(), RunTimeError);
  EXPECT_THROW(e.FieldBytes(1), RunTimeError);
  EXPECT_THROW(e.FirstDetail(), RunTimeError);
  EXPECT_THROW(e.AddMaster(), RunTimeError);
  EXPECT_THROW(e.DeleteMaster(), RunTimeError);
  EXPECT_THROW(e.PrepareDetail(""), RunTimeError);
  EXPECT_THROW(e.LinkDetail(), RunTimeError);
  EXPECT_THROW(e.DeleteDetail(), RunTimeError);
  // Closing a database that was not opened must be harmless, since an exit path may do so after
  // any of the errors above.
  e.CloseDatabase();
  EXPECT_TRUE(dos.writes.empty());

  // Searches before the open and after the close, as an exit path may run
  // them; NextKey before any search finds nothing.
  EXPECT_THROW(e.FindByKey("ANNA"), RunTimeError);
  ASSERT_EQ(e.OpenDatabase(), OpenStatus::Opened);
  e.NextKey();
  EXPECT_TRUE(e.keyPosition().atEnd);
  // With a key present, the errors after the close come from the closed state and not from an
  // empty index.
  AddEntry(e, "ANNA");
  e.CloseDatabase();
  EXPECT_THROW(e.FindByKey("ANNA"), RunTimeError);
  EXPECT_THROW(e.FirstKey(), RunTimeError);
  EXPECT_THROW(e.NextKey(), RunTimeError);
  ReadOnlyEngine reader(dos, common);
  EXPECT_THROW(reader.ReadMaster(1), RunTimeError);
  EXPECT_THROW(reader.FirstKey(), RunTimeError);
  EXPECT_THROW(reader.FirstDetail(1), RunTimeError);
}

TEST(RecordsVariant, EngineWithoutTheIndexNeverTouchesIt) {
  FaultDos dos;
  DatabaseValues common = MakeShop(dos);
  {
    Engine full(dos, common);
    full.OpenDatabase();
    AddEntry(full, "ANNA");
    full.CloseDatabase();
  }
  // Bytes that are no index stand in the file, so a change to them shows in the comparison at the
  // end.
  dos.SetBytes("SHOP.INX", "not an index");
  dos.writes.clear();
  Engine e(dos, common, EngineVariant::NoIndex);
  ASSERT_EQ(e.OpenDatabase(), OpenStatus::Opened);
  e.ReadMaster(1);
  e.SetFieldBytes(2, Number(12.5));
  e.WriteMaster();
  e.FindByKey("ANNA");
  e.NextKey();
  e.CloseDatabase();
  EXPECT_EQ(dos.Bytes("SHOP.INX"), "not an index");
  // The list must hold this one write to the master file. Rewriting an existing record marks
  // nothing in the definition, and the key calls and the close add no write either.
  EXPECT_EQ(dos.writes, std::vector<std::string>{"SHOP.DA0@1"});
}

// Damaged data files: a clear error, no endless walk, nothing written.
class DamagedDataTest : public ::testing::Test {
 protected:
  FaultDos dos;
  DatabaseValues common = MakeShop(dos);

  void SetUp() override {
    Engine e(dos, common);
    e.OpenDatabase();
    AddEntry(e, "ANNA");
    for (const char* v : {"BBB", "DDD", "FFF", "HHH"}) Link(e, 1, 1, v);
    // CCC is linked last, which gives it record 5 although its sorted place is between BBB and
    // DDD. Deleting it below leaves records 1 to 4 in ANNA's chain, 5 on the free list and 6 in
    // BERT's chain, the numbers the damage cases rely on.
    Link(e, 1, 1, "CCC");
    AddEntry(e, "BERT");
    Link(e, 2, 1, "ZZZ");  // record 6
    e.ReadMaster(1);
    e.SelectDetailFile(1);
    e.FindDetail("CCC");
    e.DeleteDetail();  // record 5 goes onto the free list
    e.CloseDatabase();
  }

  // Reads the chain of ANNA both ways, then links a record to it.
  static void WalkAndLink(Engine& e) {
    e.ReadMaster(1);
    e.SelectDetailFile(1);
    // The limit of 100 steps is far above the six records of the file. It ends the test even if a
    // looped chain is not noticed, and the missing error then makes the case fail.
    for (int i = 0; i < 100 && e.detail().valid(); ++i) e.NextDetail();
    e.LastDetail();
    for (int i = 0; i < 100 && e.detail().valid(); ++i) e.PreviousDetail();
    e.PrepareDetail("EEE");
    e.SetFieldBytes(3, "EEE");
    e.LinkDetail();
  }

  // Applies one kind of damage to copies of both files, stores them, runs the action and expects a
  // damage error. Everything on the disk is recorded after the damage is stored, so the
  // comparisons show what the engine itself changed. The files are put back at the end so that
  // cases do not add up.
  void Expect(const std::function<void(std::string& da0, std::string& da1)>& damage,
              const char* what, const std::function<void(Engine&)>& action = WalkAndLink) {
    const std::string good0 = dos.Bytes("SHOP.DA0"), good1 = dos.Bytes("SHOP.DA1");
    std::string da0 = good0, da1 = good1;
    damage(da0, da1);
    dos.SetBytes("SHOP.DA0", da0);
    dos.SetBytes("SHOP.DA1", da1);
    const auto files = dos.memory.AllFiles();
    const std::string def = dos.Bytes("SHOP.DEF"), inx = dos.Bytes("SHOP.INX");
    // A copy, so that whatever the engine changes in its definition does not reach the next case
    // through common.
    DatabaseValues c = common;
    ASSERT_EQ(ReadDefinition(dos, c), DefinitionStatus::Ok);
    dos.writes.clear();
    Engine e(dos, c);
    bool raised = false;
    try {
      // The open is inside the try block because a file shorter than its counters may be refused
      // there, before the action runs.
      e.OpenDatabase();
      action(e);
    } catch (const RunTimeError& error) {
      raised = true;
      EXPECT_EQ(error.number, kDamagedFile) << what;
      EXPECT_NE(error.detail.find("damaged"), std::string::npos) << error.detail;
    }
    EXPECT_TRUE(raised) << what;
    // Runs after the error, as a program's exit path would; the checks below cover this close too.
    e.CloseDatabase();
    // The message is built only when the check fails, so front() is not reached with an empty
    // list.
    EXPECT_TRUE(dos.writes.empty()) << what << ": " << dos.writes.front();
    EXPECT_EQ(dos.Bytes("SHOP.DA0"), da0) << what;
    EXPECT_EQ(dos.Bytes("SHOP.DA1"), da1) << what;
    EXPECT_EQ(dos.Bytes("SHOP.DEF"), def) << what;
    EXPECT_EQ(dos.Bytes("SHOP.INX"), inx) << what;
    EXPECT_EQ(dos.memory.AllFiles(), files) << what;
    dos.SetBytes("SHOP.DA0", good0);  // each case starts from the sound files
    dos.SetBytes("SHOP.DA1", good1);
    dos.SetBytes("SHOP.DEF", def);
    dos.SetBytes("SHOP.INX", inx);
  }

  // Records count from 1, so record 5 starts at length * 4. Within a detail record the previous
  // link is at offset 1 and the next link at offset 3; byte 0 comes before them.
  static void SetLink(std::string& file, int length, int record, int offset, int value) {
    PutInt16(file, static_cast<size_t>(length * (record - 1) + offset),
             static_cast<int16_t>(value));
  }
};

TEST_F(DamagedDataTest, BrokenChainsAndShortFilesGiveAClearError) {
  const int len = common.definition.detail[1].detailRecordLength;
  // Master record 1 starts at byte 0 of its file; bytes 1 and 3 hold the head and tail of its
  // chain in detail file 1.
  const int head = GetInt16(dos.Bytes("SHOP.DA0"), 1);
  const int tail = GetInt16(dos.Bytes("SHOP.DA0"), 3);
  // The tail points on to the head, so only a forward walk goes round; the next case does the same
  // for the backward walk.
  Expect([&](std::string&, std::string& da1) { SetLink(da1, len, tail, 3, head); },
         "a chain loop through the next links");
  Expect([&](std::string&, std::string& da1) { SetLink(da1, len, head, 1, tail); },
         "a chain loop through the previous links");
  Expect([&](std::string&, std::string& da1) { SetLink(da1, len, head, 3, 99); },
         "a next link outside the file");
  Expect([&](std::string& da0, std::string&) { PutInt16(da0, 1, 77); }, "a head outside the file");
  Expect([&](std::string&, std::string& da1) { SetLink(da1, len, head, 3, 5); },
         "a chain running into the free list");
  // Overwrites the first byte of record 5, which no longer looks freed. No chain leads to it, so
  // the walks pass it by and only the free list still names it.
  Expect([&](std::string&, std::string& da1) { da1[static_cast<size_t>(len * 4)] = ' '; },
         "a live record on the free list");
  // Keeps three of the six records, so the file is shorter than its counters say.
  Expect([&](std::string&, std::string& da1) { da1.resize(static_cast<size_t>(len * 3)); },
         "a truncated detail file");
  Expect([&](std::string& da0, std::string&) { da0.clear(); }, "a truncated master file");
}

// Damage met by a change is found before the change writes anything: the
// delete of a master record walks the chains it frees and re-owns first, the
// delete of a detail record looks at both neighbours first.
TEST_F(DamagedDataTest, ChangesMeetingDamageWriteNothing) {
  const int len = common.definition.detail[1].detailRecordLength;
  const int masterLen = common.definition.masterRecordLength;
  const int head = GetInt16(dos.Bytes("SHOP.DA0"), 1);
  const int tail = GetInt16(dos.Bytes("SHOP.DA0"), 3);
  // Deleting ANNA frees her chains, and BERT then moves into record 1, so his detail records need
  // a new owner. Damage in either master's chain is thus met by this one call.
  auto deleteAnna = [](Engine& e) {
    e.FindByKey("ANNA");
    e.DeleteMaster();
  };
  auto deleteHead = [](Engine& e) {
    e.ReadMaster(1);
    // Selecting the file after the master was read puts the position on the head, which is the
    // record deleted next.
    e.SelectDetailFile(1);
    e.DeleteDetail();
  };
  auto deleteTail = [](Engine& e) {
    e.ReadMaster(1);
    e.SelectDetailFile(1);
    e.LastDetail();
    e.DeleteDetail();
  };
  Expect([&](std::string&, std::string& da1) { SetLink(da1, len, head, 1, tail); },
         "a loop in the chain the delete frees", deleteAnna);
  // Record 6 is BERT's only detail record; its next link now names itself. ANNA's own chain is
  // sound, so the damage has to be found in the chain to be re-owned.
  Expect([&](std::string&, std::string& da1) { SetLink(da1, len, 6, 3, 6); },
         "a loop in the chain the delete re-owns", deleteAnna);
  // The offset is the chain head of master record 2, and it now names record 2, which belongs to
  // ANNA's chain. Freeing and re-owning would both claim it.
  Expect(
      [&](std::string& da0, std::string&) { PutInt16(da0, static_cast<size_t>(masterLen + 1), 2); },
      "a record in the chains of both records", deleteAnna);
  Expect([&](std::string& da0, std::string&) { PutInt16(da0, 3, -1); },
         "a chain with a head but no tail", deleteAnna);
  Expect([&](std::string&, std::string& da1) { SetLink(da1, len, head, 3, 99); },
         "a next link outside the file at the deleted record", deleteHead);
  Expect([&](std::string&, std::string& da1) { SetLink(da1, len, tail, 1, 5); },
         "a previous link into the free list at the deleted record", deleteTail);
}

// A failure during a change leaves the modified flag "1" and writes nothing
// more at close, wherever in the change it happens.
TEST(RecordsFailure, ErrorDuringAChangeSkipsTheCloseUpdate) {
  // Each round allows one more write than the last, so the failure moves through the linking, the
  // delete and the close in turn. The loop ends with the first round in which everything succeeds.
  for (int allowed = 0;; ++allowed) {
    FaultDos dos;
    DatabaseValues common = MakeShop(dos);
    {
      Engine e(dos, common);
      e.OpenDatabase();
      AddEntry(e, "ANNA");
      AddEntry(e, "BERT");
      for (const char* v : {"BBB", "DDD"}) Link(e, 1, 1, v);
      Link(e, 2, 1, "XXX");
      e.CloseDatabase();
    }
    // The setup above was closed normally, so this engine starts from a flag of 0 and the first
    // write of the change is the one that sets it.
    Engine e(dos, common);
    e.OpenDatabase();
    dos.FailWritesAfter(allowed, kDiskFull);
    bool failed = false;
    try {
      Link(e, 1, 1, "CCC");
      e.FindByKey("ANNA");
      e.DeleteMaster();
      e.CloseDatabase();
    } catch (const RunTimeError& error) {
      failed = true;
      EXPECT_EQ(error.number, kDiskFull);
    }
    if (!failed) {
      // Guards against a loop that ends too early: the sequence has to need more than eight
      // writes, or the rounds would have tested few points of failure.
      EXPECT_GT(allowed, 8);
      break;
    }
    EXPECT_TRUE(e.failed());
    dos.ClearFaults();
    const auto before = dos.memory.AllFiles();
    std::vector<std::string> bytes;
    for (const auto& f : before) bytes.push_back(dos.memory.FileBytes(f));
    // No fault is active any more, so a write attempted by either close would succeed and show up
    // in the comparison.
    e.CloseDatabase();  // the exit path after the error
    e.CloseDatabase();
    for (size_t i = 0; i < before.size(); ++i) {
      EXPECT_EQ(dos.memory.FileBytes(before[i]), bytes[i]) << allowed << " " << before[i];
    }
    // With no write allowed, setting the flag is itself what fails, so the file still says 0; from
    // one write on it says 1.
    EXPECT_EQ(dos.Bytes("SHOP.DEF")[kDefModifiedFlag], allowed == 0 ? '0' : '1') << allowed;
    EXPECT_FALSE(dos.memory.IsLocked("B:SHOP"));

    // The next program gets the definition in the common block and does not
    // open the database, so its close cannot clear the mark.
    Engine next(dos, common);
    // This holds even for the round with no write allowed, where the file still says 0, so there
    // the refusal rests on the definition in memory.
    EXPECT_EQ(next.OpenDatabase(), OpenStatus::Modified) << allowed;
    EXPECT_FALSE(next.isOpen());
    next.CloseDatabase();
    for (size_t i = 0; i < before.size(); ++i) {
      EXPECT_EQ(dos.memory.FileBytes(before[i]), bytes[i]) << allowed << " " << before[i];
    }
    EXPECT_FALSE(dos.memory.IsLocked("B:SHOP"));
  }
}

// A program stopped during a change leaves the file marked "1": an engine
// whose definition in memory still says "0" does not open it either.
TEST(RecordsFailure, DatabaseMarkedOnDiskIsNotOpened) {
  FaultDos dos;
  DatabaseValues common = MakeShop(dos);
  DatabaseValues stopped = common;
  // Marks the file through a copy, so common goes on saying 0 and only the definition on the disk
  // can stop the open.
  MarkModified(dos, stopped);
  dos.writes.clear();
  Engine e(dos, common);
  EXPECT_EQ(e.OpenDatabase(), OpenStatus::Modified);
  e.CloseDatabase();
  EXPECT_TRUE(dos.writes.empty());
  EXPECT_EQ(dos.Bytes("SHOP.DEF")[kDefModifiedFlag], '1');
  EXPECT_FALSE(dos.memory.IsLocked("B:SHOP"));
}

TEST(RecordsFailure, ErrorInsideTheCloseIsNotRepeated) {
  FaultDos dos;
  DatabaseValues common = MakeShop(dos);
  Engine e(dos, common);
  e.OpenDatabase();
  AddEntry(e, "ANNA");
  Link(e, 1, 1, "BBB");  // leaves the master record dirty
  // The close is the first to write under this limit, and its very first write fails.
  dos.FailWritesAfter(0, kDiskFull);
  EXPECT_THROW(e.CloseDatabase(), RunTimeError);
  EXPECT_FALSE(e.isOpen());
  // Writes still fail here, so a second close that tried to write again would throw; it has to
  // return quietly.
  e.CloseDatabase();
  dos.ClearFaults();
  EXPECT_EQ(dos.Bytes("SHOP.DEF")[kDefModifiedFlag], '1');
  DatabaseValues again = common;
  EXPECT_EQ(ReadDefinition(dos, again), DefinitionStatus::Modified);
}

}  // namespace
}  // namespace vko
