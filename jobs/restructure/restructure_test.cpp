// Each kind of restructure on a database with records, chains and a free
// detail record: the database checks clean, the key index finds every key,
// and the values are where the field map puts them.
#include "jobs/restructure/restructure.h"

#include <gtest/gtest.h>

#include <functional>

#include "engine/chains.h"
#include "engine/definition.h"
#include "engine/repair/check_database.h"
#include "engine/repair/structure_swap.h"
#include "jobs/restructure/restructure_fixture.h"
#include "platform/run_time_error.h"
#include "tests/support/database_snapshot.h"

namespace vko::restructure {
namespace {

using testing::BuildShop;
using testing::FaultDos;
using testing::NumberBytes;
using testing::Padded;
using testing::PlanFor;

// Field f of master record r.
std::string MasterField(Dos& dos, int r, int f) {
  // The value is copied out because the engine is open only inside the callback. `f` counts in the
  // definition now on disk, so after a restructure it is the new number.
  std::string value;
  testing::WithDatabase(dos, "SHOP", [&](Engine& e) {
    e.ReadMaster(static_cast<int16_t>(r));
    value = std::string(e.FieldBytes(f));
  });
  return value;
}

// Field f of the records of chain k of master r, head to tail.
std::vector<std::string> ChainField(Dos& dos, int r, int k, int f) {
  // The walk ends when the current detail record is no longer valid, so an empty chain gives an
  // empty list. Values come in chain order: ANNA's were entered DDD, BBB, FFF, but file 1 ascends
  // on NOTE and gives BBB, DDD, FFF.
  std::vector<std::string> values;
  testing::WithDatabase(dos, "SHOP", [&](Engine& e) {
    e.ReadMaster(static_cast<int16_t>(r));
    e.SelectDetailFile(k);
    for (e.FirstDetail(); e.detail().valid(); e.NextDetail()) {
      values.emplace_back(e.FieldBytes(f));
    }
  });
  return values;
}

// Holds only for databases with the three masters of BuildShop. A failed ASSERT returns from this
// helper alone, and the calling test goes on.
void ExpectSound(Dos& dos) {
  const CheckReport check = CheckDatabase(dos, "B:", "SHOP");
  ASSERT_TRUE(check.clean()) << check.problems.front();
  const testing::DatabaseSnapshot snapshot = testing::TakeSnapshot(dos, "B:", "SHOP");
  ASSERT_EQ(snapshot.problem, "");
  ASSERT_EQ(snapshot.masters.size(), 3u);
  // The key index is tested apart from the records, as a key missing from it would leave the
  // record's own bytes unharmed.
  for (const auto& master : snapshot.masters) EXPECT_TRUE(master.indexed) << master.fields;
  for (const char* leftover : {"B:SHOP.$$$", "B:SHOP.DE$", "B:SHOP.RS$"}) {
    EXPECT_FALSE(dos.Exists(leftover)) << leftover;
  }
}

// `edit` works with the old field numbers, `expect` with those the restructure leaves behind.
struct Case {
  const char* name;
  int file;
  std::function<void(WorkingDefinition&)> edit;
  std::function<void(Dos&)> expect;
};

TEST(Restructure, EachKindMovesTheValuesAsTheFieldMapSays) {
  const Case cases[] = {
      {"a number added to the master record", 0,
       [](WorkingDefinition& w) { ASSERT_TRUE(InsertField(w, Padded("BONUS"), '1', 6)); },
       [](Dos& dos) {
         // BONUS becomes field 4, after CITY, so the first three numbers stay and NOTE and SIZE go
         // from 4 and 5 to 5 and 6.
         EXPECT_EQ(MasterField(dos, 1, 1), "ANNA");
         EXPECT_EQ(MasterField(dos, 1, 2), NumberBytes(12.5));
         EXPECT_EQ(MasterField(dos, 1, 3), "OSLO  ");
         EXPECT_EQ(MasterField(dos, 2, 4), std::string(8, '\0'));
         // The detail files' fields moved one number on; their values did not move.
         EXPECT_EQ(ChainField(dos, 1, 1, 5), (std::vector<std::string>{"BBB", "DDD", "FFF"}));
         EXPECT_EQ(ChainField(dos, 1, 1, 6), (std::vector<std::string>{"b   ", "d   ", "f   "}));
       }},
      {"a master field deleted: the next one moves up", 0,
       [](WorkingDefinition& w) { ASSERT_TRUE(RemoveField(w, 2)); },
       [](Dos& dos) {
         // Without AMOUNT, CITY goes from 3 to 2 and NOTE from 4 to 3.
         EXPECT_EQ(MasterField(dos, 1, 2), "OSLO  ");
         EXPECT_EQ(MasterField(dos, 2, 2), "ROMA  ");
         EXPECT_EQ(ChainField(dos, 1, 1, 3), (std::vector<std::string>{"BBB", "DDD", "FFF"}));
       }},
      {"a detail field widened: values padded with blanks", 1,
       [](WorkingDefinition& w) { ChangeField(w, 4, Padded("NOTE"), 'C', 5); },
       [](Dos& dos) {
         EXPECT_EQ(ChainField(dos, 1, 1, 4), (std::vector<std::string>{"BBB  ", "DDD  ", "FFF  "}));
         // SIZE keeps number 5 but starts two bytes later in the record; reading it shows that the
         // fields after a widened one are placed by the new layout.
         EXPECT_EQ(ChainField(dos, 2, 1, 5), (std::vector<std::string>{"x   "}));
       }},
      {"a master field narrowed: values cut", 0,
       [](WorkingDefinition& w) { ChangeField(w, 3, Padded("CITY"), 'C', 3); },
       [](Dos& dos) {
         EXPECT_EQ(MasterField(dos, 1, 3), "OSL");
         EXPECT_EQ(MasterField(dos, 3, 3), "LIM");
         // KEY lies before the narrowed field and must come through whole.
         EXPECT_EQ(MasterField(dos, 3, 1), "CARL");
       }},
      {"a date added to a detail file: no date", 2,
       [](WorkingDefinition& w) { ASSERT_TRUE(InsertField(w, Padded("DUE"), 'D', 10)); },
       [](Dos& dos) {
         // WHEN keeps number 6 and its value; DUE follows as 7 and holds three zero bytes, which
         // is no date.
         EXPECT_EQ(ChainField(dos, 1, 2, 6), (std::vector<std::string>{PackDate(2026, 12, 1)}));
         EXPECT_EQ(ChainField(dos, 1, 2, 7), (std::vector<std::string>{std::string(3, '\0')}));
       }},
      {"a character field deleted from a detail file", 1,
       [](WorkingDefinition& w) { ASSERT_TRUE(RemoveField(w, 5)); },
       [](Dos& dos) {
         EXPECT_EQ(ChainField(dos, 1, 1, 4), (std::vector<std::string>{"BBB", "DDD", "FFF"}));
         // Seven bytes of status, links and owner, then the three of NOTE.
         EXPECT_EQ(LoadDefinition(dos, "B:SHOP.DEF").detail[1].detailRecordLength, 10);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new disk for each case, so that no restructure builds on the one before it.
    FaultDos dos;
    BuildShop(dos);
    const Restructure plan = PlanFor(dos, c.file, c.edit);
    const Status done = RunRestructure(dos, "B:", "SHOP", 'B', plan);
    ASSERT_TRUE(done) << done.problem();
    ExpectSound(dos);
    c.expect(dos);
  }
}

// A record is read as its length: one cut short as if filled up with zero
// bytes, a longer one as cut to it, for every length of the cut.
TEST(Restructure, ARecordIsConvertedAsCutOrFilledToItsLength) {
  FaultDos dos;
  BuildShop(dos);
  const Restructure plan = PlanFor(
      dos, 0, [](WorkingDefinition& w) { ASSERT_TRUE(InsertField(w, Padded("BONUS"), '1', 6)); });
  // With two detail files the old record is 1 status byte, 2 chain slots of 6 bytes and 18 bytes
  // of fields: 31 in all.
  const size_t length = static_cast<size_t>(plan.oldDef.masterRecordLength);
  std::string record;
  // Letters only, so no byte of the record is zero and a zero-filled tail differs from the real
  // one at every cut.
  for (size_t i = 0; i < length; ++i) record += static_cast<char>('A' + i % 26);
  const std::string whole = ConvertRecord(plan, record);
  EXPECT_EQ(whole.size(), static_cast<size_t>(plan.newDef.masterRecordLength));
  // Bytes beyond the old length must not reach the new field or change its empty value.
  EXPECT_EQ(ConvertRecord(plan, record + "extra"), whole);
  // Starts at 0, so an entirely empty record is covered, and cuts fall inside the status, the
  // chain slots and each field.
  for (size_t cut = 0; cut < length; ++cut) {
    SCOPED_TRACE(cut);
    std::string filled = record.substr(0, cut);
    filled.resize(length, '\0');
    EXPECT_EQ(ConvertRecord(plan, record.substr(0, cut)), ConvertRecord(plan, filled));
  }
}

TEST(Restructure, ANewDetailFileGivesEveryMasterAnEmptyChainAndAnEmptyFile) {
  FaultDos dos;
  BuildShop(dos);
  // A file already bearing the added file's name must be replaced by an empty one, or its bytes
  // would be read as detail records.
  dos.memory.SetFile("B:SHOP.DA3", "stale bytes of an old file");
  const Restructure plan = PlanFor(dos, 0, [](WorkingDefinition& w) {
    ASSERT_TRUE(AddDetailFile(w));
    ASSERT_TRUE(InsertField(w, Padded("MEMO"), 'C', 5));
    w.def.detail[3].chainOrder = 'E';
  });
  ASSERT_TRUE(RunRestructure(dos, "B:", "SHOP", 'B', plan));
  ExpectSound(dos);
  EXPECT_EQ(dos.Bytes("SHOP.DA3"), "");
  const std::string master = dos.Bytes("SHOP.DA0");
  const int length = LoadDefinition(dos, "B:SHOP.DEF").masterRecordLength;
  // One status byte, three chain slots of 6 bytes, then KEY, AMOUNT and CITY: 37. The third slot
  // is what the added file costs each master record.
  ASSERT_EQ(length, 1 + 18 + 4 + 8 + 6);
  for (int r = 0; r < 3; ++r) {
    // `r` counts from 0 here, so record 2 of the file starts at byte 37.
    const std::string record =
        master.substr(static_cast<size_t>(r * length), static_cast<size_t>(length));
    const ChainEnds ends = GetChainEnds(record, 3);
    EXPECT_EQ(ends.head, -1);
    EXPECT_EQ(ends.tail, -1);
    EXPECT_EQ(ends.count, 0);
  }
  // The new slot pushes the fields 6 bytes on; the old values and the old chains must still be
  // found.
  EXPECT_EQ(MasterField(dos, 2, 1), "BERT");
  EXPECT_EQ(ChainField(dos, 1, 1, 4), (std::vector<std::string>{"BBB", "DDD", "FFF"}));
  // The new file takes records.
  testing::WithDatabase(dos, "SHOP", [](Engine& e) { testing::LinkWith(e, 2, 3, {"hello"}); });
  ExpectSound(dos);
  EXPECT_EQ(ChainField(dos, 2, 3, 7), (std::vector<std::string>{"hello"}));
}

TEST(Restructure, FreeDetailRecordsAreConvertedWithTheirLinks) {
  FaultDos dos;
  BuildShop(dos);
  const DatabaseDefinition before = LoadDefinition(dos, "B:SHOP.DEF");
  // The five links took records 1 to 5 in the order entered. ZZZ was the fourth, so its deletion
  // leaves record 4 at the head of the free list.
  ASSERT_EQ(before.detail[1].highestRecord, 5);
  ASSERT_EQ(before.detail[1].freeHead, 4);
  const Restructure plan = PlanFor(
      dos, 1, [](WorkingDefinition& w) { ASSERT_TRUE(InsertField(w, Padded("PRICE"), '2', 8)); });
  ASSERT_TRUE(RunRestructure(dos, "B:", "SHOP", 'B', plan));
  ExpectSound(dos);
  const DatabaseDefinition after = LoadDefinition(dos, "B:SHOP.DEF");
  EXPECT_EQ(after.detail[1].highestRecord, 5);
  EXPECT_EQ(after.detail[1].freeHead, 4);
  EXPECT_EQ(after.detail[1].detailRecordLength, 7 + 3 + 4 + 8);
  // Records are now 22 bytes long, so record 4 starts at byte 66, and its first byte is the status
  // copied over with the prefix.
  EXPECT_EQ(dos.Bytes("SHOP.DA1")[3 * 22], kFreeRecord);
  // The next record added takes the free one.
  testing::WithDatabase(dos, "SHOP", [](Engine& e) { testing::LinkWith(e, 3, 1, {"QQQ"}); });
  ExpectSound(dos);
  // Still 5: the record came from the free list. Had the free link been lost in the conversion,
  // the file would have grown to 6.
  EXPECT_EQ(LoadDefinition(dos, "B:SHOP.DEF").detail[1].highestRecord, 5);
  EXPECT_EQ(ChainField(dos, 3, 1, 4), (std::vector<std::string>{"QQQ"}));
}

TEST(Restructure, AnEmptyMasterFileIsReplacedByAnEmptyOne) {
  FaultDos dos;
  testing::MakeShop(dos);
  const DatabaseDefinition def = LoadDefinition(dos, "B:SHOP.DEF");
  WorkingDefinition w = StartWorking(def);
  ASSERT_TRUE(InsertField(w, Padded("CITY"), 'C', 9));
  ASSERT_TRUE(RunRestructure(dos, "B:", "SHOP", 'B', PlanOf(def, w, testing::kToday)));
  // With no master record there is nothing to convert, yet the layout still changes and the file
  // must still be exchanged.
  EXPECT_EQ(dos.Bytes("SHOP.DA0"), "");
  EXPECT_EQ(LoadDefinition(dos, "B:SHOP.DEF").fieldCount, 7);
  // The check is called directly because ExpectSound wants three master records.
  EXPECT_TRUE(CheckDatabase(dos, "B:", "SHOP").clean());
}

TEST(Restructure, ANameChangeWritesOnlyTheDefinition) {
  FaultDos dos;
  BuildShop(dos);
  const std::string master = dos.Bytes("SHOP.DA0");
  const Restructure plan =
      PlanFor(dos, 0, [](WorkingDefinition& w) { ChangeField(w, 3, Padded("TOWN"), 'C', 6); });
  // CITY keeps its type and its width of 6, so no record needs rewriting and the plan says so.
  ASSERT_FALSE(plan.convert);
  ASSERT_TRUE(RunRestructure(dos, "B:", "SHOP", 'B', plan));
  ExpectSound(dos);
  EXPECT_EQ(dos.Bytes("SHOP.DA0"), master);
  const DatabaseDefinition def = LoadDefinition(dos, "B:SHOP.DEF");
  EXPECT_EQ(def.fields[3].name, Padded("TOWN"));
  // The date comes from the day given to PlanOf. The flag must end as "0", since a database marked
  // "1" is refused by the next restructure.
  EXPECT_EQ(def.changedDate, testing::kToday);
  EXPECT_EQ(def.modifiedFlag, "0");
  // The new definition must carry the record counters over, or the three records would be out of
  // reach.
  EXPECT_EQ(def.masterCount, 3);
}

// The work file on another drive: the converted file reaches the data drive
// complete, and the work drive keeps nothing.
TEST(Restructure, AnotherWorkDriveIsCopiedToTheDataDrive) {
  FaultDos dos("ABC");
  BuildShop(dos);
  // Keeps what the observer is told. The first field arrives as a view and is copied into a string
  // so that it outlasts the call.
  struct Seen : RestructureObserver {
    std::vector<std::string> firsts;
    int copied = 0;
    void Converted(int, std::string_view first) override { firsts.emplace_back(first); }
    void Copied() override { ++copied; }
  } seen;
  const Restructure plan =
      PlanFor(dos, 0, [](WorkingDefinition& w) { ChangeField(w, 3, Padded("CITY"), 'C', 8); });
  ASSERT_TRUE(RunRestructure(dos, "B:", "SHOP", 'C', plan, &seen));
  ExpectSound(dos);
  // One call for each record, in record order, with the key as the old record held it.
  EXPECT_EQ(seen.firsts, (std::vector<std::string>{"ANNA", "BERT", "CARL"}));
  EXPECT_EQ(seen.copied, 1);
  // ExpectSound looks for leftovers on drive B only, so the work drive is looked at here.
  EXPECT_FALSE(dos.Exists("C:SHOP.$$$"));
  EXPECT_EQ(MasterField(dos, 2, 3), "ROMA    ");
}

// A work drive that is not there, or full, leaves the database as it was.
TEST(Restructure, AFailingWorkDriveLeavesTheDatabaseUnchanged) {
  // Two ways for drive C to fail: not among the disk's drives, or present with every use of the
  // work file ending in a full disk.
  struct Failure {
    const char* name;
    std::string drives;
    int error;
  };
  for (const Failure& f :
       {Failure{"unmapped", "AB", kDeviceError}, Failure{"full", "ABC", kDiskFull}}) {
    SCOPED_TRACE(f.name);
    FaultDos dos(f.drives);
    BuildShop(dos);
    if (f.error == kDiskFull) dos.FailFile("C:SHOP.$$$", kDiskFull);
    // Taken after the fault is set and before the restructure, so the list below also shows a work
    // file left half written.
    const std::vector<std::string> files = dos.memory.AllFiles();
    const std::string definition = dos.Bytes("SHOP.DEF");
    const std::string master = dos.Bytes("SHOP.DA0");
    const Restructure plan = PlanFor(
        dos, 0, [](WorkingDefinition& w) { ASSERT_TRUE(InsertField(w, Padded("ZIP"), 'C', 5)); });
    // A failing drive must come out as a run-time error; a returned Status, good or bad, fails the
    // test.
    try {
      (void)RunRestructure(dos, "B:", "SHOP", 'C', plan);
      ADD_FAILURE() << "no run-time error";
    } catch (const RunTimeError& error) {
      EXPECT_EQ(error.number, f.error);
    }
    // The faults go first, so that the comparisons see the disk without them.
    dos.ClearFaults();
    EXPECT_EQ(dos.memory.AllFiles(), files);
    EXPECT_EQ(dos.Bytes("SHOP.DEF"), definition);
    EXPECT_EQ(dos.Bytes("SHOP.DA0"), master);
  }
}

TEST(Restructure, RefusedPlansWriteNothing) {
  FaultDos dos;
  BuildShop(dos);
  const DatabaseDefinition def = LoadDefinition(dos, "B:SHOP.DEF");
  // The count is taken once the database is built. Making plans only reads, so one comparison at
  // the end covers all three of them.
  const int built = dos.writeCount();
  // A detail file's layout changed without its records being converted.
  Restructure sideways =
      PlanFor(dos, 1, [](WorkingDefinition& w) { ChangeField(w, 4, Padded("NOTE"), 'C', 9); });
  // The plan now converts the master file, while NOTE in detail file 1 still goes from 3 to 9
  // wide.
  sideways.file = 0;
  // A value taken from a field of another file.
  Restructure crossed = PlanFor(
      dos, 0, [](WorkingDefinition& w) { ASSERT_TRUE(InsertField(w, Padded("MORE"), 'C', 3)); });
  // New field 4 is MORE in the master record; old field 4 is NOTE in detail file 1.
  crossed.fieldMap[4] = 4;
  // A date taking the value of a number.
  Restructure kinds = PlanFor(
      dos, 0, [](WorkingDefinition& w) { ASSERT_TRUE(InsertField(w, Padded("WHEN2"), 'D', 10)); });
  // New field 4 is a date and old field 2 is AMOUNT, whose eight bytes hold a number.
  kinds.fieldMap[4] = 2;
  for (const Restructure* plan : {&sideways, &crossed, &kinds}) {
    EXPECT_FALSE(CheckRestructure(*plan));
    EXPECT_FALSE(RunRestructure(dos, "B:", "SHOP", 'B', *plan));
  }
  EXPECT_EQ(dos.writeCount(), built);
  // A database in use by another program, or marked, is refused too.
  Restructure fine = PlanFor(
      dos, 0, [](WorkingDefinition& w) { ASSERT_TRUE(InsertField(w, Padded("MORE"), 'C', 3)); });
  {
    // The lock is held to the end of this block, so the refusal after it has the mark as its only
    // cause.
    const auto held = dos.LockDatabase("B:SHOP");
    EXPECT_FALSE(RunRestructure(dos, "B:", "SHOP", 'B', fine));
  }
  DatabaseDefinition marked = def;
  marked.modifiedFlag = "1";
  // Puts the mark on the disk itself, where the restructure finds it; the rest of the definition
  // stays as loaded.
  RewriteCounters(dos, "B:SHOP.DEF", marked, {.modifiedFlag = true});
  // Counted anew, because setting the mark was itself a write.
  const int writes = dos.writeCount();
  EXPECT_FALSE(RunRestructure(dos, "B:", "SHOP", 'B', fine));
  EXPECT_EQ(dos.writeCount(), writes);
}

}  // namespace
}  // namespace vko::restructure
