// RunModule: the start-up order, the error path and the end of a scripted
// run, with the module's work given as hooks.
#include "frame/program.h"

#include <gtest/gtest.h>

#include "frame/frame_fixture.h"
#include "frame/transfer.h"
#include "platform/run_time_error.h"

namespace vko {
namespace {

// A module's work: its title, the space bar (or "E": a device error on B:),
// then the full transfer step.
ModuleHooks SimpleModule(ModuleFrame& frame) {
  ModuleHooks hooks;
  // The lambda keeps a reference to the frame, so the hooks must not outlive the fixture that owns
  // it.
  hooks.work = [&frame]() {
    frame.kernel().ClearScreen();
    frame.ShowTitle("Module");
    frame.kernel().NewLine();
    // The answer counts from Esc as 0, so a blank gives 1 and "E" gives 2. Esc or a blank at this
    // wait therefore goes on to the transfer step.
    if (frame.WaitEscOrLetters(" E") == 2) Raise(kDeviceError, 9001, "test", 1);
    return TransferStep(frame, TransferVariant::kFull);
  };
  return hooks;
}

TEST(RunModule, StartsUpWorksAndLeavesThroughTheTransferStep) {
  // The leading blank answers the wait in the work. The rest is the entry at the transfer
  // question, which is upper-cased there, so "vkobrwse" starts VKOBRWSE.EXE.
  FrameFixture f(" vkobrwse{Enter}");
  EXPECT_EQ(RunModule(f.frame, SimpleModule(f.frame)), 0);
  EXPECT_EQ(f.chainer.started, std::vector<std::string>{"VKOBRWSE.EXE"});
  EXPECT_NE(f.kernel->sharedArea().bytes[SharedArea::kSavedHandler], 0);
}

TEST(RunModule, RestartFlagRestartsOnceBeforeTheMessagesAreRead) {
  FrameFixture f(" {Esc}");
  // The recording chainer returns after a start, so RunModule comes back with 0 here and the state
  // it left can be checked.
  f.common.restartFlag = -1;
  EXPECT_EQ(RunModule(f.frame, SimpleModule(f.frame)), 0);
  EXPECT_EQ(f.chainer.started, std::vector<std::string>{"VKOQUICK.EXE"});
  EXPECT_EQ(f.common.restartFlag, 0);
  EXPECT_FALSE(f.frame.messagesLoaded());
  // {Esc} counts as one key, so the blank and the Esc make two.
  EXPECT_EQ(f.kernel->keysLeft(), 2u);  // no work was done
}

TEST(RunModule, ARestartThatCannotStartGoesOnAsFreshlyStarted) {
  FrameFixture f(" {Esc}");
  f.common.restartFlag = -1;
  // With the restart refused, the run goes on to the work: the blank answers its wait, and Esc at
  // the transfer question asks for VKO.EXE. That is why both programs stand in `attempts`, in this
  // order.
  f.chainer.missing = {"VKOQUICK.EXE"};
  EXPECT_EQ(RunModule(f.frame, SimpleModule(f.frame)), 0);
  EXPECT_EQ(f.chainer.attempts, (std::vector<std::string>{"VKOQUICK.EXE", "VKO.EXE"}));
  EXPECT_EQ(f.common.restartFlag, 0);
}

TEST(RunModule, ARunTimeErrorIsReportedAndTheModuleLeavesThroughItsExit) {
  // "E" raises the error in the work, the blank answers the error report, and Esc at the transfer
  // question then leads to the menu program.
  FrameFixture f("E {Esc}");
  EXPECT_EQ(RunModule(f.frame, SimpleModule(f.frame)), 0);
  EXPECT_EQ(f.kernel->sharedArea().bytes[SharedArea::kErrorDrive], 1);
  EXPECT_EQ(f.chainer.started, std::vector<std::string>{"VKO.EXE"});
}

TEST(RunModule, AnErrorInTheExitPathGoesBackToTheMenuProgram) {
  // The script holds a blank for each of the two errors, the one in the work and the one in the
  // exit path.
  FrameFixture f("  ");
  ModuleHooks hooks;
  int exits = 0;
  hooks.work = []() -> int { Raise(kDiskFull, 1, "", 1); };
  hooks.exitPath = [&]() -> int {
    ++exits;
    Raise(kDeviceError, 2, "", 1);
  };
  EXPECT_EQ(RunModule(f.frame, hooks), 0);
  // The exit path must not be entered again after its own error, or a lasting fault there would
  // keep the module from ever leaving.
  EXPECT_EQ(exits, 1);
  EXPECT_EQ(f.chainer.started, std::vector<std::string>{"VKO.EXE"});
}

TEST(RunModule, AfterAnErrorTheStepBeforeTheExitRunsThenTheSpecsTransferStep) {
  FrameFixture f("E vkobrwse{Enter}");  // the fixture's spec has the full transfer step
  ModuleHooks hooks = SimpleModule(f.frame);
  int before = 0;
  hooks.beforeExit = [&] { ++before; };
  EXPECT_EQ(RunModule(f.frame, hooks), 0);
  EXPECT_EQ(before, 1);
  // SimpleModule sets no exit path, so the spec's transfer step asks its question and takes the
  // entry left in the script.
  EXPECT_EQ(f.chainer.started, std::vector<std::string>{"VKOBRWSE.EXE"});
}

TEST(RunModule, AnErrorInTheStepBeforeTheExitGoesBackToTheMenuProgram) {
  FrameFixture f("E  ");
  ModuleHooks hooks = SimpleModule(f.frame);
  // This error comes before the transfer question, so the menu program is started without an entry
  // being read.
  hooks.beforeExit = [] { Raise(kDeviceError, 2, "", 1); };
  EXPECT_EQ(RunModule(f.frame, hooks), 0);
  EXPECT_EQ(f.chainer.started, std::vector<std::string>{"VKO.EXE"});
}

TEST(RunModule, KeysRunningOutCloseTheModuleAndEndWithStatus3) {
  for (const char* keys : {"", " ", "E"}) {  // at the work, the transfer step, the error handler
    FrameFixture f(keys);
    ModuleHooks hooks = SimpleModule(f.frame);
    int closed = 0;
    hooks.close = [&] {
      ++closed;
      return true;
    };
    EXPECT_EQ(RunModule(f.frame, hooks), kStatusKeysExhausted) << keys;
    // Exactly one close is wanted at whichever wait the keys ran out: none would leave the
    // module's files open, and a second would work on what is already closed.
    EXPECT_EQ(closed, 1) << keys;
    // `attempts` also holds starts that failed, so an empty list shows that no start was even
    // tried.
    EXPECT_TRUE(f.chainer.attempts.empty()) << keys;
    EXPECT_FALSE(f.frame.messagesLoaded()) << keys;
  }
}

TEST(RunModule, AFailedCloseAfterTheKeysRanOutEndsWithStatus4AndIsTold) {
  // A close can fail by raising an error or by returning false. Both must give the same status and
  // the same words on standard error.
  for (const bool raises : {true, false}) {
    FrameFixture f("");
    ModuleHooks hooks = SimpleModule(f.frame);
    hooks.close = [raises]() -> bool {
      if (raises) Raise(kDiskFull, 9002, "write B:SHOP.DEF", 1);
      return false;  // a database left marked in use
    };
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(RunModule(f.frame, hooks), kStatusNotClosedCleanly) << raises;
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("not closed cleanly"), std::string::npos) << said;
    // The comparison checks both directions: the error number is told when the close raised, and
    // is absent when it merely returned false.
    EXPECT_EQ(said.find("run-time error 61") != std::string::npos, raises) << said;
    EXPECT_TRUE(f.chainer.attempts.empty());
  }
}

TEST(RunModule, WithoutTheMessageFileTheModuleEndsWithoutChaining) {
  FrameFixture f(" {Esc}");
  // The file has to go before RunModule starts, since the messages are read during the start-up.
  f.dos->Delete("A:VKOMESS.DAM");
  f.context.programDirectory = "/opt/vko/bin";
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(RunModule(f.frame, SimpleModule(f.frame)), kStatusFailed);
  const std::string said = ::testing::internal::GetCapturedStderr();
  // Said in words, with where it was looked for.
  EXPECT_NE(said.find("the message file VKOMESS.DAM is missing"), std::string::npos) << said;
  EXPECT_NE(said.find("looked for in the program directory /opt/vko/bin"), std::string::npos)
      << said;
  EXPECT_TRUE(f.chainer.attempts.empty());
}

TEST(ShowUnattendedBanner, OnlyAnUnattendedRunFreezesTheScreen) {
  // An unattended run needs both bits, 1 + 4 = 5. The value 1 alone is an automatic run with a
  // visible screen, and 4 alone changes nothing here.
  for (uint8_t flags : {0, 1, 4, 5}) {
    FrameFixture f("");
    f.SetRunMode(flags);
    f.frame.ShowUnattendedBanner();
    EXPECT_EQ(f.kernel->frozen(), flags == 5) << int(flags);
    EXPECT_EQ(f.kernel->Row(23) == f.common.unattendedBanner, flags == 5) << int(flags);
  }
}

}  // namespace
}  // namespace vko
