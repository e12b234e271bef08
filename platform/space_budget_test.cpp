// The free space budget: how many adds a check grants, when it asks again.
#include "platform/space_budget.h"

#include <gtest/gtest.h>

namespace vko {
namespace {

struct Drive {
  int freeKb = 0;
  int asked = 0;
  int64_t now = 0;
  std::function<int()> Free() {
    return [this] {
      ++asked;
      return freeKb;
    };
  }
};

TEST(SpaceBudget, OneCheckGrantsTheAddsTheFreeSpaceSurelyHolds) {
  Drive d;
  d.freeKb = 3 + 10;  // 10 KB above the minimum: 5 adds of 2 KB
  SpaceBudget budget(3, 2048, [&d] { return d.now; });
  for (int i = 0; i < 6; ++i) EXPECT_TRUE(budget.Room(d.Free())) << i;
  EXPECT_EQ(d.asked, 1);  // the check's own add and the 5 it granted
  d.freeKb = 2;
  EXPECT_FALSE(budget.Room(d.Free()));
  EXPECT_EQ(d.asked, 2);
  EXPECT_FALSE(budget.Room(d.Free()));  // a refusal grants nothing
  EXPECT_EQ(d.asked, 3);
}

TEST(SpaceBudget, AGrantLapsesAfterASecondSoThatSpaceTakenMeanwhileIsSeen) {
  Drive d;
  d.freeKb = 32767;
  SpaceBudget budget(3, 100, [&d] { return d.now; });
  EXPECT_TRUE(budget.Room(d.Free()));
  d.now = 999;
  EXPECT_TRUE(budget.Room(d.Free()));
  EXPECT_EQ(d.asked, 1);
  d.now = 1000;
  d.freeKb = 1;  // another program filled the drive
  EXPECT_FALSE(budget.Room(d.Free()));
  EXPECT_EQ(d.asked, 2);
}

TEST(SpaceBudget, AtTheMinimumTheAddIsAllowedAndNothingMoreIsGranted) {
  Drive d;
  d.freeKb = 3;
  SpaceBudget budget(3, 4096, [&d] { return d.now; });
  EXPECT_TRUE(budget.Room(d.Free()));
  EXPECT_TRUE(budget.Room(d.Free()));
  EXPECT_EQ(d.asked, 2);
}

}  // namespace
}  // namespace vko
