// The menu program and a module in a real terminal: tmux, driven with
// send-keys and read back with capture-pane, as a person would see it.
// Skipped when tmux is not installed.
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "tests/process_runner.h"
#include "tests/shell.h"

namespace vko::testing {
namespace {

namespace fs = std::filesystem;

class TerminalEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::system("command -v tmux >/dev/null 2>&1") != 0) GTEST_SKIP() << "tmux not installed";
    tmux_ = "tmux -L vko_e2e_" + std::to_string(getpid()) + " -f /dev/null";
    fs::create_directories(programs_);
    fs::create_directories(data_);
    for (const char* file : {"vko", "VKOMESS.DAM"}) fs::copy_file(ProgramDir() + "/" + file, programs_ + "/" + file);
    fs::copy_file(ProgramDir() + "/vkotestmod", programs_ + "/vkodump");
    ASSERT_EQ(std::system(("\"" + ProgramDir() + "/vkotool\" demo \"" + data_ + "\" >/dev/null").c_str()), 0);
  }
  void TearDown() override {
    if (!tmux_.empty()) Shell(tmux_ + " kill-server 2>/dev/null");
  }

  // Starts the menu program in a fresh terminal; the shell around it reports
  // the exit status and whether the terminal settings came back.
  void Start(int rows, int columns) {
    const std::string script =
        "s0=$(stty -g); env -u VKO_KEYS -u VKO_SCREEN -u VKO_SESSION VKO_PROGRAM_DIR=" + Quote(programs_) +
        " VKO_DATA=" + Quote(data_) + " XDG_RUNTIME_DIR=" + Quote(scratch_.path()) +
        " VKO_CONFIG=/dev/null " + Quote(programs_ + "/vko") + " --database customer 2>&1; echo \"exit=$?\"; " +
        "[ \"$(stty -g)\" = \"$s0\" ] && echo settings-restored; echo end-of-run; sleep 60";
    Shell(tmux_ + " new-session -d -x " + std::to_string(columns) + " -y " + std::to_string(rows) +
          " -s vko " + Quote("sh -c " + Quote(script)));
  }
  std::string Capture() { return Shell(tmux_ + " capture-pane -p -t vko"); }
  void Keys(const std::string& keys) { Shell(tmux_ + " send-keys -t vko " + keys); }
  // Waits (up to 30 s, for a loaded machine) for `text` to appear; returns the screen either way.
  std::string WaitFor(const std::string& text) {
    std::string screen;
    for (int i = 0; i < 600; ++i) {
      screen = Capture();
      if (screen.find(text) != std::string::npos) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return screen;
  }

  ScratchDir scratch_;
  std::string programs_ = scratch_.path() + "/programs";
  std::string data_ = scratch_.path() + "/data";
  std::string tmux_;
};

TEST_F(TerminalEndToEnd, MenuToAModuleAndBackIn24RowsThroughAResize) {
  Start(24, 80);
  std::string screen = WaitFor("Your choice?");
  EXPECT_EQ(screen.rfind("VKO database manager", 0), 0u) << screen;
  EXPECT_NE(screen.find("CUSTOMER  Customer register"), std::string::npos) << screen;
  // The prompt line is the second-to-last row of a 24-row terminal.
  EXPECT_EQ(screen.find("Your choice?"), screen.find("\n", screen.find("R  Recover")) + 8) << screen;

  // A larger terminal now: the module keeps the size the system started with.
  Shell(tmux_ + " resize-window -t vko -x 100 -y 30");
  Keys("S");
  screen = WaitFor("Test module");
  EXPECT_NE(screen.find("rows=24"), std::string::npos) << screen;
  EXPECT_NE(screen.find("screen=24x80"), std::string::npos) << screen;
  EXPECT_NE(screen.find("pc=ÄÖÜäöü ░▒▓ ╔═╗"), std::string::npos) << screen;

  Keys("Space v k o Enter");
  screen = WaitFor("Your choice?");
  EXPECT_NE(screen.find("CUSTOMER  Customer register"), std::string::npos) << screen;
  Keys("Escape");
  screen = WaitFor("end-of-run");
  EXPECT_NE(screen.find("exit=0"), std::string::npos) << screen;
  EXPECT_NE(screen.find("settings-restored"), std::string::npos) << screen;
  EXPECT_EQ(screen.find("VKO database manager"), std::string::npos) << "alternate screen not left";
}

TEST_F(TerminalEndToEnd, KeysTypedAheadReachTheProgramStartedNext) {
  Start(24, 80);
  WaitFor("Your choice?");
  // One write: the menu reads both keys, takes S and starts the module, which
  // must get the space bar that was typed ahead and go on to its next question.
  Keys("S Space");
  std::string screen = WaitFor("Next program");
  EXPECT_NE(screen.find("Next program"), std::string::npos) << screen;
  Keys("v k o Enter");
  WaitFor("Your choice?");
  Keys("Escape");
  screen = WaitFor("end-of-run");
  EXPECT_NE(screen.find("exit=0"), std::string::npos) << screen;
}

}  // namespace
}  // namespace vko::testing
