// The menu program and a module in a real terminal: tmux, driven with
// send-keys and read back with capture-pane, as a person would see it.
// Skipped when tmux is not installed.
#include <gtest/gtest.h>

#include <algorithm>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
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
    if (!TmuxSession::Available()) GTEST_SKIP() << "tmux not installed";
    // The scratch directory's name is this run's own, and so the session's.
    tmux_ =
        std::make_unique<TmuxSession>("vko_e2e_" + fs::path(scratch_.path()).filename().string());
    fs::create_directories(programs_);
    fs::create_directories(data_);
    for (const char* file : {"vko", "VKOMESS.DAM"})
      fs::copy_file(ProgramDir() + "/" + file, programs_ + "/" + file);
    fs::copy_file(ProgramDir() + "/vkotestmod", programs_ + "/vkodump");
    ASSERT_EQ(
        std::system(("\"" + ProgramDir() + "/vkotool\" demo \"" + data_ + "\" >/dev/null").c_str()),
        0);
  }
  // Starts the menu program in a fresh terminal; the shell around it reports
  // the exit status and whether the terminal settings came back.
  void Start(int rows, int columns) {
    const std::string script =
        "s0=$(stty -g); env -u VKO_KEYS -u VKO_SCREEN -u VKO_SESSION VKO_PROGRAM_DIR=" +
        Quote(programs_) + " VKO_DATA=" + Quote(data_) +
        " XDG_RUNTIME_DIR=" + Quote(scratch_.path()) + " VKO_CONFIG=/dev/null " +
        Quote(programs_ + "/vko") + " --database customer 2>&1; echo \"exit=$?\"; " +
        "[ \"$(stty -g)\" = \"$s0\" ] && echo settings-restored; echo end-of-run; sleep 60";
    tmux_->Start(rows, columns, script);
  }
  void Keys(const std::string& keys) { tmux_->Keys(keys); }
  std::string WaitFor(const std::string& text) { return tmux_->WaitFor(text); }

  ScratchDir scratch_;
  std::string programs_ = scratch_.path() + "/programs";
  std::string data_ = scratch_.path() + "/data";
  std::unique_ptr<TmuxSession> tmux_;
};

TEST_F(TerminalEndToEnd, MenuToAModuleAndBackIn24RowsThroughAResize) {
  Start(24, 80);
  std::string screen = WaitFor("Your choice?");
  EXPECT_EQ(screen.rfind("VKO database manager", 0), 0u) << screen;
  EXPECT_NE(screen.find("CUSTOMER  Customer register"), std::string::npos) << screen;
  // The prompt line is the second-to-last row of a 24-row terminal.
  const size_t prompt = screen.find("Your choice?");
  ASSERT_NE(prompt, std::string::npos) << screen;
  EXPECT_EQ(std::count(screen.begin(), screen.begin() + static_cast<long>(prompt), '\n'), 22)
      << screen;

  // A larger terminal now: the module keeps the size the system started with.
  tmux_->Resize(30, 100);
  Keys("S");
  // The last text the module draws before its key wait: the screen may be
  // captured while the rows above it are still arriving.
  screen = WaitFor("\u2554\u2550\u2557");
  EXPECT_NE(screen.find("Test module"), std::string::npos) << screen;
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

// A key typed while the screen is hidden behind the request to enlarge the
// terminal answers nothing: the Y typed then does not delete the record
// whose question the user could not see, and the question waits on.
TEST_F(TerminalEndToEnd, AnAnswerTypedOnTheHiddenScreenIsThrownAway) {
  fs::copy_file(ProgramDir() + "/vkoquick", programs_ + "/vkoquick");
  Start(24, 80);
  WaitFor("Your choice?");
  Keys("Q");
  WaitFor("Quick entry and quick list");
  Keys("1");
  std::string screen = WaitFor("Master records: 320");
  EXPECT_NE(screen.find("100027"), std::string::npos) << screen;
  Keys("D");
  WaitFor("Yes or no?");
  tmux_->Resize(24, 70);
  WaitFor("Enlarge the terminal");
  const auto bell = [&] {
    return Shell(tmux_->Command() + " display-message -p -t t '#{window_bell_flag}'").substr(0, 1);
  };
  ASSERT_EQ(bell(), "0");
  Keys("Y");
  // The bell says the key was read and refused.
  for (int i = 0; i < 600 && bell() != "1"; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  ASSERT_EQ(bell(), "1");
  tmux_->Resize(24, 80);
  screen = WaitFor("Yes or no?");
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  screen = tmux_->Capture();
  EXPECT_NE(screen.find("Delete the record 100027"), std::string::npos) << screen;
  EXPECT_EQ(screen.find("has been deleted"), std::string::npos) << screen;
  Keys("N");
  screen = WaitFor("Master records: 320");
  EXPECT_NE(screen.find("100027"), std::string::npos) << screen;
  EXPECT_EQ(screen.find("has been deleted"), std::string::npos) << screen;
}

// What a new user meets first, in an 80x25 terminal: F1 at the menu and at
// the quick module's record menu, Esc at the delete question, the drive
// question refusing a letter, and the next-program question refusing a
// module that is not installed.
TEST_F(TerminalEndToEnd, HelpEscAtAQuestionDrivesAndTheNextProgram) {
  fs::copy_file(ProgramDir() + "/vkoquick", programs_ + "/vkoquick");
  Start(25, 80);
  WaitFor("F1 help)");
  Keys("F1");
  std::string screen = WaitFor("Keys of the main menu");
  EXPECT_NE(screen.find("D  choose the data drive and the database"), std::string::npos) << screen;
  Keys("Escape");
  screen = WaitFor("Your choice?");
  EXPECT_NE(screen.find("CUSTOMER  Customer register"), std::string::npos) << screen;

  Keys("D");
  WaitFor("Enter = '");
  Keys("Z");
  screen = WaitFor("Z is not a drive here.");
  EXPECT_NE(screen.find("(B; Enter = 'B')"), std::string::npos) << screen;
  Keys("Escape");
  WaitFor("F1 help)");

  Keys("Q");
  WaitFor("Quick entry and quick list");
  Keys("1");
  WaitFor("Master records: 320");
  Keys("F1");
  screen = WaitFor("Keys of the record menu");
  EXPECT_NE(screen.find("C  change a field"), std::string::npos) << screen;
  Keys("x");
  WaitFor("Master records: 320");
  Keys("D");
  WaitFor("Yes or no?");
  Keys("Escape");
  screen = WaitFor("Master records: 320");
  EXPECT_EQ(screen.find("has been deleted"), std::string::npos) << screen;
  EXPECT_NE(screen.find("100027"), std::string::npos) << screen;

  // Out of the record menu and the first menu to the next-program question.
  Keys("Escape");
  WaitFor("Quick entry and quick list");
  Keys("Escape");
  WaitFor("Next program");
  Keys("v k o w p 1 Enter");
  screen = WaitFor("This module is not installed: VKOWP1");
  EXPECT_NE(screen.find("VKOQUICK"), std::string::npos) << screen;
  EXPECT_EQ(screen.find("VKOBRWSE"), std::string::npos) << screen;
  Keys("v k o Enter");
  WaitFor("F1 help)");
  Keys("Escape");
  screen = WaitFor("end-of-run");
  EXPECT_NE(screen.find("exit=0"), std::string::npos) << screen;
}

}  // namespace
}  // namespace vko::testing
