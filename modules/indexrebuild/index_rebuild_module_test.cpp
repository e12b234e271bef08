#include "modules/indexrebuild/index_rebuild_module.h"

#include <gtest/gtest.h>

#include "engine/definition.h"
#include "engine/repair/check_database.h"
#include "frame/frame_fixture.h"
#include "frame/program.h"
#include "platform/memory_dos.h"
#include "platform/script_kernel.h"
#include "tests/support/byte_database.h"
#include "values/format_number.h"

namespace vko::indexrebuild {
namespace {

// The second part comes back whole; the first loses its last character, and the empty check keeps
// size() - 1 from wrapping round.
std::string Msg(Dos& dos, int n, bool second = false) {
  MessageFile messages;
  messages.OpenDirect(dos);
  const MessageParts parts = messages.Get(n);
  if (second) return parts.second;
  return parts.first.empty() ? parts.first : parts.first.substr(0, parts.first.size() - 1);
}

class IndexRebuildModule : public ::testing::Test, protected ModuleRunFixture {
 protected:
  IndexRebuildModule() {
    testing::SmallDatabase().Build(dos);
    common.databaseName = "TEST";
    common.definition = DecodeDefinition(dos.FileBytes("B:TEST.DEF"));
  }

  // Runs the module with `keys`; false when the keys ran out before it left.
  bool Run(std::string_view keys, uint8_t runMode = 0) {
    return RunModuleWith(keys, kIndexRebuildSpec, RunIndexRebuild, runMode);
  }
  std::vector<std::string> Files() {
    std::vector<std::string> bytes;
    for (const std::string& name : dos.AllFiles()) {
      if (name.find("VKOMESS") == std::string::npos) bytes.push_back(name + dos.FileBytes(name));
    }
    return bytes;
  }
  bool OnScreen(const std::string& text) const {
    return kernel->ScreenText().find(text) != std::string::npos;
  }
};

const std::vector<std::string> kToMenu = {"VKO.EXE"};

TEST_F(IndexRebuildModule, RebuildsTheIndexAndCorrectsTheCount) {
  // The index holds garbage and the count is 7 both on disk and in memory, so the 3 expected below
  // has to come from the master file.
  dos.SetFile("B:TEST.INX", "garbage");
  std::string def = dos.FileBytes("B:TEST.DEF");
  testing::PutI16(def, kDefMasterCount, 7);
  dos.SetFile("B:TEST.DEF", def);
  common.definition.masterCount = 7;

  ASSERT_TRUE(Run("{Space}{Space}"));  // the second after the number of keys
  EXPECT_EQ(chainer->started, kToMenu);
  EXPECT_EQ(common.definition.masterCount, 3);
  EXPECT_EQ(testing::GetI16(dos.FileBytes("B:TEST.DEF"), kDefMasterCount), 3);
  EXPECT_EQ(kernel->bellCount(), 1);
  const CheckReport check = CheckDatabase(dos, "B:", "TEST");
  EXPECT_TRUE(check.clean()) << (check.problems.empty() ? "" : check.problems[0]);
  EXPECT_FALSE(dos.IsLocked("B:TEST"));
}

// The number of keys stays on the screen until the space bar; an automatic
// run does not wait for it.
TEST_F(IndexRebuildModule, TheLastScreenSaysHowManyKeysWereRebuilt) {
  EXPECT_FALSE(Run("{Space}"));
  EXPECT_TRUE(OnScreen(Msg(dos, 450) + " " + NumberText(3, 0))) << kernel->ScreenText();
  // In run mode 1 the single space is spent on the confirmation.
  ASSERT_TRUE(Run("{Space}", 1));
  EXPECT_EQ(chainer->started, kToMenu);
  EXPECT_TRUE(CheckDatabase(dos, "B:", "TEST").clean());
}

// F1 at the question shows its keys; the next key only gives the screen
// back, and Esc then leaves with nothing changed.
TEST_F(IndexRebuildModule, F1AtTheQuestionShowsItsKeys) {
  const auto before = Files();
  EXPECT_FALSE(Run("{F1}"));  // the keys run out while the help is shown
  EXPECT_TRUE(OnScreen("Keys of the index rebuild")) << kernel->ScreenText();
  EXPECT_FALSE(Run("{F1}x"));
  EXPECT_TRUE(OnScreen("Rebuild the key index: TEST")) << kernel->ScreenText();
  EXPECT_FALSE(OnScreen("Keys of the index rebuild")) << kernel->ScreenText();
  ASSERT_TRUE(Run("{F1}x{Esc}"));
  EXPECT_EQ(chainer->started, kToMenu);
  EXPECT_EQ(Files(), before);
}

TEST_F(IndexRebuildModule, EscLeavesWithNothingChanged) {
  const auto before = Files();
  EXPECT_FALSE(Run(""));
  EXPECT_NE(kernel->Row(0).find(Msg(dos, 444, true) + ": TEST"), std::string::npos);
  ASSERT_TRUE(Run("{Esc}"));
  EXPECT_EQ(Files(), before);
  EXPECT_EQ(chainer->started, kToMenu);
}

TEST_F(IndexRebuildModule, ADatabaseOpenElsewhereIsRefused) {
  const auto before = Files();
  // The lock has to be held to the end of the test, because both runs below count on it.
  const auto held = dos.LockDatabase("B:TEST");
  ASSERT_NE(held, nullptr);
  EXPECT_FALSE(Run("{Space}"));  // the keys end at the wait after message 449
  EXPECT_TRUE(OnScreen(Msg(dos, 449).substr(0, 30)));
  ASSERT_TRUE(Run("{Space}{Space}"));
  EXPECT_EQ(Files(), before);
  EXPECT_EQ(chainer->started, kToMenu);
}

TEST_F(IndexRebuildModule, AnUnusableDefinitionIsReportedAndNothingChanges) {
  const auto before = Files();
  // The wrong length goes into the common area alone, whose definition the module hands to
  // RebuildIndex.
  common.definition.masterRecordLength = 99;
  EXPECT_FALSE(Run("{Space}"));  // the keys end at the error report
  EXPECT_TRUE(OnScreen(Msg(dos, 19)));
  EXPECT_EQ(Files(), before);
}

}  // namespace
}  // namespace vko::indexrebuild
