/*
 * Checks the snapshot and its comparison against a small database whose files are edited byte by
 * byte. An untouched build is read first and its contents are verified, since every later case is
 * compared with it. Each case then builds the database afresh, makes one edit, takes a snapshot
 * and looks for the expected words in the difference.
 */
#include "tests/support/database_snapshot.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "engine/chains.h"
#include "engine/definition.h"
#include "tests/support/byte_database.h"

namespace vko::testing {
namespace {

// Snapshots of SmallDatabase with one change made to its files: the ones a
// reader of the records would notice differ, and the difference says where.
TEST(DatabaseSnapshot, SeesWhatTheRecordsHoldAndNothingElse) {
  MemoryDos dos;
  SmallDatabase().Build(dos);
  const DatabaseSnapshot clean = TakeSnapshot(dos, "B:", "TEST");
  // These checks end the test on failure, because the lines below index into the records and
  // chains.
  ASSERT_EQ(clean.problem, "");
  ASSERT_EQ(clean.masters.size(), 3u);
  EXPECT_EQ(clean.masters[0].fields.substr(0, 6), "ADAMS ");
  ASSERT_EQ(clean.masters[0].chains.size(), 2u);
  EXPECT_EQ(clean.masters[0].chains[0].size(), 3u);  // ADAMS's dates in detail file 1
  // Fields are compared at full width, padding spaces included.
  EXPECT_EQ(clean.masters[1].chains[1], (std::vector<std::string>{"one  ", "two  "}));
  EXPECT_TRUE(clean.masters[2].indexed);

  const struct {
    const char* what;
    std::function<void(FileMap&)> change;
    const char* difference;  // part of what SnapshotDifference says; "" for none
  } cases[] = {
      {"a master field", [](FileMap& f) { f["TEST.DA0"][MasterFieldsAt(2) + 1] = 'X'; },
       "master record 1: fields"},
      {"the order of a chain in entry order",
       [](FileMap& f) {
         // Swaps the fields of detail records 1 and 2 but leaves their links, so the chain now
         // yields "two" before "one".
         std::string& d2 = f["TEST.DA2"];
         std::swap_ranges(d2.begin() + kDetailFieldsAt, d2.begin() + kDetail2Length,
                          d2.begin() + kDetail2Length + kDetailFieldsAt);
       },
       "master record 2, chain 2, record 1"},
      {"a chain one record shorter",
       [](FileMap& f) {
         // Ends the chain at detail record 1, then sets the tail in the second master record to 1
         // so that both ends of the chain agree.
         PutI16(f["TEST.DA2"], kNextAt, -1);
         PutI16(f["TEST.DA0"], kMasterLength + ChainSlotAt(2) + kChainTail, 1);
       },
       "master record 2, chain 2: 1 vs 2 records"},
      {"a key the index lacks",
       [](FileMap& f) {
         // The index is rebuilt without the last key while the master file keeps all three
         // records.
         TestDatabase two = SmallDatabase();
         two.keys.pop_back();
         f["TEST.INX"] = two.Index();
       },
       "master record 3: its key not found"},
      {"a master record fewer", [](FileMap& f) { PutI16(f["TEST.DEF"], kDefMasterCount, 2); },
       "2 vs 3 master records"},
      {"the database marked in use", [](FileMap& f) { f["TEST.DEF"][kDefModifiedFlag] = '1'; },
       "marked in use"},
      {"a counter no reader sees", [](FileMap& f) { PutI16(f["TEST.DEF"], kDefChangeCounter, 99); },
       ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    MemoryDos changed;
    SmallDatabase().Build(changed);
    EditFiles(changed, c.change);
    const DatabaseSnapshot snapshot = TakeSnapshot(changed, "B:", "TEST");
    // The changed database goes first, so its value stands left of "vs" in the expected texts.
    const std::string difference = SnapshotDifference(snapshot, clean);
    EXPECT_EQ(snapshot == clean, difference.empty()) << difference;
    // An empty text is found in any string, so the case without a difference needs its own exact
    // check.
    if (*c.difference == '\0') {
      EXPECT_EQ(difference, "");
    } else {
      EXPECT_NE(difference.find(c.difference), std::string::npos) << difference;
    }
  }
}

}  // namespace
}  // namespace vko::testing
