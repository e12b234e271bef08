#include <gtest/gtest.h>

#include <map>

#include "engine/engine.h"
#include "engine/engine_test_access.h"
#include "engine/key_index.h"
#include "engine/repair/check_database.h"
#include "platform/run_time_error.h"
#include "tests/support/database_builder.h"
#include "values/value_codec.h"

namespace vko {
namespace {

using testing::AddEntry;
using testing::Chain;
using testing::FaultDos;
using testing::Link;
using testing::MakeShop;

using Strings = std::vector<std::string>;

class MaintenanceTest : public ::testing::Test {
 protected:
  FaultDos dos;
  DatabaseValues common = MakeShop(dos);
  Engine e{dos, common};

  void SetUp() override { ASSERT_EQ(e.OpenDatabase(), OpenStatus::Opened); }

  void ExpectClean() {
    e.CloseDatabase();
    const CheckReport report = CheckDatabase(dos, "B:", "SHOP");
    for (const std::string& p : report.problems) ADD_FAILURE() << p;
  }

  // Record numbers of chain k of master r, head to tail.
  std::vector<int> Records(int r, int k) {
    std::vector<int> out;
    e.ReadMaster(static_cast<int16_t>(r));
    e.SelectDetailFile(k);
    for (e.FirstDetail(); e.detail().valid(); e.NextDetail()) {
      out.push_back(e.detail().record);
    }
    return out;
  }

