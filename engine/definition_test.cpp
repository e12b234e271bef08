/*
 * Checks how the definition file SHOP.DEF is written, read back, marked as modified and closed,
 * and how its lock keeps two programs apart. Most tests build a small database with MakeShop on a
 * FaultDos, which logs writes as name@record and can be told to fail after a number of them. They
 * call the definition functions directly or run an Engine over the same DatabaseValues, then
 * compare raw file bytes or a definition read afresh. One test works in a temporary directory on
 * the real file system instead.
 */
#include "engine/definition.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <set>

#include "engine/engine.h"
#include "platform/config.h"
#include "platform/posix_dos.h"
#include "platform/run_time_error.h"
#include "tests/support/database_builder.h"
#include "values/value_codec.h"

namespace vko {
namespace {

using testing::AddEntry;
using testing::FaultDos;
using testing::Link;
using testing::MakeShop;

// Offsets where two byte strings differ.
std::set<size_t> Differences(const std::string& a, const std::string& b) {
  std::set<size_t> out;
  for (size_t i = 0; i < std::max(a.size(), b.size()); ++i) {
    const char x = i < a.size() ? a[i] : '\x01';
    const char y = i < b.size() ? b[i] : '\x02';
    if (x != y) out.insert(i);
  }
  return out;
}

// Reads the written file into an emptied definition and encodes that again. Equal bytes at the end
// mean that neither direction loses or shifts anything before kDefReals.
TEST(Definition, WrittenFileReadsBackWithPaddingAndZeroReservedNumbers) {
  FaultDos dos;
  DatabaseValues common = MakeShop(dos);
  common.definition.databaseTitle = "Shop";
  common.definition.headerWord = -2;
  WriteDefinition(dos, common);
  // WriteDefinition alone leaves record 34 unwritten.
  EXPECT_EQ(dos.Bytes("SHOP.DEF").size(), size_t{kDefReals});

  DatabaseValues read = common;
  // Emptied so that the values checked below have to come from the file, not from the copy.
  read.definition = DatabaseDefinition{};
  ASSERT_EQ(ReadDefinition(dos, read), DefinitionStatus::Ok);
  const DatabaseDefinition& d = read.definition;
  // Text comes back at its full stored width: 4 characters and 26 blanks make 30.
  EXPECT_EQ(d.databaseTitle, "Shop" + std::string(26, ' '));
  EXPECT_EQ(d.headerWord, -2);
  EXPECT_EQ(d.fieldCount, 6);
  EXPECT_EQ(d.detailFileCount, 4);
  EXPECT_EQ(d.masterRecordLength, 1 + 24 + 4 + 8);
  EXPECT_EQ(d.detail[3].detailRecordLength, 7 + 8);
  EXPECT_EQ(d.detail[2].chainOrder, 'E');
  EXPECT_EQ(d.detail[1].freeHead, -1);
  EXPECT_EQ(d.fields[3].name, "NOTE............");
  // The file ends at kDefReals here, so there is nothing to read for these; the reader gives eight
  // zero bytes for each and does not refuse the short file.
  for (const std::string& real : d.defReals) EXPECT_EQ(real, std::string(8, '\0'));
  EXPECT_EQ(EncodeDefinition(d).substr(0, kDefReals), dos.Bytes("SHOP.DEF"));
}

// Writing a definition whose password is kPasswordWithheld must leave the password in the file
// alone while other fields are still stored; writing the marker itself would lose the real
// password.
TEST(Definition, ADefinitionWithoutItsPasswordKeepsTheFilesPassword) {
  FaultDos dos;
  DatabaseValues common = MakeShop(dos);
  common.definition.password = "MYSECRT ";
  WriteDefinition(dos, common);
  common.definition.password = std::string(kPasswordWithheld);
  // Tells a second write that took place from one that was skipped, which would keep the password
  // too.
  common.definition.databaseTitle = "Renamed";
  WriteDefinition(dos, common);
  DatabaseValues read = common;
  ASSERT_EQ(ReadDefinition(dos, read), DefinitionStatus::Ok);
  EXPECT_EQ(read.definition.password, "MYSECRT ");
  EXPECT_EQ(read.definition.databaseTitle, "Renamed" + std::string(23, ' '));
}

// The second call finds the database marked already and writes nothing, so a run of changes costs
// one write of record 1.
TEST(Definition, MarkModifiedTouchesTheFileOnceAndOnlyItsBytes) {
  FaultDos dos;
  DatabaseValues common = MakeShop(dos);
  const std::string before = dos.Bytes("SHOP.DEF");
  MarkModified(dos, common);
  MarkModified(dos, common);
  EXPECT_EQ(dos.writes, std::vector<std::string>{"SHOP.DEF@1"});
  const std::string after = dos.Bytes("SHOP.DEF");
  // An exact set: the three date bytes and the flag must all differ from what MakeShop left, and
  // no byte beside them may change.
  EXPECT_EQ(Differences(before, after), (std::set<size_t>{kDefChangedDate, kDefChangedDate + 1,
                                                          kDefChangedDate + 2, kDefModifiedFlag}));
  EXPECT_EQ(after.substr(kDefChangedDate, 3), common.todayDate);
  EXPECT_EQ(after[kDefModifiedFlag], '1');
  EXPECT_EQ(common.definition.modifiedFlag, "1");
}

// The first session adds an entry with a detail record so that the second has something to find,
// read and select. The bytes are captured between the two: a session that only reads must not move
// even the date or the change counter.
TEST(Definition, ReadOnlyCloseLeavesTheDefinitionFileUnchanged) {
  FaultDos dos;
  DatabaseValues common = MakeShop(dos);
  {
    Engine e(dos, common);
    e.OpenDatabase();
    AddEntry(e, "ABCD");
    Link(e, 1, 1, "XYZ");
    e.CloseDatabase();
  }
  const std::string before = dos.Bytes("SHOP.DEF");
  Engine e(dos, common);
  e.OpenDatabase();
  e.FindByKey("ABCD");
  e.ReadMaster(e.masterRecord());
  e.SelectDetailFile(1);
  e.CloseDatabase();
  EXPECT_EQ(dos.Bytes("SHOP.DEF"), before);
}

TEST(Definition, CloseUpdateRewritesOnlyTheCountersOfUsedDetailFiles) {
  FaultDos dos;
  DatabaseValues common = MakeShop(dos);
  // Unused detail slots 5..8, the unused header bytes and the field table
  // hold bytes no writer of ours would produce; they must survive.
  std::string image = dos.Bytes("SHOP.DEF");
  const size_t unusedEntries = DetailEntryAt(5);
  // The pattern runs from 0xA0 to 0xA6 and repeats, so bytes shifted by one place would show as
  // well as overwritten ones.
  for (size_t i = unusedEntries; i < kDefFieldTable; ++i)
    image[i] = static_cast<char>(0xA0 + i % 7);
  for (size_t i : {53, 54, 55, 56, 68, 69, 70, 71}) image[i] = 'u';  // unused header bytes
  // The shop has 6 fields, so entry 11 of the field table is unused.
  image[FieldEntryAt(11) + kFieldName + 2] = 'x';
  dos.SetBytes("SHOP.DEF", image);
  {
    Engine e(dos, common);
    e.OpenDatabase();
    AddEntry(e, "ABCD");
    Link(e, 1, 1, "XYZ");
    Link(e, 1, 4, std::string("\x7E\x01\x02", 3));
    // Taken after the changes have marked the file, so the comparison below sees only what
    // CloseDatabase itself writes.
    const std::string marked = dos.Bytes("SHOP.DEF");
    e.CloseDatabase();
    // An upper bound, not a list of bytes that must change: the date, for one, was already written
    // when the database was marked.
    std::set<size_t> allowed = {kDefChangedDate,       kDefChangedDate + 1, kDefChangedDate + 2,
                                kDefMasterCount,       kDefMasterCount + 1, kDefChangeCounter,
                                kDefChangeCounter + 1, kDefModifiedFlag};
    for (int k = 1; k <= 4; ++k) {
      // detailCount, highestRecord and freeHead, two bytes each
      for (size_t b = kDetailCount; b < kDetailFreeHead + 2; ++b)
        allowed.insert(DetailEntryAt(k) + b);
    }
    for (const size_t d : Differences(marked, dos.Bytes("SHOP.DEF"))) {
      if (d >= kDefReals) continue;  // record 34, the reserved numbers
      EXPECT_TRUE(allowed.count(d)) << "byte " << d << " changed";
    }
  }
  const std::string closed = dos.Bytes("SHOP.DEF");
  EXPECT_EQ(closed.size(), size_t{kDefinitionBytes});
  EXPECT_EQ(closed.substr(unusedEntries, kDefFieldTable - unusedEntries),
            image.substr(unusedEntries, kDefFieldTable - unusedEntries));
  EXPECT_EQ(closed[kDefModifiedFlag], '0');
  DatabaseValues read = common;
  ASSERT_EQ(ReadDefinition(dos, read), DefinitionStatus::Ok);
  EXPECT_EQ(read.definition.masterCount, 1);
  // One entry and two detail records were added, and the counter ends at 3.
  EXPECT_EQ(read.definition.changeCounter, 3);
  EXPECT_EQ(read.definition.detail[1].detailCount, 1);
  EXPECT_EQ(read.definition.detail[1].highestRecord, 1);
  EXPECT_EQ(read.definition.detail[4].detailCount, 1);
  // Detail file 2 got no record, so its counter must still be 0 although the allowed set would let
  // those bytes change.
  EXPECT_EQ(read.definition.detail[2].highestRecord, 0);
}

// The flag lies in record 1. Writing that record last means the file says "0" only once the other
// records are in place.
TEST(Definition, CloseUpdateWritesTheRecordWithTheFlagLast) {
  FaultDos dos;
  DatabaseValues common = MakeShop(dos);
  MarkModified(dos, common);
  common.definition.masterCount = 1;
  // Drops the write made by MarkModified, so that the list holds only those of CloseUpdate.
  dos.writes.clear();
  CloseUpdate(dos, common);
  // Detail entries 1-4 lie in record 2; record 34 holds the reserved numbers.
  EXPECT_EQ(dos.writes, (std::vector<std::string>{"SHOP.DEF@2", "SHOP.DEF@34", "SHOP.DEF@1"}));

  // Failing at the last write leaves the database marked.
  FaultDos failing;
  DatabaseValues marked = MakeShop(failing);
  MarkModified(failing, marked);
  marked.definition.masterCount = 1;
  // Two writes go through, records 2 and 34, and the third, record 1, fails. The flag and
  // masterCount both sit in that record, so the file still shows "1" and 0 although memory holds a
  // count of 1.
  failing.FailAfter(2, kDiskFull);
  EXPECT_THROW(CloseUpdate(failing, marked), RunTimeError);
  const std::string file = failing.Bytes("SHOP.DEF");
  EXPECT_EQ(file[kDefModifiedFlag], '1');
  EXPECT_EQ(GetInt16(file, kDefMasterCount), 0);
}

TEST(Definition, DatabaseChangedAndNeverClosedIsRefusedAndMemoryKept) {
  FaultDos dos;
  DatabaseValues common = MakeShop(dos);
  MarkModified(dos, common);
  DatabaseValues other = common;
  // A title that is not in the file shows whether a refused read has overwritten memory.
  other.definition.databaseTitle = "previous";
  EXPECT_EQ(ReadDefinition(dos, other), DefinitionStatus::Modified);
  EXPECT_EQ(other.definition.databaseTitle, "previous");
  std::unique_ptr<FileLock> lock;
  EXPECT_EQ(ReadDefinition(dos, other, &lock), DefinitionStatus::Modified);
  // A refusal must not keep the lock: the caller gets none, and the name is free again for the
  // next program.
  EXPECT_EQ(lock, nullptr);
  EXPECT_FALSE(dos.memory.IsLocked("B:SHOP"));
}

// Goes through three holders of the lock: a caller that read the definition, an engine that
// adopted the lock, and a caller that keeps it past the close. The engine "blocked" tries to open
// under each and succeeds only once the lock is released.
TEST(Definition, SecondProgramIsToldTheDatabaseIsInUse) {
  FaultDos dos;
  DatabaseValues common = MakeShop(dos);
  std::unique_ptr<FileLock> lock;
  ASSERT_EQ(ReadDefinition(dos, common, &lock), DefinitionStatus::Ok);
  ASSERT_NE(lock, nullptr);
  DatabaseValues other = common;
  std::unique_ptr<FileLock> second;
  EXPECT_EQ(ReadDefinition(dos, other, &second), DefinitionStatus::InUse);
  Engine blocked(dos, other);
  EXPECT_EQ(blocked.OpenDatabase(), OpenStatus::InUse);
  EXPECT_FALSE(blocked.isOpen());

  // The holder hands its lock to its engine; the lock ends with the close.
  Engine e(dos, common);
  e.AdoptLock(std::move(lock));
  ASSERT_EQ(e.OpenDatabase(), OpenStatus::Opened);
  EXPECT_EQ(blocked.OpenDatabase(), OpenStatus::InUse);
  e.CloseDatabase();
  EXPECT_EQ(blocked.OpenDatabase(), OpenStatus::Opened);
  blocked.CloseDatabase();

  // A caller that keeps its lock beyond the close.
  ASSERT_EQ(ReadDefinition(dos, common, &lock), DefinitionStatus::Ok);
  Engine kept(dos, common);
  // The engine now neither takes nor releases a lock, so the caller's stays until lock.reset().
  kept.UseLockHeldByCaller();
  ASSERT_EQ(kept.OpenDatabase(), OpenStatus::Opened);
  kept.CloseDatabase();
  EXPECT_TRUE(dos.memory.IsLocked("B:SHOP"));
  EXPECT_EQ(blocked.OpenDatabase(), OpenStatus::InUse);
  lock.reset();
  EXPECT_EQ(blocked.OpenDatabase(), OpenStatus::Opened);
}

TEST(Definition, TwoProgramsOnTheRealFileSystemAreKeptApart) {
  std::string dir = (std::filesystem::temp_directory_path() / "vkolockXXXXXX").string();
  // mkdtemp replaces the X characters in place, so dir holds the real path from here on.
  ASSERT_NE(mkdtemp(dir.data()), nullptr);
  {
    // The inner block ends the engines, the lock and both DOS objects before the directory is
    // removed.
    DriveConfig config;
    config.drives['A'] = dir;
    config.drives['B'] = dir;
    auto first = MakePosixDos(config);
    auto second = MakePosixDos(config);  // as another program would
    DatabaseValues common = MakeShop(*first);
    DatabaseValues other = common;
    Engine a(*first, common);
    ASSERT_EQ(a.OpenDatabase(), OpenStatus::Opened);
    AddEntry(a, "ANNA");
    Engine b(*second, other);
    EXPECT_EQ(b.OpenDatabase(), OpenStatus::InUse);
    std::unique_ptr<FileLock> lock;
    EXPECT_EQ(ReadDefinition(*second, other, &lock), DefinitionStatus::InUse);
    // Only reading: the file says "1" mid-change, yet the answer is "in use".
    EXPECT_EQ(ReadDefinition(*second, other), DefinitionStatus::InUse);
    a.CloseDatabase();
    ASSERT_EQ(ReadDefinition(*second, other), DefinitionStatus::Ok);  // lets go at once
    ASSERT_EQ(ReadDefinition(*second, other, &lock), DefinitionStatus::Ok);
    // The copy was made before ANNA was added, so this 1 comes from the file.
    EXPECT_EQ(other.definition.masterCount, 1);
    b.AdoptLock(std::move(lock));
    EXPECT_EQ(b.OpenDatabase(), OpenStatus::Opened);
    EXPECT_EQ(a.OpenDatabase(), OpenStatus::InUse);
    b.CloseDatabase();
  }
  std::filesystem::remove_all(dir);
}

// The counter goes from the largest signed 16-bit number straight to 1, so the wrap yields neither
// 0 nor a negative value.
TEST(Definition, ChangeCounterWrapsFrom32767To1) {
  DatabaseDefinition d;
  d.changeCounter = 32766;
  BumpChangeCounter(d);
  EXPECT_EQ(d.changeCounter, 32767);
  BumpChangeCounter(d);
  EXPECT_EQ(d.changeCounter, 1);
}

// Each case breaks the definition in memory only; SHOP.DEF itself stays sound. CheckDefinition
// must report the contradiction with a text, and OpenDatabase must raise the damage error without
// writing anything or keeping the lock.
TEST(Definition, ContradictionsAreFoundAndRefusedAtOpenWithoutTouchingFiles) {
  struct Case {
    const char* what;
    std::function<void(DatabaseDefinition&)> damage;
  };
  // Some cases sit just past a limit: the shop has 6 fields and the count becomes 7, and there are
  // 8 detail slots and the count becomes 9.
  const Case cases[] = {
      {"master record length", [](DatabaseDefinition& d) { d.masterRecordLength += 1; }},
      {"detail record length", [](DatabaseDefinition& d) { d.detail[2].detailRecordLength = 7; }},
      {"field count zero", [](DatabaseDefinition& d) { d.fieldCount = 0; }},
      {"field count above the fields", [](DatabaseDefinition& d) { d.fieldCount = 7; }},
      {"detail file count", [](DatabaseDefinition& d) { d.detailFileCount = 9; }},
      {"master field count", [](DatabaseDefinition& d) { d.masterFieldCount = 0; }},
      {"field in the wrong file", [](DatabaseDefinition& d) { d.fields[4].fileNumber = 1; }},
      {"key field not character", [](DatabaseDefinition& d) { d.fields[1].type = '2'; }},
      {"unknown type", [](DatabaseDefinition& d) { d.fields[2].type = 'Q'; }},
      {"width zero", [](DatabaseDefinition& d) { d.fields[3].width = 0; }},
      {"chain order", [](DatabaseDefinition& d) { d.detail[1].chainOrder = 'X'; }},
      {"count above highest", [](DatabaseDefinition& d) { d.detail[1].detailCount = 3; }},
      {"free head above highest", [](DatabaseDefinition& d) { d.detail[1].freeHead = 5; }},
  };
  for (const Case& c : cases) {
    // A new database for each case, so that the damage of one does not add to the next.
    FaultDos dos;
    DatabaseValues common = MakeShop(dos);
    EXPECT_TRUE(CheckDefinition(common.definition).ok());
    c.damage(common.definition);
    const Status usable = CheckDefinition(common.definition);
    EXPECT_FALSE(usable.ok()) << c.what;
    EXPECT_FALSE(usable.problem().empty()) << c.what;
    const auto files = dos.memory.AllFiles();
    const std::string def = dos.Bytes("SHOP.DEF");
    Engine e(dos, common);
    try {
      e.OpenDatabase();
      ADD_FAILURE() << c.what << ": opened";
    } catch (const RunTimeError& error) {
      EXPECT_EQ(error.number, kDamagedFile) << c.what;
      EXPECT_NE(error.detail.find("definition damaged"), std::string::npos) << error.detail;
    }
    EXPECT_FALSE(e.isOpen());
    // Closing after a refused open must change nothing either; the comparisons below cover both
    // calls.
    e.CloseDatabase();
    EXPECT_EQ(dos.memory.AllFiles(), files) << c.what;
    EXPECT_EQ(dos.Bytes("SHOP.DEF"), def) << c.what;
    EXPECT_TRUE(dos.writes.empty()) << c.what;
    EXPECT_FALSE(dos.memory.IsLocked("B:SHOP")) << c.what;
  }
}

}  // namespace
}  // namespace vko
