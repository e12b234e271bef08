// A master delete stopped at each of its writes (the program killed there, or
// the write failing with a full disk or a device error), then recovered: the
// database checks clean and holds exactly what it held before the delete or
// exactly what it holds after it.
#include <gtest/gtest.h>

#include <iostream>
#include <string>

#include "engine/definition.h"
#include "engine/engine.h"
#include "engine/repair/recover_database.h"
#include "tests/support/database_builder.h"
#include "tests/support/fault_dos.h"
#include "tests/support/fault_sweep.h"

namespace vko {
namespace {

using testing::AddEntry;
using testing::FaultDos;
using testing::Link;
using testing::MakeShop;
using testing::SweepChange;

// ANNA, BERT, CARL and DORA; ANNA and DORA (the last) own records in two
// detail files, BERT in one, CARL none.
void Build(FaultDos& dos) {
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
}

// Deletes the master record with `key`, the database opened and closed.
void Delete(FaultDos& dos, const std::string& key) {
  testing::WithDatabase(dos, "SHOP", [&](Engine& e) {
    e.FindByKey(key);
    ASSERT_TRUE(e.keyPosition().found);
    e.DeleteMaster();
  });
}

TEST(DeleteSweep, AStopAtAnyWriteRecoversToBeforeOrAfter) {
  int points = 0;
  for (const char* key : {"ANNA", "BERT", "DORA"}) {
    SCOPED_TRACE(key);
    points += SweepChange(
        "SHOP", [](FaultDos& dos) { Build(dos); }, [&](FaultDos& dos) { Delete(dos, key); });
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
      EXPECT_EQ(testing::TakeSnapshot(dos, "B:", "SHOP").masters.size(), 4u);
    }
  }
}

}  // namespace
}  // namespace vko
