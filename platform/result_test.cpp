/*
 * Checks with a small halving function that a Result holds either its value or its problem text,
 * and that a Status tells done from failed.
 */
#include "platform/result.h"

#include <gtest/gtest.h>

namespace vko {
namespace {

Result<int> Half(int n) {
  if (n % 2 != 0) return Problem{std::to_string(n) + " is odd"};
  return n / 2;
}

TEST(ResultTest, CarriesAValueOrAProblem) {
  const Result<int> good = Half(8);
  // Asserted rather than expected, since value() below would throw on a problem.
  ASSERT_TRUE(good);
  EXPECT_EQ(good.value(), 4);
  EXPECT_EQ(good.problem(), "");

  const Result<int> bad = Half(7);
  EXPECT_FALSE(bad);
  EXPECT_EQ(bad.problem(), "7 is odd");
  EXPECT_THROW((void)bad.value(), std::bad_variant_access);
}

TEST(ResultTest, StatusIsDoneOrAProblem) {
  EXPECT_TRUE(Status::Done());
  const Status failed = Problem{"the master file is missing"};
  EXPECT_FALSE(failed);
  EXPECT_EQ(failed.problem(), "the master file is missing");
}

}  // namespace
}  // namespace vko
