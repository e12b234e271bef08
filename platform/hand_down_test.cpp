/*
 * Takes the handed-down kinds one by one through setting, reading, emptying and stopping, against
 * the real environment of the test process.
 */
#include "platform/hand_down.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace vko {
namespace {

TEST(HandDown, WhatIsHandedDownIsFoundUnderItsVariableUntilItIsStopped) {
  for (const HandedDown what : {HandedDown::kSession, HandedDown::kKeys, HandedDown::kKeysUsed,
                                HandedDown::kTypeAhead, HandedDown::kTermios}) {
    const std::string name = VariableOf(what);
    // rfind with position 0 tests the prefix only; the empty name VariableOf falls back to would
    // fail here.
    ASSERT_EQ(name.rfind("VKO_", 0), 0u) << name;
    ASSERT_TRUE(HandDown(what, "value of " + name));
    EXPECT_EQ(std::getenv(name.c_str()), "value of " + name);  // a chained program sees it
    EXPECT_EQ(HandedDownValue(what), "value of " + name);
    EXPECT_EQ(EnvironmentSetting(name.c_str()), "value of " + name);
    // An empty value leaves the variable set but reads as nothing; the getenv check after
    // StopHandingDown shows that the variable itself is gone.
    ASSERT_TRUE(HandDown(what, ""));
    EXPECT_EQ(HandedDownValue(what), std::nullopt) << name;  // empty is nothing
    StopHandingDown(what);
    EXPECT_EQ(std::getenv(name.c_str()), nullptr) << name;
    EXPECT_EQ(HandedDownValue(what), std::nullopt) << name;
  }
}

}  // namespace
}  // namespace vko
