#include "modules/indexrebuild/index_rebuild_module.h"

#include <gtest/gtest.h>

#include "engine/definition.h"
#include "platform/memory_dos.h"
#include "platform/script_kernel.h"
#include "tools/check/check_database.h"
#include "tools/check/check_fixture.h"

namespace vko {
namespace {

struct RecordingChainer : Chainer {
  std::vector<std::string> started;
  bool Start(std::string_view program) override {
    started.emplace_back(program);
    return true;
  }
};

MessageParts TestMessage(int n) {
  if (n == 2) return {"Press the space bar. ", "Esc to go back. "};
  if (n == 444) return {"Deleting the old index. ", "REBUILD"};
  return {"<" + std::to_string(n) + "> ", ""};
}

class IndexRebuildModule : public ::testing::Test {
 protected:
  IndexRebuildModule() : dos("AB", 'A') {
    testing::MapDos fixture;
    testing::SmallDatabase().Build(fixture);
    for (const auto& [name, bytes] : fixture.files) dos.SetFile("B:" + name, bytes);
    common.dataDrive = "B:";
    common.databaseName = "TEST";
    common.definition = DecodeDefinition(dos.FileBytes("B:TEST.DEF"));
  }

  bool Run(std::string_view keys) {
    kernel = MakeScriptKernel(dos, keys);
    ModuleContext context{*kernel, dos, common, chainer};
    try {
      RunIndexRebuild(context, TestMessage);
    } catch (const KeysExhausted&) {
      return false;
    }
    return true;
  }
  std::vector<std::string> Files() {
    std::vector<std::string> bytes;
    for (const std::string& name : dos.AllFiles()) bytes.push_back(name + dos.FileBytes(name));
    return bytes;
  }

  MemoryDos dos;
  CommonBlock common;
  RecordingChainer chainer;
  std::unique_ptr<ScriptKernel> kernel;
};

TEST_F(IndexRebuildModule, RebuildsTheIndexAndCorrectsTheCount) {
  dos.SetFile("B:TEST.INX", "garbage");
  std::string def = dos.FileBytes("B:TEST.DEF");
  testing::PutI16(def, 46, 7);
  dos.SetFile("B:TEST.DEF", def);
  common.definition.masterCount = 7;

  ASSERT_TRUE(Run("{Space}"));
  EXPECT_EQ(chainer.started, std::vector<std::string>{"VKO.EXE"});
  EXPECT_EQ(common.definition.masterCount, 3);
  EXPECT_EQ(testing::GetI16(dos.FileBytes("B:TEST.DEF"), 46), 3);
  EXPECT_EQ(kernel->bellCount(), 1);
  const CheckReport check = CheckDatabase(dos, "B:", "TEST");
  EXPECT_TRUE(check.clean()) << (check.problems.empty() ? "" : check.problems[0]);
  EXPECT_FALSE(dos.IsLocked("B:TEST"));
}

TEST_F(IndexRebuildModule, EscLeavesWithNothingChanged) {
  const auto before = Files();
  EXPECT_FALSE(Run(""));
  EXPECT_NE(kernel->Row(0).find("REBUILD"), std::string::npos);
  ASSERT_TRUE(Run("{Esc}"));
  EXPECT_EQ(Files(), before);
  EXPECT_EQ(chainer.started, std::vector<std::string>{"VKO.EXE"});
}

TEST_F(IndexRebuildModule, ADatabaseOpenElsewhereIsRefused) {
  const auto before = Files();
  const auto held = dos.LockDatabase("B:TEST");
  ASSERT_NE(held, nullptr);
  EXPECT_FALSE(Run("{Space}"));  // the keys end at the wait after message 18
  EXPECT_NE(kernel->ScreenText().find("<18>"), std::string::npos);
  ASSERT_TRUE(Run("{Space}{Space}"));
  EXPECT_EQ(Files(), before);
  EXPECT_EQ(chainer.started, std::vector<std::string>{"VKO.EXE"});
}

TEST_F(IndexRebuildModule, AnUnusableDefinitionIsReportedAndNothingChanges) {
  const auto before = Files();
  common.definition.masterRecordLength = 99;
  EXPECT_FALSE(Run("{Space}"));  // the keys end at the error report
  EXPECT_NE(kernel->ScreenText().find("<19>"), std::string::npos);
  EXPECT_EQ(Files(), before);
}

}  // namespace
}  // namespace vko
