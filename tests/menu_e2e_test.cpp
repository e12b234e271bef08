// The menu program and a module program, chaining through exec with a key
// script shared by both: the common block survives each change of program.
#include <gtest/gtest.h>

#include <filesystem>

#include "frame/common_block.h"
#include "platform/hand_down.h"
#include "platform/session.h"
#include "tests/process_runner.h"

namespace vko::testing {
namespace {

namespace fs = std::filesystem;

// A program directory of its own: the menu, the message file, and the test
// module installed as the statistics module.
struct Installation {
  ScratchDir scratch;
  std::string programs = scratch.path() + "/programs";
  std::string data = scratch.path() + "/data";

  Installation() {
    fs::create_directories(programs);
    fs::create_directories(data);
    for (const char* file : {"vko", "VKOMESS.DAM"}) {
      fs::copy_file(ProgramDir() + "/" + file, programs + "/" + file);
    }
    fs::copy_file(ProgramDir() + "/vkotestmod", programs + "/vkodump");
  }

  ProcessResult Run(const std::string& keys, std::vector<std::string> args = {}) {
    ProcessRun run;
    run.program = "vko";
    run.arguments = std::move(args);
    run.keys = keys;
    run.environment = {{"VKO_PROGRAM_DIR", programs}, {"VKO_DATA", data}};
    ProcessRun copy = run;
    return RunInstalledFrom(programs, copy, scratch);
  }

  static ProcessResult RunInstalledFrom(const std::string& dir, ProcessRun run,
                                        const ScratchDir& s) {
    run.program = dir + "/" + run.program;
    return RunInstalled(run, s);
  }
};

TEST(MenuEndToEnd, MenuToModuleAndBack) {
  Installation inst;
  ASSERT_EQ(std::system(
                ("\"" + ProgramDir() + "/vkotool\" demo \"" + inst.data + "\" >/dev/null").c_str()),
            0);
  // Menu: S starts the module. Module: space, a refused name, an empty entry
  // (restart), space, then back to the menu with VKO. Menu: Esc leaves.
  ProcessResult r = inst.Run(
      "S"
      " vkorse{Enter}"
      "{Enter}"
      " vko{Enter}"
      "{Esc}",
      {"--database", "customer"});
  EXPECT_EQ(r.exitStatus, 0) << r.errorText;
  // The module saw the database the menu chose, twice (once more after the restart).
  size_t first = r.screens.find("database=CUSTOMER drive=B: rows=25 entry=1 masters=320");
  ASSERT_NE(first, std::string::npos) << r.screens;
  size_t second = r.screens.find("database=CUSTOMER", first + 1);
  ASSERT_NE(second, std::string::npos);
  EXPECT_EQ(r.screens.find("database=CUSTOMER", second + 1), std::string::npos);
  // The restarted instance came up with the flag down, as if freshly entered.
  EXPECT_NE(r.screens.find("masters=320 restart=0", second), std::string::npos) << r.screens;
  // The refused name was followed by the question again, on the first instance's screen.
  const size_t refused = r.screens.find(">vkorse", first);
  ASSERT_LT(refused, second) << r.screens;
  EXPECT_LT(r.screens.find("Next program", refused), second) << r.screens;
  // Back in the menu with the database still chosen.
  EXPECT_NE(r.screens.rfind("CUSTOMER  Customer register"), std::string::npos);
  EXPECT_GT(r.screens.rfind("CUSTOMER  Customer register"), second);
}

// Session files of runs that have ended, left in the scratch directory.
std::vector<std::string> LeftSessions(const ScratchDir& scratch) {
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(scratch.path())) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("vko-session", 0) == 0) left.push_back(name);
  }
  return left;
}

TEST(MenuEndToEnd, KeysRunningOutEndsWithStatus3) {
  Installation inst;
  ASSERT_EQ(std::system(
                ("\"" + ProgramDir() + "/vkotool\" demo \"" + inst.data + "\" >/dev/null").c_str()),
            0);
  // The keys run out in the menu, then in a module the menu started.
  for (const char* keys : {"", "S"}) {
    ProcessResult r = inst.Run(keys, {"--database", "customer"});
    EXPECT_EQ(r.exitStatus, 3) << keys << r.errorText;
    EXPECT_NE(
        r.errorText.find(*keys ? "VKODUMP.EXE: the key script has run out" : "vko: the key script"),
        std::string::npos)
        << r.errorText;
    // The run is over, wherever it ended: its session is gone with it.
    EXPECT_TRUE(LeftSessions(inst.scratch).empty())
        << keys << ": " << LeftSessions(inst.scratch)[0];
  }
}

TEST(MenuEndToEnd, MissingMessageFileIsSaidAndLeavesNoSession) {
  Installation inst;
  fs::remove(inst.programs + "/VKOMESS.DAM");
  ProcessResult r = inst.Run("{Esc}");
  EXPECT_EQ(r.exitStatus, 2);
  EXPECT_NE(r.errorText.find("VKOMESS.DAM"), std::string::npos) << r.errorText;
  EXPECT_TRUE(LeftSessions(inst.scratch).empty());
}

TEST(MenuEndToEnd, ModuleWithoutSessionRefusesToStart) {
  Installation inst;
  ProcessRun run;
  run.program = inst.programs + "/vkodump";
  run.environment = {{"VKO_PROGRAM_DIR", inst.programs}, {"VKO_DATA", inst.data}};
  ProcessResult r = RunInstalled(run, inst.scratch);
  EXPECT_EQ(r.exitStatus, 2);
  EXPECT_NE(r.errorText.find("menu program"), std::string::npos) << r.errorText;
}

// The session file a killed run left behind, a database chosen in it, is
// refused by a module started on it without the token of its run: only the
// run that made it takes it up.
TEST(MenuEndToEnd, ModuleRefusesTheSessionOfAnotherRun) {
  Installation inst;
  ASSERT_EQ(std::system(
                ("\"" + ProgramDir() + "/vkotool\" demo \"" + inst.data + "\" >/dev/null").c_str()),
            0);
  const std::string token = "00112233445566778899aabbccddeeff";
  CommonBlock common;
  common.databaseName = "CUSTOMER";
  SessionData session;
  session.commonBlock = SerializeCommonBlock(common);
  const std::string path = inst.scratch.path() + "/vko-session-left";
  ::setenv(VariableOf(HandedDown::kSessionToken), token.c_str(), 1);
  const bool saved = SaveSession(path, session);
  ::unsetenv(VariableOf(HandedDown::kSessionToken));
  ASSERT_TRUE(saved);
  for (const std::string& handed :
       {std::string(), std::string("ffeeddccbbaa99887766554433221100"), token}) {
    SCOPED_TRACE(handed);
    ProcessRun run;
    run.program = inst.programs + "/vkodump";
    run.environment = {
        {"VKO_PROGRAM_DIR", inst.programs}, {"VKO_DATA", inst.data}, {"VKO_SESSION", path}};
    if (!handed.empty()) run.environment["VKO_SESSION_TOKEN"] = handed;
    ProcessResult r = RunInstalled(run, inst.scratch);
    if (handed == token) {
      // The run's own programs still take it up.
      EXPECT_NE(r.screens.find("database=CUSTOMER"), std::string::npos) << r.errorText;
      continue;
    }
    EXPECT_EQ(r.exitStatus, 2);
    EXPECT_NE(r.errorText.find("belongs to another run"), std::string::npos) << r.errorText;
    EXPECT_EQ(r.screens.find("database=CUSTOMER"), std::string::npos);
  }
}

}  // namespace
}  // namespace vko::testing
