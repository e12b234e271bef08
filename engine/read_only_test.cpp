/*
 * Runs the read-only engine on a small shop database held in memory. The fixture fills it through
 * the full engine and closes it, so that each test starts from finished files; the tests then
 * compare keys, chains and written files, or damage the bytes of one detail file and expect a
 * run-time error. Each engine must let go of the lock before the next one can open the database.
 */
#include "engine/read_only.h"

#include <gtest/gtest.h>

#include "engine/chains.h"
#include "platform/error_places.h"
#include "platform/run_time_error.h"
#include "tests/support/database_builder.h"
#include "values/value_codec.h"

namespace vko {
namespace {

using testing::AddEntry;
using testing::FaultDos;
using testing::Link;
using testing::MakeShop;

class ReadOnlyTest : public ::testing::Test {
 protected:
  FaultDos dos;
  DatabaseValues common = MakeShop(dos);

  void SetUp() override {
    Engine e(dos, common);
    e.OpenDatabase();
    // BERT becomes master record 1 and ANNA record 2, so key order differs from record order and a
    // walk by record number would show up.
    AddEntry(e, "BERT");
    AddEntry(e, "ANNA");
    // DDD is stored as record 1 and BBB as record 2, but the chain lists BBB first; the damage
    // tests below rely on these numbers.
    for (const char* v : {"DDD", "BBB"}) Link(e, 2, 1, v);
    for (const char* v : {"p1", "p2", "p3"}) Link(e, 2, 2, v);
    e.CloseDatabase();
    // Drops the writes made while filling the database, so that any left at the end come from the
    // reader.
    dos.writes.clear();
  }
};

TEST_F(ReadOnlyTest, ListsChainsOfSeveralFilesSideBySideAndWritesNothing) {
  const auto files = dos.memory.AllFiles();
  ReadOnlyEngine r(dos, common);
  ASSERT_EQ(r.Open(), OpenStatus::Opened);
  r.FirstKey();
  ASSERT_FALSE(r.keyPosition().atEnd);
  r.ReadMaster(r.masterRecord());
  EXPECT_EQ(r.FieldBytes(1), "ANNA");
  r.FirstDetail(1);
  r.FirstDetail(2);
  std::string seen;
  // The chains have two and three records: the rounds give BBB and p3, DDD and p2, then p1 alone,
  // while the first channel stays at its end.
  while (r.detail(1).valid() || r.detail(2).valid()) {
    if (r.detail(1).valid()) seen += std::string(r.FieldBytes(3)) + ",";
    if (r.detail(2).valid()) seen += std::string(r.FieldBytes(4)) + ",";
    r.NextDetail(1);
    r.NextDetail(2);
  }
  EXPECT_EQ(seen, "BBB,p3,DDD,p2,p1,");
  EXPECT_EQ(r.ChainCount(2), 3);
  r.NextKey();
  r.ReadMaster(r.masterRecord());
  EXPECT_EQ(r.FieldBytes(1), "BERT");
  r.FirstDetail(3);
  EXPECT_EQ(r.detail(3).status, StatusChainEmpty);

  // Another program is kept out while it reads.
  Engine other(dos, common);
  EXPECT_EQ(other.OpenDatabase(), OpenStatus::InUse);
  r.Close();
  EXPECT_TRUE(dos.writes.empty());
  EXPECT_EQ(dos.memory.AllFiles(), files);  // no detail file created either
}

TEST_F(ReadOnlyTest, FindAtLeastLandsOnTheFirstKeyNotBelowTheText) {
  {
    // The inner block ends this engine before the reader opens, and adds BERN so that two keys
    // share the prefix BER.
    Engine e(dos, common);
    e.OpenDatabase();
    AddEntry(e, "BERN");
    e.CloseDatabase();
  }
  ReadOnlyEngine r(dos, common);
  ASSERT_EQ(r.Open(), OpenStatus::Opened);
  // BERO is absent, but raising its last letter reaches T and so BERT; AZZZ must go back to the
  // first letter to reach BERN; for BERU no raised letter matches, so the search ends.
  struct Case {
    const char* key;
    int length;
    bool found;
    const char* reached;  // nullptr: at the end
  } const cases[] = {
      {"ANNA", 4, true, "ANNA"}, {"AN", 2, true, "ANNA"},   {"bert", 4, true, "BERT"},
      {"ANNB", 4, true, "BERN"}, {"AZZZ", 4, true, "BERN"}, {"BERO", 4, true, "BERT"},
      {"BE", 2, true, "BERN"},   {"B", 1, true, "BERN"},    {"BERU", 4, false, nullptr},
      {"C", 1, false, nullptr},
  };
  for (const Case& c : cases) {
    const KeyPosition at = r.FindAtLeast(c.key, c.length);
    EXPECT_EQ(at.found, c.found) << c.key;
    EXPECT_EQ(at.atEnd, c.reached == nullptr) << c.key;
    if (c.reached == nullptr || at.atEnd) continue;
    r.ReadMaster(at.record);
    EXPECT_EQ(r.FieldBytes(1), c.reached) << c.key;
  }
  // The walk goes on from the key reached.
  r.FindAtLeast("ANNB", 4);
  const KeyPosition next = r.NextKey();
  ASSERT_FALSE(next.atEnd);
  r.ReadMaster(next.record);
  EXPECT_EQ(r.FieldBytes(1), "BERT");
  EXPECT_TRUE(r.NextKey().atEnd);
}

TEST_F(ReadOnlyTest, ChainLoopIsAnErrorNotAnEndlessListing) {
  std::string da1 = dos.Bytes("SHOP.DA1");
  const int len = common.definition.detail[1].detailRecordLength;
  // Record 1 starts at offset 0; its next link, which ended the chain, now leads back to the head.
  PutInt16(da1, static_cast<size_t>(len * 0 + 3), 2);  // DDD (1) -> BBB (2) -> DDD
  dos.SetBytes("SHOP.DA1", da1);
  ReadOnlyEngine r(dos, common);
  r.Open();
  r.ReadMaster(2);
  r.FirstDetail(1);
  // The limit of 1000 steps lets the test fail instead of hanging should no error come.
  EXPECT_THROW(
      {
        for (int i = 0; i < 1000 && r.detail(1).valid(); ++i) r.NextDetail(1);
      },
      RunTimeError);
}

TEST_F(ReadOnlyTest, DamageInAChainIsRaisedAtEachVariantsPlace) {
  // Master 2's chain in detail file 1: BBB (record 2) -> DDD (record 1).
  const int len = common.definition.detail[1].detailRecordLength;
  // Each case starts again from these bytes, so it holds just one kind of damage.
  const std::string good = dos.Bytes("SHOP.DA1");
  const struct {
    const char* what;
    int record;
    int offset;
    int value;
    int enginePlace;
  } cases[] = {
      {"a link beyond highestRecord", 2, kNextAt, 5, place::kRecordsLinkRange},
      {"a chain into a freed record", 1, kStatusAt, kFreeRecord, place::kRecordsFreedInChain},
      {"a loop of links", 1, kNextAt, 2, place::kRecordsChainLoop},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string da1 = good;
    // Records are numbered from 1: record 2 begins one record length into the file.
    const size_t at = static_cast<size_t>(len * (c.record - 1) + c.offset);
    if (c.offset == kStatusAt) {
      da1[at] = static_cast<char>(c.value);
    } else {
      PutInt16(da1, at, static_cast<int16_t>(c.value));
    }
    dos.SetBytes("SHOP.DA1", da1);
    RunTimeError full, readOnly;
    try {
      // The engine lives inside the try block, so its lock is released even when the error leaves
      // it, and the reader below can open the database.
      Engine e(dos, common);
      e.OpenDatabase();
      e.ReadMaster(2);
      e.SelectDetailFile(1);
      for (int i = 0; i < 10 && e.detail().valid(); ++i) e.NextDetail();
    } catch (const RunTimeError& error) {
      full = error;
    }
    try {
      ReadOnlyEngine r(dos, common);
      r.Open();
      r.ReadMaster(2);
      r.FirstDetail(1);
      for (int i = 0; i < 10 && r.detail(1).valid(); ++i) r.NextDetail(1);
    } catch (const RunTimeError& error) {
      readOnly = error;
    }
    EXPECT_EQ(full.number, kDamagedFile);
    EXPECT_EQ(full.place, c.enginePlace);
    EXPECT_EQ(readOnly.number, kDamagedFile);
    // The number is the same in both engines; only the place differs, as the reader reports all
    // three faults at one place.
    EXPECT_EQ(readOnly.place, place::kReadOnlyLink);
  }
}

}  // namespace
}  // namespace vko