  // The free list of detail file k, from its head along the next links.
  std::vector<int> FreeList(int k) {
    const int len = common.definition.detail[k].detailRecordLength;
    const std::string file = dos.Bytes(DatabaseFile("SHOP", DetailExtension(k)));
    std::vector<int> out;
    for (int n = common.definition.detail[k].freeHead; n > 0 && out.size() < 100;
         n = GetInt16(file, static_cast<size_t>(len * (n - 1) + 3))) {
      EXPECT_EQ(file[static_cast<size_t>(len * (n - 1))], 'D');
      out.push_back(n);
    }
    return out;
  }
};

TEST_F(MaintenanceTest, DeletingRecordOneOfThreeMovesRecordThreeWithChainsAndKey) {
  for (const char* key : {"ANNA", "BERT", "CARL"}) AddEntry(e, key);
  Link(e, 1, 1, "A1x");
  Link(e, 1, 2, "a1");
  for (const char* v : {"C1x", "C2x"}) Link(e, 3, 1, v);
  Link(e, 3, 2, "c1");
  e.CloseDatabase();  // so that the delete is the first change after opening
  e.OpenDatabase();
  e.SelectDetailFile(1);
  e.FindByKey("ANNA");
  ASSERT_EQ(e.masterRecord(), 1);
  dos.writes.clear();
  e.DeleteMaster();

  // Write order: the flag with the delete recorded, ANNA's freed detail
  // records file by file, CARL copied into slot 1, its detail records
  // re-owned file by file, the "D" of the last slot, and the delete cleared
  // from the definition file. The index's writes wait for the close.
  const Strings& w = dos.writes;
  EXPECT_EQ(w, (Strings{"SHOP.DEF@1", "SHOP.DA1@1", "SHOP.DA2@1", "SHOP.DA0@1", "SHOP.DA1@2",
                        "SHOP.DA1@3", "SHOP.DA2@2", "SHOP.DA0@3", "SHOP.DEF@1"}));
  const std::string header = dos.memory.FileBytes("B:SHOP.DEF").substr(0, kDefinitionRecordLength);
  EXPECT_FALSE(ReadDeleteInProgress(header).any());

  EXPECT_EQ(common.definition.masterCount, 2);
  EXPECT_EQ(e.detailFile(), 1);  // the current detail file is selected again
  e.ReadMaster(1);
  EXPECT_EQ(e.FieldBytes(1), "CARL");
  EXPECT_EQ(Chain(e, 1, 1), (Strings{"C1x", "C2x"}));
  for (e.SelectDetailFile(1), e.FirstDetail(); e.detail().valid(); e.NextDetail()) {
    EXPECT_EQ(e.DetailOwner(), 1);
  }
  EXPECT_EQ(Chain(e, 1, 2), Strings{"c1"});
  e.ReadMaster(3);
  EXPECT_EQ(e.masterBytes()[0], 'D');
  e.FindByKey("CARL");
  EXPECT_TRUE(e.keyPosition().found);
  EXPECT_EQ(e.masterRecord(), 1);
  e.FindByKey("ANNA");
  EXPECT_FALSE(e.keyPosition().found);
  EXPECT_EQ(FreeList(1), std::vector<int>{1});
  EXPECT_EQ(common.definition.detail[1].detailCount, 2);
  ExpectClean();
}

TEST_F(MaintenanceTest, DeletingTheLastMasterMovesNothing) {
  for (const char* key : {"ANNA", "BERT", "CARL"}) AddEntry(e, key);
  e.FindByKey("CARL");
  dos.writes.clear();
  e.DeleteMaster();
  EXPECT_EQ(common.definition.masterCount, 2);
  int masterWrites = 0;
  for (const std::string& w : dos.writes) masterWrites += w.rfind("SHOP.DA0@", 0) == 0;
  EXPECT_EQ(masterWrites, 1);
  ASSERT_GE(dos.writes.size(), 2u);
  EXPECT_EQ(dos.writes[dos.writes.size() - 2], "SHOP.DA0@3");
  EXPECT_EQ(dos.writes.back(), "SHOP.DEF@1");
  e.ReadMaster(3);
  EXPECT_EQ(e.masterBytes()[0], 'D');
  ExpectClean();
}

TEST_F(MaintenanceTest, DeleteMasterFindsItsKeyWhenTheCursorHasMoved) {
  for (const char* key : {"ANNA", "BERT", "CARL"}) AddEntry(e, key);
  e.FindByKey("ANNA");
  e.NextKey();  // the cursor now stands on BERT's key
  e.ReadMaster(1);
  e.DeleteMaster();
  e.FindByKey("BERT");
  EXPECT_TRUE(e.keyPosition().found);
  ExpectClean();
}

TEST_F(MaintenanceTest, DeleteMasterRefusesBeforeWritingWhenTheMovedRecordHasNoKey) {
  for (const char* key : {"ANNA", "BERT", "CARL"}) AddEntry(e, key);
  e.FindByKey("CARL");
  DeleteKey(EngineTestAccess::Index(e));  // damage: CARL's entry is gone
  e.FindByKey("ANNA");
  dos.writes.clear();
  try {
    e.DeleteMaster();
    ADD_FAILURE() << "deleted";
  } catch (const RunTimeError& error) {
    EXPECT_EQ(error.number, kDamagedFile);
    EXPECT_NE(error.detail.find("record 3"), std::string::npos) << error.detail;
  }
  EXPECT_EQ(common.definition.masterCount, 3);
  EXPECT_TRUE(e.failed());
  e.CloseDatabase();
  EXPECT_TRUE(dos.writes.empty());
}

TEST_F(MaintenanceTest, LinkWithoutAValidPreparationIsRefused) {
  AddEntry(e, "ANNA");
  for (const char* v : {"BBB", "DDD"}) Link(e, 1, 1, v);
  e.SelectDetailFile(1);
  e.FirstDetail();
  e.DeleteDetail();        // record 1 is free
  e.PrepareDetail("CCC");  // would reuse record 1
  e.FirstDetail();
  e.DeleteDetail();  // frees record 2 in front of it
  dos.writes.clear();
  e.SetFieldBytes(3, "CCC");
  e.LinkDetail();
  EXPECT_EQ(e.detail().status, StatusFileFull);
  EXPECT_TRUE(dos.writes.empty());
  e.PrepareDetail("CCC");
  e.SelectDetailFile(2);  // flushes the master record
  dos.writes.clear();
  e.LinkDetail();
  EXPECT_EQ(e.detail().status, StatusFileFull);
  EXPECT_TRUE(dos.writes.empty());
  ExpectClean();
}

TEST_F(MaintenanceTest, ChainOrdersPlaceNewRecords) {
  AddEntry(e, "ANNA");
  for (const char* v : {"p1", "p2", "p3"}) Link(e, 1, 2, v);
  EXPECT_EQ(Chain(e, 1, 2), (Strings{"p3", "p2", "p1"}));  // entry order: at the head
  for (const char* v : {"FFF", "BBB", "DDD"}) Link(e, 1, 1, v);
  Link(e, 1, 1, "ddd");  // equal in the comparison form: before the existing one
  EXPECT_EQ(Chain(e, 1, 1), (Strings{"BBB", "ddd", "DDD", "FFF"}));
  EXPECT_EQ(e.ChainCount(1), 4);
  const std::string may3("\x7E\x05\x03", 3), may9("\x7E\x05\x09", 3), may20("\x7E\x05\x14", 3);
  for (const std::string& d : {may9, may3, may20}) Link(e, 1, 4, d);
  EXPECT_EQ(Chain(e, 1, 4), (Strings{may20, may9, may3}));  // descending
  ExpectClean();
}

TEST_F(MaintenanceTest, DeletingDetailRecordsRepairsTheChainAndReportsWhereItStands) {
  AddEntry(e, "ANNA");
  for (const char* v : {"BBB", "DDD", "FFF"}) Link(e, 1, 1, v);
  e.SelectDetailFile(1);
  e.FirstDetail();
  e.NextDetail();
  e.DeleteDetail();  // DDD: the current record becomes FFF
  EXPECT_EQ(e.detail().status, StatusOk);
  EXPECT_EQ(e.FieldBytes(3), "FFF");
  e.DeleteDetail();  // FFF, the tail: BBB is current
  EXPECT_EQ(e.detail().status, StatusNoMore);
  EXPECT_EQ(e.FieldBytes(3), "BBB");
  e.DeleteDetail();  // the only one
  EXPECT_EQ(e.detail().status, StatusChainEmptied);
  EXPECT_EQ(e.ChainHead(1), -1);
  EXPECT_EQ(e.ChainTail(1), -1);
  EXPECT_EQ(e.ChainCount(1), 0);
  e.DeleteDetail();
  EXPECT_EQ(e.detail().status, StatusNoCurrent);
  EXPECT_EQ(FreeList(1), (std::vector<int>{1, 3, 2}));
  ExpectClean();
}

TEST_F(MaintenanceTest, FreedRecordsAreReusedBeforeTheFileGrows) {
  AddEntry(e, "ANNA");
  for (const char* v : {"BBB", "DDD", "FFF"}) Link(e, 1, 1, v);
  e.SelectDetailFile(1);
  e.FirstDetail();
  e.NextDetail();
  const int freed = e.detail().record;
  e.DeleteDetail();
  Link(e, 1, 1, "EEE");
  EXPECT_EQ(e.detail().record, freed);
  EXPECT_EQ(common.definition.detail[1].highestRecord, 3);
  EXPECT_EQ(common.definition.detail[1].freeHead, -1);
  Link(e, 1, 1, "GGG");
  EXPECT_EQ(e.detail().record, 4);
  ExpectClean();
}

TEST_F(MaintenanceTest, FreeingAChainPutsItInFrontOfTheFreeListInChainOrder) {
  AddEntry(e, "ANNA");
  AddEntry(e, "BERT");
  Link(e, 2, 2, "x1");  // record 1, freed below: the former free list
  for (const char* v : {"a1", "a2", "a3"}) Link(e, 1, 2, v);  // records 2, 3, 4
  e.ReadMaster(2);
  e.SelectDetailFile(2);
  e.DeleteDetail();
  ASSERT_EQ(FreeList(2), std::vector<int>{1});
  const std::vector<int> chain = Records(1, 2);
  ASSERT_EQ(chain, (std::vector<int>{4, 3, 2}));
  e.FindByKey("ANNA");
  e.DeleteMaster();
  EXPECT_EQ(FreeList(2), (std::vector<int>{4, 3, 2, 1}));
  EXPECT_EQ(common.definition.detail[2].detailCount, 0);
  ExpectClean();
}

TEST_F(MaintenanceTest, WritesKeepTheirOrder) {
  dos.writes.clear();
  AddEntry(e, "ANNA");
  EXPECT_EQ(dos.writes, (Strings{"SHOP.DEF@1", "SHOP.DA0@1"}));
  for (const char* v : {"BBB", "FFF"}) Link(e, 1, 1, v);
  e.ReadMaster(1);  // writes the master record the links left dirty
  dos.writes.clear();
  Link(e, 1, 1, "DDD");  // new record 3 between 1 and 2
  EXPECT_EQ(dos.writes, (Strings{"SHOP.DA1@3", "SHOP.DA1@2", "SHOP.DA1@1"}));
  dos.writes.clear();
  e.SelectDetailFile(1);
  e.FindDetail("DDD");
  e.DeleteDetail();
  EXPECT_EQ(dos.writes, (Strings{"SHOP.DA1@3", "SHOP.DA1@1", "SHOP.DA1@2"}));
  // The close: the master record in hand, the index's nodes in ascending
  // order with its header, then the definition file's records with the close
  // update of its first record last.
  dos.writes.clear();
  e.CloseDatabase();
  EXPECT_EQ(dos.writes, (Strings{"SHOP.DA0@1", "SHOP.INX@1", "SHOP.INX@2", "SHOP.DEF@2",
                                 "SHOP.DEF@34", "SHOP.DEF@1"}));
  ASSERT_EQ(e.OpenDatabase(), OpenStatus::Opened);
  ExpectClean();
}

TEST_F(MaintenanceTest, ChangeCounterCountsEveryChangeAndWraps) {
  common.definition.changeCounter = 32766;
  AddEntry(e, "ANNA");
  EXPECT_EQ(common.definition.changeCounter, 32767);
  Link(e, 1, 1, "BBB");
  EXPECT_EQ(common.definition.changeCounter, 1);
  e.WriteMaster();  // a change in place is not counted
  EXPECT_EQ(common.definition.changeCounter, 1);
  ExpectClean();
}

TEST(MaintenanceLimits, MasterRecord32768IsRefused) {
  FaultDos dos;
  DatabaseValues common = MakeShop(dos);
  common.definition.masterCount = 32767;
  const int len = common.definition.masterRecordLength;
  dos.SetBytes("SHOP.DA0", std::string(static_cast<size_t>(32767 * len), ' '));
  Engine e(dos, common);
  e.OpenDatabase();
  dos.writes.clear();
  try {
    AddEntry(e, "ANNA");
    ADD_FAILURE() << "added a 32768th master record";
  } catch (const RunTimeError& error) {
    EXPECT_EQ(error.number, kDiskFull);
    EXPECT_NE(error.detail.find("32767"), std::string::npos);
  }
  EXPECT_EQ(common.definition.masterCount, 32767);
  EXPECT_TRUE(dos.writes.empty());
  EXPECT_FALSE(e.failed());
}

TEST(MaintenanceLimits, FullIndexIsRefusedBeforeAnyChange) {
  FaultDos dos;
  DatabaseValues common = MakeShop(dos);
  Engine e(dos, common);
  e.OpenDatabase();
  EngineTestAccess::Index(e).lastNode = 32766;  // a split would need nodes beyond 32767
  dos.writes.clear();
  EXPECT_THROW(AddEntry(e, "ANNA"), RunTimeError);
  EXPECT_EQ(common.definition.masterCount, 0);
  EXPECT_EQ(common.definition.modifiedFlag, "0");
  EXPECT_FALSE(e.failed());
  EXPECT_TRUE(dos.writes.empty());
}

TEST(MaintenanceLimits, FullDetailFileIsRefused) {
  FaultDos dos;
  DatabaseValues common = MakeShop(dos);
  Engine e(dos, common);
  e.OpenDatabase();
  AddEntry(e, "ANNA");
  DetailFileDef& d = common.definition.detail[1];
  d.detailCount = 32767;
  d.highestRecord = 32767;
  dos.SetBytes("SHOP.DA1", std::string(static_cast<size_t>(32767 * d.detailRecordLength), '\0'));
  e.SelectDetailFile(1);
  dos.writes.clear();
  e.PrepareDetail("BBB");
  EXPECT_EQ(e.detail().status, StatusFileFull);
  e.LinkDetail();
  EXPECT_EQ(e.detail().status, StatusFileFull);
  EXPECT_TRUE(dos.writes.empty());
  EXPECT_EQ(common.definition.detail[1].detailCount, 32767);
}

// Every file's name and bytes.
std::map<std::string, std::string> Files(const FaultDos& dos) {
  std::map<std::string, std::string> files;
  for (const std::string& name : dos.memory.AllFiles()) files[name] = dos.memory.FileBytes(name);
  return files;
}

// The names of the files that differ between two sets of files.
Strings Changed(const std::map<std::string, std::string>& before,
                const std::map<std::string, std::string>& after) {
  Strings names;
  for (const auto& [name, bytes] : after) {
    const auto it = before.find(name);
    if (it == before.end() || it->second != bytes) names.push_back(name);
  }
  for (const auto& [name, bytes] : before) {
    if (after.count(name) == 0) names.push_back(name);
  }
  return names;
}

// A change that would write a file the user may only read is refused before
// anything is written, with error 70 naming that file; the engine stays
// usable, and its close leaves the database unmarked.
TEST(MaintenanceReadOnly, AChangeIsRefusedBeforeItsFirstWriteNamingTheFileItCannotWrite) {
  enum class Op { Add, Delete, Prepare, Link, DeleteDetail };
  struct Case {
    Op op;
    const char* file;    // the file the user may only read
    bool changedBefore;  // the session added CARL before, the last record now
    bool refused;        // false: the change does not write the file
  };
  const Case cases[] = {
      {Op::Add, "B:SHOP.DA0", false, true},
      {Op::Add, "B:SHOP.INX", false, true},
      {Op::Add, "B:SHOP.DEF", false, true},
      {Op::Add, "B:SHOP.DA0", true, true},
      {Op::Add, "B:SHOP.DA1", false, false},
      {Op::Delete, "B:SHOP.DA0", false, true},
      {Op::Delete, "B:SHOP.INX", false, true},
      {Op::Delete, "B:SHOP.DEF", false, true},
      {Op::Delete, "B:SHOP.DA1", false, true},  // ANNA's details are freed
      {Op::Delete, "B:SHOP.DA2", false, true},  // BERT's move to ANNA's place
      {Op::Delete, "B:SHOP.DA1", true, true},
      {Op::Delete, "B:SHOP.DA2", true, false},  // CARL, moved, has no details
      {Op::Prepare, "B:SHOP.DA1", false, true},
      {Op::Prepare, "B:SHOP.DA0", false, true},
      {Op::Prepare, "B:SHOP.INX", false, false},
      {Op::Link, "B:SHOP.DA1", true, true},
      {Op::DeleteDetail, "B:SHOP.DA1", false, true},
      {Op::DeleteDetail, "B:SHOP.DA0", false, true},
      {Op::DeleteDetail, "B:SHOP.DEF", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " read-only, change " +
                 std::to_string(static_cast<int>(c.op)) + (c.changedBefore ? " after CARL" : ""));
    FaultDos dos;
    DatabaseValues common = MakeShop(dos);
    Engine e{dos, common};
    {
      // ANNA owns details in file 1, BERT (the last record) in file 2.
      ASSERT_EQ(e.OpenDatabase(), OpenStatus::Opened);
      AddEntry(e, "ANNA");
      AddEntry(e, "BERT");
      Link(e, 1, 1, "A1x");
      Link(e, 1, 1, "A2x");
      Link(e, 2, 2, "b1");
      e.CloseDatabase();
    }
    ASSERT_EQ(e.OpenDatabase(), OpenStatus::Opened);
    if (c.changedBefore) AddEntry(e, "CARL");
    e.FindByKey("ANNA");
    e.ReadMaster(e.masterRecord());
    e.SelectDetailFile(1);
    if (c.op == Op::Link) e.PrepareDetail("A3x");
    dos.memory.SetReadOnly(c.file);
    const auto before = Files(dos);
    RunTimeError error;
    try {
      switch (c.op) {
        case Op::Add: AddEntry(e, "DORA"); break;
        case Op::Delete: e.DeleteMaster(); break;
        case Op::Prepare: e.PrepareDetail("A3x"); break;
        case Op::Link: e.LinkDetail(); break;
        case Op::DeleteDetail: e.DeleteDetail(); break;
      }
    } catch (const RunTimeError& raised) {
      error = raised;
    }
    EXPECT_FALSE(e.failed());
    if (c.refused) {
      EXPECT_EQ(error.number, kPermissionDenied);
      EXPECT_EQ(error.file, c.file);
      EXPECT_NE(error.detail.find(c.file), std::string::npos) << error.detail;
      EXPECT_EQ(Changed(before, Files(dos)), Strings{});
    } else {
      EXPECT_EQ(error.number, 0) << error.detail;
      EXPECT_EQ(dos.memory.FileBytes(c.file), before.at(c.file));
    }
    dos.memory.SetReadOnly(c.file, false);
    e.CloseDatabase();
    EXPECT_EQ(dos.Bytes("SHOP.DEF")[kDefModifiedFlag], '0');
    const CheckReport report = CheckDatabase(dos, "B:", "SHOP");
    for (const std::string& p : report.problems) ADD_FAILURE() << p;
  }
}

}  // namespace
}  // namespace vko
