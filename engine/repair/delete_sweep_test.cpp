// A master delete stopped at each of its writes (the program killed there, or
// the write failing with a full disk or a device error), then recovered: the
// database checks clean and holds exactly what it held before the delete or
// exactly what it holds after it.
#include <gtest/gtest.h>

#include <iostream>
#include <string>
#include <vector>

#include "engine/chains.h"
#include "engine/definition.h"
#include "engine/records.h"
#include "engine/repair/check_database.h"
#include "engine/repair/recover_database.h"
#include "platform/run_time_error.h"
#include "tests/support/database_builder.h"
#include "tests/support/fault_dos.h"

namespace vko {
namespace {

using testing::AddEntry;
using testing::FaultDos;
using testing::Link;
using testing::MakeShop;
using testing::Stopped;

// What a user can see of the database: each master record's fields in
// record order with the records of its chains, and whether the key index
// finds it.
struct Master {
  std::string fields;
  std::vector<std::vector<std::string>> chains;  // [k - 1], head to tail
  bool indexed = false;
  bool operator==(const Master&) const = default;
};
using Content = std::vector<Master>;

std::string Show(const Content& content) {
  std::string s;
  for (const Master& m : content) {
    s += "[" + m.fields.substr(0, 4) + (m.indexed ? "" : " unindexed");
    for (const auto& chain : m.chains) {
      s += " |";
      for (const auto& d : chain) s += " " + d.substr(0, 3);
    }
    s += "] ";
  }
  return s;
}

Content Read(Dos& dos) {
  DatabaseValues db;
  db.databaseName = "SHOP";
  EXPECT_EQ(ReadDefinition(dos, db), DefinitionStatus::Ok);
  Engine e(dos, db);
  EXPECT_EQ(e.OpenDatabase(), OpenStatus::Opened);
  Content content;
  const DatabaseDefinition& def = db.definition;
  for (int16_t r = 1; r <= def.masterCount; ++r) {
    Master m;
    e.state.masterRecord = r;
    e.ReadMaster();
    m.fields = e.state.masterBuffer.substr(static_cast<size_t>(MasterFieldsAt(def.detailFileCount)));
    const std::string key(e.FieldBytes(1));
    for (int k = 1; k <= def.detailFileCount; ++k) {
      m.chains.push_back(testing::Chain(e, r, k));
    }
    e.index().searchKey = key;
    e.FindByKey();
    m.indexed = e.index().found;
    content.push_back(m);
  }
  e.CloseDatabase();
  return content;
}

// ANNA, BERT, CARL and DORA; ANNA and DORA (the last) own records in two
// detail files, BERT in one, CARL none.
DatabaseValues Build(FaultDos& dos) {
  DatabaseValues db = MakeShop(dos);
  Engine e(dos, db);
  e.OpenDatabase();
  for (const char* key : {"ANNA", "BERT", "CARL", "DORA"}) AddEntry(e, key);
  for (const char* v : {"A1x", "A2x"}) Link(e, 1, 1, v);
  Link(e, 1, 2, "a1");
  Link(e, 2, 1, "B1x");
  for (const char* v : {"D1x", "D2x", "D3x"}) Link(e, 4, 1, v);
  for (const char* v : {"d1", "d2"}) Link(e, 4, 2, v);
  e.CloseDatabase();
  dos.writes.clear();
  return db;
}

// Deletes the master record with `key` and closes the database.
void Delete(FaultDos& dos, DatabaseValues& db, const std::string& key) {
  Engine e(dos, db);
  ASSERT_EQ(e.OpenDatabase(), OpenStatus::Opened);
  e.index().searchKey = key;
  e.FindByKey();
  ASSERT_TRUE(e.index().found);
  e.DeleteMaster();
  e.CloseDatabase();
}

enum class Fault { Stop, DiskFull, DeviceError };

TEST(DeleteSweep, AStopAtAnyWriteRecoversToBeforeOrAfter) {
  int points = 0;
  for (const char* key : {"ANNA", "BERT", "DORA"}) {
    FaultDos reference;
    DatabaseValues refDb = Build(reference);
    const Content before = Read(reference);
    Delete(reference, refDb, key);
    const Content after = Read(reference);
    ASSERT_NE(before, after) << key;

    for (const Fault fault : {Fault::Stop, Fault::DiskFull, Fault::DeviceError}) {
      for (int n = 0;; ++n) {
        FaultDos dos;
        DatabaseValues db = Build(dos);
        if (fault == Fault::Stop) {
          dos.StopAfter(n);
        } else {
          dos.FailAfter(n, fault == Fault::DiskFull ? kDiskFull : kDeviceError);
        }
        bool interrupted = false;
        try {
          Delete(dos, db, key);
        } catch (const Stopped&) {
          interrupted = true;
        } catch (const RunTimeError&) {
          interrupted = true;
        }
        dos.ClearFaults();
        if (!interrupted) break;
        ++points;
        const std::string where = std::string(key) + " at write " + std::to_string(n) +
                                  " fault " + std::to_string(static_cast<int>(fault));
        const RecoveryReport report = RecoverDatabase(dos, "B:", "SHOP");
        ASSERT_TRUE(report.outcome == RecoveryOutcome::Recovered ||
                    report.outcome == RecoveryOutcome::NotInUse)
            << where << ": " << (report.problems.empty() ? "" : report.problems.front());
        const CheckReport check = CheckDatabase(dos, "B:", "SHOP", {});
        ASSERT_TRUE(check.clean()) << where << ": " << check.problems.front();
        const Content now = Read(dos);
        EXPECT_TRUE(now == before || now == after)
            << where << "\n now    " << Show(now) << "\n before " << Show(before)
            << "\n after  " << Show(after);
      }
    }
  }
  std::cout << "master delete: " << points << " interrupted writes swept\n";
  EXPECT_GT(points, 30);
}

// A record of a delete that does not fit the master file is damage, and
// recovery then writes nothing; four blanks (what an older program may have
// left in those bytes) record no delete.
TEST(DeleteSweep, ARecordOfADeleteThatDoesNotFitIsNotActedOn) {
  struct Case {
    int16_t deleted, moving;
    bool damaged;
  } cases[] = {{5, 9, true}, {3, 2, true}, {2, 3, true}, {0x2020, 0x2020, false}};
  for (const Case& c : cases) {
    FaultDos dos;
    Build(dos);
    std::string def = dos.Bytes("SHOP.DEF");
    def[kDefModifiedFlag] = '1';
    def[kDefDeleteRecord] = static_cast<char>(c.deleted & 0xFF);
    def[kDefDeleteRecord + 1] = static_cast<char>(c.deleted >> 8);
    def[kDefMovingRecord] = static_cast<char>(c.moving & 0xFF);
    def[kDefMovingRecord + 1] = static_cast<char>(c.moving >> 8);
    dos.SetBytes("SHOP.DEF", def);
    const std::string master = dos.Bytes("SHOP.DA0");
    const RecoveryReport report = RecoverDatabase(dos, "B:", "SHOP");
    if (c.damaged) {
      EXPECT_EQ(report.outcome, RecoveryOutcome::Damaged) << c.deleted << " " << c.moving;
      EXPECT_EQ(dos.Bytes("SHOP.DEF"), def);
      EXPECT_EQ(dos.Bytes("SHOP.DA0"), master);
    } else {
      EXPECT_EQ(report.outcome, RecoveryOutcome::Recovered);
      EXPECT_EQ(Read(dos).size(), 4u);
    }
  }
}

}  // namespace
}  // namespace vko
