// The quick module's own frame: how it ends when its keys run out.
#include <gtest/gtest.h>

#include "engine/definition.h"
#include "frame/program.h"
#include "modules/quick/quick_test_support.h"
#include "platform/run_time_error.h"

namespace vko::quick::testing {
namespace {

TEST(QuickModule, KeysRunningOutOverADatabaseLeftMarkedAreToldWithTheirOwnStatus) {
  struct Case {
    const char* what;
    bool failAtClose;   // the close update finds the disk full
    bool failAtChange;  // the write after the mark finds it full
    const char* said;   // on standard error beside the end of the keys
  };
  const Case cases[] = {
      {"the close fails", true, false, "run-time error 61"},
      // The error handler told the failure; its wait is where the keys end.
      {"a change failed before", false, true, "not closed cleanly"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QuickRun run;
    if (c.failAtChange) run.faults.FailWritesAfter(1, kDiskFull);
    ::testing::internal::CaptureStderr();
    // A record is added and the keys run out at the record shown.
    const int status = run.RunOutOfKeys(
        "1Y"
        "K1{Enter}"
        "Name{Enter}{Esc}2",
        [&] {
          if (c.failAtClose) run.faults.FailFile("B:QT.DEF", kDiskFull);
        });
    const std::string said = ::testing::internal::GetCapturedStderr();
    run.faults.ClearFaults();
    EXPECT_EQ(status, kStatusNotClosedCleanly);
    EXPECT_NE(said.find("the key script has run out"), std::string::npos) << said;
    EXPECT_NE(said.find(c.said), std::string::npos) << said;
    EXPECT_NE(said.find("not closed cleanly"), std::string::npos) << said;
    EXPECT_EQ(run.dos.FileBytes("B:QT.DEF")[kDefModifiedFlag], '1');
    EXPECT_TRUE(run.chainer.attempts.empty());
  }
}

TEST(QuickModule, AfterAChangeTheKeysRunningOutCloseTheDatabaseCleanly) {
  QuickRun run;
  ::testing::internal::CaptureStderr();
  const int status = run.RunOutOfKeys(
      "1Y"
      "K1{Enter}"
      "Name{Enter}{Esc}2",
      nullptr);
  const std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(status, kStatusKeysExhausted);
  EXPECT_EQ(said.find("not closed cleanly"), std::string::npos) << said;
  EXPECT_EQ(run.dos.FileBytes("B:QT.DEF")[kDefModifiedFlag], '0');
  EXPECT_EQ(run.Masters(), std::vector<std::string>{"K1|Name|-|0|0"});
  run.ExpectClean();
}

}  // namespace
}  // namespace vko::quick::testing
