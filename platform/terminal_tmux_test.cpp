// The terminal backend in a real terminal: the demo program run in tmux,
// driven with send-keys and read back with capture-pane. Skipped when tmux
// is not installed.
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "tests/shell.h"

namespace vko {
namespace {

using ::vko::testing::Quote;
using ::vko::testing::Shell;

class TmuxTerminal : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::system("command -v tmux >/dev/null 2>&1") != 0) GTEST_SKIP() << "tmux not installed";
    tmux_ = "tmux -L vko_test_" + std::to_string(getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name() + " -f /dev/null";
  }
  void TearDown() override {
    if (!tmux_.empty()) Shell(tmux_ + " kill-server 2>/dev/null");
  }

  // Starts the demo in a fresh terminal of the given size; the shell around
  // it reports the exit status and whether the terminal settings came back.
  // The shell survives Ctrl+C and Ctrl+\ (its traps are not inherited by the demo).
  void Start(int rows, int columns, const std::string& arguments = "") {
    std::string script = std::string("trap true INT QUIT; s0=$(stty -g); env -u VKO_KEYS -u VKO_SCREEN ") +
                         VKO_TERMINAL_DEMO + arguments +
                         " 2>&1; echo \"exit=$?\"; [ \"$(stty -g)\" = \"$s0\" ] && "
                         "echo settings-restored; echo end-of-run; sleep 60";
    Shell(tmux_ + " new-session -d -x " + std::to_string(columns) + " -y " + std::to_string(rows) +
        " -s demo " + Quote("sh -c " + Quote(script)));
  }
  std::string Capture() { return Shell(tmux_ + " capture-pane -p -t demo"); }
  void Keys(const std::string& keys) { Shell(tmux_ + " send-keys -t demo " + keys); }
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

  std::string tmux_;
};

TEST_F(TmuxTerminal, DrawsPcCharactersAndDecodesKeys) {
  Start(24, 80);
  std::string screen = WaitFor("Name:");
  EXPECT_NE(screen.find("ÄÖÜ äöü ½ ░▒▓"), std::string::npos) << screen;
  EXPECT_NE(screen.find("☺☻♥⌂ ╔═╗"), std::string::npos) << screen;
  EXPECT_NE(screen.find("size 24x80"), std::string::npos) << screen;
  EXPECT_NE(screen.find("ALPHA.DEF    BETA.DEF"), std::string::npos) << screen;

  Keys("a b '*' c Left X Enter");  // '*' is refused in a name
  EXPECT_NE(WaitFor("You typed").find("You typed [abX]"), std::string::npos);
  Keys("b");
  EXPECT_NE(WaitFor("chose").find("chose 2"), std::string::npos);
  struct Case { const char* key; const char* shown; };
  for (const Case& c : {Case{"Up", "key 5"}, Case{"PageDown", "key 3"}, Case{"Delete", "key 7"},
                        Case{"End", "key 6"}, Case{"BSpace", "key 8"}, Case{"a", "key 97"}}) {
    Keys(c.key);
    screen = WaitFor(c.shown);
    EXPECT_NE(screen.find(c.shown), std::string::npos) << c.key << "\n" << screen;
  }
  Keys("Escape");
  screen = WaitFor("end-of-run");
  EXPECT_NE(screen.find("exit=0"), std::string::npos) << screen;
  EXPECT_NE(screen.find("settings-restored"), std::string::npos) << screen;
  EXPECT_EQ(screen.find("Terminal demo"), std::string::npos) << "alternate screen not left";
}

TEST_F(TmuxTerminal, ChainedProgramRestoresTheSettingsFoundByTheFirst) {
  Start(24, 80, " chain");
  WaitFor("Name:");
  Keys("x Enter a Escape");
  // The second program of the chain starts on a terminal still in raw mode
  // and draws a fresh screen.
  std::string screen;
  for (int i = 0; i < 600; ++i) {
    screen = Capture();
    if (screen.find("Name:") != std::string::npos &&
        screen.find("You typed [x]") == std::string::npos) {
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  Keys("y Enter a Escape");
  screen = WaitFor("end-of-run");
  EXPECT_NE(screen.find("exit=0"), std::string::npos) << screen;
  EXPECT_NE(screen.find("settings-restored"), std::string::npos) << screen;
}

TEST_F(TmuxTerminal, InterruptEndsAtTheNextKeyWaitAndRestores) {
  Start(30, 100);
  EXPECT_NE(WaitFor("Name:").find("size 30x100"), std::string::npos);
  Keys("C-c");
  std::string screen = WaitFor("end-of-run");
  EXPECT_NE(screen.find("exit=3"), std::string::npos) << screen;
  EXPECT_NE(screen.find("settings-restored"), std::string::npos) << screen;
  // Written to standard error while the screen was up, shown after it.
  EXPECT_NE(screen.find("vko_terminal_demo: the program was interrupted"), std::string::npos)
      << screen;
}

TEST_F(TmuxTerminal, QuitKeyEndsAtOnceAndRestores) {
  Start(24, 80);
  WaitFor("Name:");
  Keys("'C-\\'");  // Ctrl+\ sends SIGQUIT
  std::string screen = WaitFor("end-of-run");
  EXPECT_NE(screen.find("exit=131"), std::string::npos) << screen;
  EXPECT_NE(screen.find("settings-restored"), std::string::npos) << screen;
  EXPECT_EQ(screen.find("Terminal demo"), std::string::npos) << "alternate screen not left";
}

TEST_F(TmuxTerminal, ShrinkingBelowTheScreenAsksToEnlargeAndGrowingRedraws) {
  Start(24, 80);
  WaitFor("Name:");
  Shell(tmux_ + " resize-window -t demo -x 70 -y 24");
  std::string screen = WaitFor("Enlarge the terminal");
  EXPECT_NE(screen.find("Enlarge the terminal to 24 rows and 80 columns."), std::string::npos)
      << screen;
  Shell(tmux_ + " resize-window -t demo -x 90 -y 30");
  screen = WaitFor("Name:");
  EXPECT_NE(screen.find("ÄÖÜ äöü ½ ░▒▓"), std::string::npos) << screen;
  EXPECT_EQ(screen.find("Enlarge"), std::string::npos) << screen;
}

// A program chained to inside a running system must not drop the user out
// of it: it asks for a larger terminal and goes on once it has one.
TEST_F(TmuxTerminal, AChainedProgramOnATooSmallTerminalAsksToEnlargeIt) {
  Start(20, 80, " chained");
  std::string screen = WaitFor("Enlarge the terminal");
  EXPECT_NE(screen.find("Enlarge the terminal to 24 rows and 80 columns."), std::string::npos)
      << screen;
  Shell(tmux_ + " resize-window -t demo -x 80 -y 24");
  screen = WaitFor("Name:");
  EXPECT_NE(screen.find("ÄÖÜ äöü ½ ░▒▓"), std::string::npos) << screen;
  Keys("Escape Escape Escape");
  screen = WaitFor("end-of-run");
  EXPECT_NE(screen.find("settings-restored"), std::string::npos) << screen;
}

TEST_F(TmuxTerminal, TooSmallTerminalIsRefusedWithAMessage) {
  Start(24, 70);
  std::string screen = WaitFor("end-of-run");
  EXPECT_NE(screen.find("the terminal has 24 rows and 70 columns"), std::string::npos) << screen;
  EXPECT_NE(screen.find("exit=2"), std::string::npos) << screen;
  EXPECT_NE(screen.find("settings-restored"), std::string::npos) << screen;
}

}  // namespace
}  // namespace vko
