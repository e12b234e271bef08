/*
 * Plants known damage in a small in-memory database, runs recovery on it, and compares the
 * outcome, the report text and the file bytes with what is expected. The usual path is to build
 * the fixture, make its derived data stale, apply the damage of one case and then recover. The
 * stale step comes before the case damage because it overwrites counters and chain fields that
 * some cases set. Successful repairs are judged against a fresh fixture or expected links, and by
 * the integrity check; refusals are judged against a snapshot taken just before the call. The last
 * test feeds link tables straight to the chain ordering, with no files.
 */
#include "engine/repair/recover_database.h"

#include <gtest/gtest.h>

#include <map>
#include <tuple>

#include "engine/chains.h"
#include "engine/definition.h"
#include "engine/repair/chain_order.h"
#include "engine/repair/check_database.h"
#include "platform/memory_dos.h"
#include "tests/support/byte_database.h"

namespace vko {
namespace {

using testing::EditFile;
using testing::FileMap;
using testing::FilesOf;
using testing::GetI16;
using testing::PutI16;
using testing::SmallDatabase;

constexpr int kMaster = 27;
// Record lengths in bytes; they must agree with the fixture, since the offsets below are computed
// from them. In a detail record the tests use the status at byte 0, previous at 1, next at 3,
// owner at 5 and a three-byte date at 7.
constexpr int kDetail1 = 14;

// SmallDatabase's detail file 1: chain of ADAMS = records 1, 2, 4 (dates in
// ascending order), chain of CLARK = record 3, record 5 free.
void SetLinks(std::string& file, int length, int record, int previous, int next) {
  // Record numbers start at 1, file offsets at 0. For record 4 of length 14 the record begins at
  // byte 42, so previous goes to 43 and next to 45.
  PutI16(file, static_cast<size_t>(record - 1) * length + 1, previous);
  PutI16(file, static_cast<size_t>(record - 1) * length + 3, next);
}

// Joins the problems into one string, so a test can search for a phrase without knowing which
// entry holds it, and can print them all when it fails.
std::string Problems(const RecoveryReport& r) {
  std::string s;
  for (const auto& p : r.problems) s += p + "; ";
  return s;
}

// What a program killed after its changes leaves: the flag "1", the
// definition's counters and the master records' chain fields as they were
// before, an index without the latest key.
void LeaveStale(FileMap& files) {
  std::string& def = files["TEST.DEF"];
  def[kDefModifiedFlag] = '1';
  PutI16(def, kDefMasterCount, 2);  // masterCount before record 3 was added
  // Detail file 1 claims one record with highest record 1, although its records run to 5; detail
  // file 2 claims to be empty. A free head of -1 hides the free records too, so recovery has to
  // find them by their status bytes.
  for (const auto& [k, count, highest] : {std::tuple{1, 1, 1}, std::tuple{2, 0, 0}}) {
    PutI16(def, DetailEntryAt(k) + kDetailCount, count);
    PutI16(def, DetailEntryAt(k) + kDetailHighestRecord, highest);
    PutI16(def, DetailEntryAt(k) + kDetailFreeHead, -1);
  }
  std::string& master = files["TEST.DA0"];
  // Covers the three live master records and both detail files; the vacated slot 4 is left alone.
  // With head and tail at -1, the order of a chain can only come from the links in the detail
  // records.
  for (int m = 1; m <= 3; ++m) {
    for (int k = 1; k <= 2; ++k) {
      const size_t at = static_cast<size_t>(m - 1) * kMaster + ChainSlotAt(k);
      PutI16(master, at + kChainHead, -1);
      PutI16(master, at + kChainTail, -1);
      PutI16(master, at + kChainCount, 0);
    }
  }
  // The short index is taken from a second fixture with its last key dropped, so the master
  // records in `files` still number three.
  testing::TestDatabase two = SmallDatabase();
  two.keys.pop_back();
  files["TEST.INX"] = two.Index();
}

// The lambda passes a FileMap, so the inner call picks the overload above and does not recurse.
void LeaveStale(MemoryDos& dos) {
  testing::EditFiles(dos, [](FileMap& f) { LeaveStale(f); });
}

TEST(RecoverDatabase, RebuildsWhatAStoppedProgramLeftStale) {
  const FileMap clean = SmallDatabase().Files();
  MemoryDos dos;
  SmallDatabase().Build(dos);
  LeaveStale(dos);
  // Proves that the damage is visible to the check; otherwise a recovery that did nothing could
  // pass.
  ASSERT_FALSE(CheckDatabase(dos, "B:", "TEST").clean());

  const RecoveryReport r = RecoverDatabase(dos, "B", "TEST");
  ASSERT_EQ(r.outcome, RecoveryOutcome::Recovered) << Problems(r);
  EXPECT_FALSE(r.repairs.empty());
  // Every primary byte as a proper close would have left it.
  const FileMap files = FilesOf(dos);
  // The definition file is among these, so its flag must be back to the fixture's value as well.
  // The key index is not compared byte by byte; the check after the loop covers it.
  for (const char* file : {"TEST.DEF", "TEST.DA0", "TEST.DA1", "TEST.DA2"}) {
    EXPECT_EQ(files.at(file), clean.at(file)) << file;
  }
  EXPECT_TRUE(CheckDatabase(dos, "B:", "TEST").clean());
}

// Each case stops an insert or a delete of record 2 in the chain 1, 2, 4 at a different point. In
// the insert cases record 2 still holds the links 1 and 4, and that is enough to put it back
// between its neighbours.
TEST(RecoverDatabase, CompletesChangesStoppedHalfWay) {
  const struct {
    const char* what;
    void (*damage)(std::string& detail1);
    std::vector<std::pair<int, int>> chain;  // expected (previous, next) of records 1..5
  } cases[] = {
      {"record 2 written between 1 and 4, neighbours not yet",
       [](std::string& f) {
         // Records 1 and 4 now name each other as if record 2 did not exist; only record 2's own
         // links, left untouched, show where it belongs.
         SetLinks(f, kDetail1, 1, -1, 4);
         SetLinks(f, kDetail1, 4, 1, -1);
       },
       {{-1, 2}, {1, 4}, {-1, -1}, {2, -1}}},
      {"record 4 points back at 2, record 1 still skips it",
       [](std::string& f) { SetLinks(f, kDetail1, 1, -1, 4); },
       {{-1, 2}, {1, 4}, {-1, -1}, {2, -1}}},
      {"record 2 freed, neighbours still point at it",
       [](std::string& f) {
         // Byte 14 is the status byte of record 2. Once it is "D" the record must leave the chain,
         // so 1 and 4 have to be joined even though both still name 2.
         f[kDetail1] = 'D';
         PutI16(f, kDetail1 + 3, 5);  // next free: the old free list
       },
       {{-1, 4}, {1, 5}, {-1, -1}, {1, -1}}},
      {"record 2 freed, record 1 already skips it",
       [](std::string& f) {
         f[kDetail1] = 'D';
         PutI16(f, kDetail1 + 3, 5);
         SetLinks(f, kDetail1, 1, -1, 4);
       },
       {{-1, 4}, {1, 5}, {-1, -1}, {1, -1}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    MemoryDos dos;
    SmallDatabase().Build(dos);
    LeaveStale(dos);
    EditFile(dos, "TEST.DA1", c.damage);
    const RecoveryReport r = RecoverDatabase(dos, "B:", "TEST");
    ASSERT_EQ(r.outcome, RecoveryOutcome::Recovered) << Problems(r);
    const std::string f = dos.FileBytes("B:TEST.DA1");
    for (int rec = 1; rec <= 4; ++rec) {
      const size_t at = static_cast<size_t>(rec - 1) * kDetail1;
      // In a free record only the next field is compared, as the link of the free list: record 2
      // must lead to record 5. The first number of its expected pair is not used.
      if (f[at] == 'D') {
        EXPECT_EQ(GetI16(f, at + 3), c.chain[rec - 1].second) << "free record " << rec;
        continue;
      }
      EXPECT_EQ(GetI16(f, at + 1), c.chain[rec - 1].first) << "record " << rec;
      EXPECT_EQ(GetI16(f, at + 3), c.chain[rec - 1].second) << "record " << rec;
    }
    const CheckReport check = CheckDatabase(dos, "B:", "TEST");
    EXPECT_TRUE(check.clean()) << (check.problems.empty() ? "" : check.problems[0]);
  }
}

TEST(RecoverDatabase, DamageThatCannotBeRebuiltChangesNothing) {
  const struct {
    const char* what;
    void (*damage)(FileMap&);
    const char* said;  // part of the problem text
  } cases[] = {
      {"a detail record owned by a master that does not exist",
       [](FileMap& f) { PutI16(f["TEST.DA1"], 2 * kDetail1 + 5, 9); },
       "belongs to master record 9"},
      {"a record neither live nor free below the highest",
       [](FileMap& f) { f["TEST.DA2"][12] = 'X'; }, "neither a live nor a free"},
      {"a missing detail file that held records",
       [](FileMap& f) {
         f.erase("TEST.DA2");
         // Needed because the stale step set this counter to 0; without a highest record above 0
         // the definition would give no sign that the lost file held anything.
         PutI16(f["TEST.DEF"], DetailEntryAt(2) + kDetailHighestRecord, 4);
       },
       "is missing"},
      {"a missing detail file that master records still point into",
       [](FileMap& f) {
         f.erase("TEST.DA1");
         // the highest record at the last close
         PutI16(f["TEST.DEF"], DetailEntryAt(1) + kDetailHighestRecord, 0);
         // With the counter at 0, the chain head in the master record is the evidence left that
         // the missing file had records. It is set here because the stale step put -1 there.
         PutI16(f["TEST.DA0"], 1, 1);  // ADAMS's chain starts at record 1
       },
       "master record 1 has records in it"},
      {"live data after a vacated master slot",
       [](FileMap& f) {
         std::string& m = f["TEST.DA0"];
         std::string extra = m.substr(0, kMaster);
         // The copied record is live but lies behind the "D" that ends the master records, so
         // counting up to the first "D" would silently lose it.
         m += extra;  // record 5, after the "D" slot 4
       },
       "did not finish"},
      {"a detail file cut short: record 2 still links to record 4",
       [](FileMap& f) { f["TEST.DA1"].resize(3 * kDetail1); }, "cut short"},
      {"a detail file cut short below the highest record of the last close",
       [](FileMap& f) {
         f["TEST.DA1"].resize(4 * kDetail1);  // the free record 5 is gone
         // The links among records 1 to 4 are still whole, so only this counter shows that the
         // file once reached record 5.
         PutI16(f["TEST.DEF"], DetailEntryAt(1) + kDetailHighestRecord, 5);
       },
       "the definition refers to record 5"},
      {"a master file ending in a part of a record", [](FileMap& f) { f["TEST.DA0"] += "  "; },
       "ends in a part of a record"},
      {"a master file shorter than the count of the last close",
       [](FileMap& f) { PutI16(f["TEST.DEF"], kDefMasterCount, 5); }, "cut short"},
      {"a definition that contradicts itself",
       [](FileMap& f) { PutI16(f["TEST.DEF"], kDefMasterRecordLength, 30); }, "definition file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    MemoryDos dos;
    SmallDatabase().Build(dos);
    LeaveStale(dos);
    // Applied after the stale step, which would otherwise overwrite the counters and the chain
    // head that some cases plant.
    testing::EditFiles(dos, c.damage);
    const FileMap before = FilesOf(dos);
    const RecoveryReport r = RecoverDatabase(dos, "B:", "TEST");
    EXPECT_EQ(r.outcome, RecoveryOutcome::Damaged);
    EXPECT_NE(Problems(r).find(c.said), std::string::npos) << Problems(r);
    // Compares the whole set of files, so a missing file that was created again would fail here
    // just as a changed byte would.
    EXPECT_EQ(FilesOf(dos), before);
  }
}

TEST(RecoverDatabase, DamageOnlyTheCheckFindsKeepsTheMark) {
  // The links of ADAMS's chain are whole, but its dates no longer run in
  // the file's ascending order: nothing to rebuild, yet not clean.
  MemoryDos dos;
  SmallDatabase().Build(dos);
  LeaveStale(dos);
  EditFile(dos, "TEST.DA1", [](std::string& detail) {
    // Swaps the dates of records 1 and 4, at bytes 7 to 9 and 49 to 51. The chain 1, 2, 4 then
    // runs from the latest date to the earliest, while status, links and owners stay as they were.
    const std::string first = detail.substr(7, 3);
    detail.replace(7, 3, detail.substr(3 * kDetail1 + 7, 3));
    detail.replace(3 * kDetail1 + 7, 3, first);
  });
  const RecoveryReport r = RecoverDatabase(dos, "B:", "TEST");
  EXPECT_EQ(r.outcome, RecoveryOutcome::Damaged);
  EXPECT_NE(Problems(r).find("out of ascending order"), std::string::npos) << Problems(r);
  EXPECT_EQ(dos.FileBytes("B:TEST.DEF")[kDefModifiedFlag], '1');
  // What could be rebuilt was: only the order is left to mend.
  CheckOptions options;
  // The flag is still "1" at this point, and the loop below accepts no complaint except the one
  // about date order.
  options.modifiedExpected = true;
  const CheckReport check = CheckDatabase(dos, "B:", "TEST", options);
  ASSERT_FALSE(check.problems.empty());
  for (const std::string& problem : check.problems) {
    EXPECT_NE(problem.find("out of ascending order"), std::string::npos) << problem;
  }
}

TEST(RecoverDatabase, LeavesADatabaseAloneThatIsNotMarkedOrIsInUse) {
  MemoryDos closed;
  SmallDatabase().Build(closed);
  const FileMap closedFiles = FilesOf(closed);
  EXPECT_EQ(RecoverDatabase(closed, "B:", "TEST").outcome, RecoveryOutcome::NotInUse);
  EXPECT_EQ(FilesOf(closed), closedFiles);

  MemoryDos locked;  // another program holds the lock
  SmallDatabase().Build(locked);
  LeaveStale(locked);
  // The lock is kept in a variable so that it is still held when recovery is called.
  const auto held = locked.LockDatabase("B:TEST");
  ASSERT_NE(held, nullptr);
  const FileMap lockedFiles = FilesOf(locked);
  EXPECT_EQ(RecoverDatabase(locked, "B:", "TEST").outcome, RecoveryOutcome::Locked);
  EXPECT_EQ(FilesOf(locked), lockedFiles);

  MemoryDos none;
  EXPECT_EQ(RecoverDatabase(none, "B:", "NOSUCH").outcome, RecoveryOutcome::Missing);
}

TEST(RecoverDatabase, ADatabaseNotMarkedIsCheckedAndRebuiltFromItsRecords) {
  const FileMap clean = SmallDatabase().Files();
  const struct {
    const char* what;
    void (*harm)(FileMap&);
    const char* repair;  // a line the report must hold
  } cases[] = {
      {"a missing key index", [](FileMap& f) { f.erase("TEST.INX"); }, "key index was rebuilt"},
      {"a key index of garbage after its key length",
       [](FileMap& f) {
         std::string& index = f["TEST.INX"];
         // Starts at 1 to keep the key length in byte 0, so that the damage is confined to what
         // follows it.
         for (size_t i = 1; i < index.size(); ++i) index[i] = '\x7F';
       },
       "key index was rebuilt"},
      {"stale counters and chain heads with the mark cleared",
       [](FileMap& f) {
         LeaveStale(f);
         // Must follow LeaveStale, which sets the flag to "1"; this case needs stale data under a
         // flag that says the database was closed properly.
         f["TEST.DEF"][kDefModifiedFlag] = '0';
       },
       "number of master records was corrected"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    MemoryDos dos;
    SmallDatabase().Build(dos);
    testing::EditFiles(dos, c.harm);
    // With the flag at "0" a clean check would end recovery as NotInUse, so the case depends on
    // the check finding the harm.
    ASSERT_FALSE(CheckDatabase(dos, "B:", "TEST").clean());
    const RecoveryReport r = RecoverDatabase(dos, "B:", "TEST");
    ASSERT_EQ(r.outcome, RecoveryOutcome::Recovered) << Problems(r);
    std::string repairs;
    for (const std::string& line : r.repairs) repairs += line + "; ";
    EXPECT_NE(repairs.find("not marked in use, but the check found"), std::string::npos) << repairs;
    EXPECT_NE(repairs.find(c.repair), std::string::npos) << repairs;
    const FileMap files = FilesOf(dos);
    for (const char* file : {"TEST.DEF", "TEST.DA0", "TEST.DA1", "TEST.DA2"}) {
      EXPECT_EQ(files.at(file), clean.at(file)) << file;
    }
    EXPECT_TRUE(CheckDatabase(dos, "B:", "TEST").clean());
  }
}

// The records are judged before the flag is raised, so an owner that does not exist must leave
// even the flag byte untouched. That is why leftMarked is false here, while the same damage in a
// marked database leaves the flag at "1".
TEST(RecoverDatabase, ADatabaseNotMarkedWhoseRecordsCannotBeRebuiltIsLeftAsItWas) {
  MemoryDos dos;
  SmallDatabase().Build(dos);
  // Record 3 of detail file 1 belongs to a master record that does not exist.
  EditFile(dos, "TEST.DA1", [](std::string& d) { PutI16(d, 2 * kDetail1 + 5, 9); });
  const FileMap before = FilesOf(dos);
  const RecoveryReport r = RecoverDatabase(dos, "B:", "TEST");
  EXPECT_EQ(r.outcome, RecoveryOutcome::Damaged);
  EXPECT_FALSE(r.leftMarked);
  EXPECT_NE(Problems(r).find("does not exist"), std::string::npos) << Problems(r);
  EXPECT_EQ(FilesOf(dos), before);
}

TEST(RecoverDatabase, AnEmptyDatabaseWithoutItsMasterFileGetsAnEmptyOne) {
  MemoryDos dos;
  testing::TestDatabase empty;
  empty.flag = '1';
  empty.Build(dos);
  // The missing file held no records, so nothing is lost and recovery may create it with zero
  // bytes. Compare the missing detail files above, which are refused because something still
  // refers to their records.
  dos.Delete("B:TEST.DA0");
  const RecoveryReport r = RecoverDatabase(dos, "B:", "TEST");
  ASSERT_EQ(r.outcome, RecoveryOutcome::Recovered) << Problems(r);
  EXPECT_EQ(dos.FileBytes("B:TEST.DA0"), "");
  EXPECT_TRUE(CheckDatabase(dos, "B:", "TEST").clean());
}

TEST(ChainOrder, JoinsRunsOfMutualLinks) {
  // links[r] = {previous, next}; all records belong to chain 1 unless
  // chainOf says otherwise (0 = not in the chain).
  const struct {
    const char* what;
    std::vector<DetailLinks> links;  // index 0 unused
    std::vector<int> chainOf;
    std::vector<int> order;
  } cases[] = {
      {"an intact chain in file order 3, 1, 2",
       {{}, {3, 2}, {1, -1}, {-1, 1}},
       {0, 1, 1, 1},
       {3, 1, 2}},
      {"a new record whose neighbours were not written",
       {{}, {-1, 3}, {1, 3}, {1, -1}},
       {0, 1, 1, 1},
       {1, 2, 3}},
      {"a freed record still named by both neighbours",
       {{}, {-1, 2}, {-1, -1}, {2, -1}},
       {0, 1, 0, 1},
       {1, 3}},
      {"a cycle of mutual links is broken, nothing lost", {{}, {2, 2}, {1, 1}}, {0, 1, 1}, {1, 2}},
      {"links into another chain are ignored", {{}, {-1, 2}, {1, -1}, {-1, 1}}, {0, 1, 2, 2}, {1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<int> members;
    // The chain under test is the one that the first expected record belongs to. In the last case
    // that is chain 1, so record 1 is the only member and its link to record 2 of chain 2 must be
    // ignored.
    const int chain = c.order.empty() ? 1 : c.chainOf[static_cast<size_t>(c.order[0])];
    // Members are gathered in ascending record number, not in chain order. The first case passes
    // 1, 2, 3 and expects 3, 1, 2, so the result has to come from the links.
    for (size_t r = 1; r < c.chainOf.size(); ++r) {
      if (c.chainOf[r] == chain) members.push_back(static_cast<int>(r));
    }
    EXPECT_EQ(ChainOrder(members, c.links, c.chainOf), c.order);
  }
}

}  // namespace
}  // namespace vko
