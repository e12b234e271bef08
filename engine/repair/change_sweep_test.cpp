// Adding a master record, linking a detail record and deleting one, each
// stopped at every one of its writes (the program killed there, or the write
// failing with a full disk or a device error), then recovered: the database
// checks clean and holds exactly what it held before the change or exactly
// what it holds after it.
#include <gtest/gtest.h>

#include <functional>
#include <iostream>
#include <string>
#include <vector>

#include "engine/definition.h"
#include "engine/engine.h"
#include "engine/repair/check_database.h"
#include "tests/support/database_builder.h"
#include "tests/support/fault_sweep.h"

namespace vko {
namespace {

using testing::AddEntry;
using testing::FaultDos;
using testing::Link;
using testing::MakeChainedShop;
using testing::MakeKeyedShop;
using testing::SweepChange;
using testing::Unlink;

// Runs `change` on SHOP, opened and closed.
void WithShop(FaultDos& dos, const std::function<void(Engine&)>& change) {
  testing::WithDatabase(dos, "SHOP", change);
}

TEST(ChangeSweep, AddingAMasterRecord) {
  const struct {
    const char* what;
    int keys;  // 0: MakeChainedShop's SHOP
    const char* key;
    int newNodes;  // index nodes the add makes
  } cases[] = {
      {"after the last key, room in the node", 0, "DORA", 0},
      {"before the first key", 0, "AAAA", 0},
      {"into a full root, which splits", 16, "K015", 2},
      {"into a full leaf under the root, which splits", 25, "K041", 1},
  };
  int points = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto build = [&](FaultDos& dos) {
      if (c.keys == 0) {
        MakeChainedShop(dos);
      } else {
        MakeKeyedShop(dos, c.keys);
      }
    };
    const auto add = [&](FaultDos& dos) { WithShop(dos, [&](Engine& e) { AddEntry(e, c.key); }); };
    {
      // The fixture does what the case says.
      FaultDos dos;
      build(dos);
      const int nodes = CheckDatabase(dos, "B:", "SHOP").indexNodes;
      add(dos);
      ASSERT_EQ(CheckDatabase(dos, "B:", "SHOP").indexNodes - nodes, c.newNodes);
    }
    points += SweepChange("SHOP", build, add);
  }
  std::cout << "master add: " << points << " interrupted writes swept\n";
}

TEST(ChangeSweep, LinkingADetailRecord) {
  const struct {
    const char* what;
    int master, file;
    const char* value;
  } cases[] = {
      {"into the middle of an ordered chain, in a freed record", 1, 1, "CCC"},
      {"at the head of an ordered chain", 1, 1, "AAA"},
      {"at the tail of an ordered chain", 1, 1, "GGG"},
      {"into the emptied chain", 3, 1, "MMM"},
      {"at the head of an entry-order chain, at the end of the file", 1, 2, "t3"},
  };
  int points = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    points += SweepChange("SHOP", MakeChainedShop, [&](FaultDos& dos) {
      WithShop(dos, [&](Engine& e) { Link(e, c.master, c.file, c.value); });
    });
  }
  std::cout << "detail link: " << points << " interrupted writes swept\n";
}

TEST(ChangeSweep, DeletingADetailRecord) {
  const struct {
    const char* what;
    int master, file;
    const char* value;
  } cases[] = {
      {"from the middle of an ordered chain", 1, 1, "DDD"},
      {"the head of an ordered chain", 1, 1, "BBB"},
      {"the tail of an ordered chain", 1, 1, "FFF"},
      {"the only record of its chain", 2, 1, "XXX"},
      {"the head of an entry-order chain", 1, 2, "t2"},
  };
  int points = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    points += SweepChange("SHOP", MakeChainedShop, [&](FaultDos& dos) {
      WithShop(dos, [&](Engine& e) { ASSERT_TRUE(Unlink(e, c.master, c.file, c.value)); });
    });
  }
  std::cout << "detail delete: " << points << " interrupted writes swept\n";
}

}  // namespace
}  // namespace vko
