// The terminal backend in a real terminal: the demo program run in tmux,
// driven with send-keys and read back with capture-pane. Skipped when tmux
// is not installed.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "tests/shell.h"

namespace vko {
namespace {

using ::vko::testing::TmuxSession;

class TmuxTerminal : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!TmuxSession::Available()) GTEST_SKIP() << "tmux not installed";
    tmux_ = std::make_unique<TmuxSession>(
        "vko_test_" + std::to_string(getpid()) + "_" +
        ::testing::UnitTest::GetInstance()->current_test_info()->name());
  }

  // Starts the demo in a fresh terminal of the given size; the shell around
  // it reports the exit status and whether the terminal settings came back.
  // The shell survives Ctrl+C and Ctrl+\ (its traps are not inherited by the demo).
  void Start(int rows, int columns, const std::string& arguments = "") {
    std::string script =
        std::string("trap true INT QUIT; s0=$(stty -g); env -u VKO_KEYS -u VKO_SCREEN ") +
        VKO_TERMINAL_DEMO + arguments +
        " 2>&1; echo \"exit=$?\"; [ \"$(stty -g)\" = \"$s0\" ] && "
        "echo settings-restored; echo end-of-run; sleep 60";
    tmux_->Start(rows, columns, script);
  }
  void Keys(const std::string& keys) { tmux_->Keys(keys); }
  std::string WaitFor(const std::string& text) { return tmux_->WaitFor(text); }

  std::unique_ptr<TmuxSession> tmux_;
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
  struct Case {
    const char* key;
    const char* shown;
  };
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
  std::string screen = tmux_->WaitUntil([](const std::string& shown) {
    return shown.find("Name:") != std::string::npos &&
           shown.find("You typed [x]") == std::string::npos;
  });
  Keys("y Enter a Escape");
  screen = WaitFor("end-of-run");
  EXPECT_NE(screen.find("exit=0"), std::string::npos) << screen;
  EXPECT_NE(screen.find("settings-restored"), std::string::npos) << screen;
}

// Two Esc typed at once: the first ends the first program, the second has
// been read with it and is not yet known to stand alone when the program
// chains; it must reach the next program, which cancels its name entry.
TEST_F(TmuxTerminal, AnEscTypedAheadReachesTheChainedProgram) {
  Start(24, 80, " chain");
  WaitFor("Name:");
  Keys("x Enter a");
  WaitFor("chose 1");
  Keys("Escape Escape");
  std::string screen = WaitFor("Cancelled");
  EXPECT_NE(screen.find("Cancelled"), std::string::npos) << screen;
  Keys("a Escape");
  screen = WaitFor("end-of-run");
  EXPECT_NE(screen.find("exit=0"), std::string::npos) << screen;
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

// Ctrl+Z stops the whole job; under a parent process (here a shell, as make
// is under `make run`) the user's shell takes the terminal back before the
// program has given it back, and `fg` must still bring the screen back.
TEST_F(TmuxTerminal, SuspendAndResumeUnderAParentProcessBringTheScreenBack) {
  // bash, whose job control reports every stop (an interactive dash at times
  // takes the terminal back without a word).
  if (::vko::testing::Shell("command -v bash").empty()) GTEST_SKIP() << "bash not installed";
  // The job's command line is short, so that four rounds of job messages fit.
  const std::string run = std::string("s0=$(stty -g); ") + VKO_TERMINAL_DEMO +
                          "; echo exit=$?; [ \"$(stty -g)\" = \"$s0\" ] && "
                          "echo settings-restored; echo end-of-run";
  tmux_->Start(
      24, 80, "PS1='vko$ ' RUN=" + ::vko::testing::Quote(run) + " exec bash --norc --noprofile -i");
  WaitFor("vko$");
  Keys("-l " + ::vko::testing::Quote("sh -c \"$RUN\""));
  Keys("Enter");
  WaitFor("Name:");
  using ::vko::testing::Shell;
  auto trimmed = [](std::string text) {
    text.erase(0, text.find_first_not_of(' '));
    return text.substr(0, text.find('\n'));
  };
  const std::string shellPid =
      trimmed(Shell(tmux_->Command() + " display-message -p -t t '#{pane_pid}'"));
  const std::string parentPid = trimmed(Shell("ps -o pid= --ppid " + shellPid));
  const std::string demoPid = trimmed(Shell("ps -o pid= --ppid " + parentPid));
  ASSERT_FALSE(demoPid.empty()) << "no demo under " << parentPid;
  // The shell's job control has the terminal back and the demo is stopped.
  // (The shell's word on it may be lost: it can come before the demo's
  // switch back from its screen.)
  auto shellHasTheTerminal = [&] {
    for (int i = 0; i < 600; ++i) {
      if (trimmed(Shell("ps -o tpgid= -p " + demoPid)) == shellPid &&
          Shell("ps -o stat= -p " + demoPid).rfind('T', 0) == 0) {
        return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  };
  auto resume = [&](const std::string& round) {
    std::string screen = tmux_->WaitUntil(
        [](const std::string& shown) { return shown.find("Terminal demo") == std::string::npos; });
    ASSERT_EQ(screen.find("Terminal demo"), std::string::npos) << round << "\n" << screen;
    Keys("f g Enter");
    screen = tmux_->WaitUntil([](const std::string& shown) {
      return shown.find("Terminal demo") != std::string::npos &&
             shown.find("Name:") != std::string::npos;
    });
    ASSERT_NE(screen.find("Name:"), std::string::npos) << round << "\n" << screen;
  };
  for (int round = 1; round <= 3; ++round) {
    Keys("C-z");
    ASSERT_TRUE(shellHasTheTerminal()) << "round " << round;
    resume("round " + std::to_string(round));
    if (HasFatalFailure()) return;
  }
  // The losing order of that race, made certain: the parent stops and the
  // shell takes the terminal before the program is told to stop.
  Shell("kill -STOP " + parentPid);
  for (int i = 0; i < 600 && trimmed(Shell("ps -o tpgid= -p " + demoPid)) != shellPid; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  Shell("kill -TSTP " + demoPid);
  ASSERT_TRUE(shellHasTheTerminal());
  resume("stopped after its parent");
  if (HasFatalFailure()) return;

  Keys("x Enter a Escape");
  std::string screen = WaitFor("end-of-run");
  EXPECT_NE(screen.find("exit=0"), std::string::npos) << screen;
  EXPECT_NE(screen.find("settings-restored"), std::string::npos) << screen;
}

TEST_F(TmuxTerminal, ShrinkingBelowTheScreenAsksToEnlargeAndGrowingRedraws) {
  Start(24, 80);
  WaitFor("Name:");
  tmux_->Resize(24, 70);
  std::string screen = WaitFor("Enlarge the terminal");
  EXPECT_NE(screen.find("Enlarge the terminal to 24 rows and 80 columns."), std::string::npos)
      << screen;
  tmux_->Resize(30, 90);
  screen = WaitFor("Name:");
  EXPECT_NE(screen.find("ÄÖÜ äöü ½ ░▒▓"), std::string::npos) << screen;
  EXPECT_EQ(screen.find("Enlarge"), std::string::npos) << screen;
}

// Keys typed while the screen is hidden are thrown away: they must not act
// on a dialogue the user cannot see. The keys that would end the demo are
// typed while it asks for a larger terminal; once it has read them all and
// waits again, it must still be there, each key refused with a bell, and
// once shown again it waits for keys typed anew.
TEST_F(TmuxTerminal, KeysTypedWhileTheScreenIsHiddenAreThrownAway) {
  Start(24, 80);
  WaitFor("Name:");
  tmux_->Resize(24, 70);
  WaitFor("Enlarge the terminal");
  using ::vko::testing::Shell;
  auto line = [](const std::string& text) { return text.substr(0, text.find('\n')); };
  const std::string shellPid =
      line(Shell(tmux_->Command() + " display-message -p -t t '#{pane_pid}'"));
  const std::string demoPid = line(Shell("ps -o pid= --ppid " + shellPid + " | tr -d ' '"));
  const std::string tty = line(Shell(tmux_->Command() + " display-message -p -t t '#{pane_tty}'"));
  ASSERT_FALSE(demoPid.empty());
  EXPECT_EQ(line(Shell(tmux_->Command() + " display-message -p -t t '#{window_bell_flag}'")), "0");
  Keys("x Enter a Escape z");  // z: the Esc is known at once to stand alone
  // Read from the terminal and back in its key wait (or gone).
  const int fd = open(tty.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
  ASSERT_GE(fd, 0) << tty;
  bool waiting = false;
  for (int i = 0; i < 600 && !waiting; ++i) {
    int queued = -1;
    const std::string wchan = Shell("cat /proc/" + demoPid + "/wchan 2>/dev/null");
    waiting = ioctl(fd, FIONREAD, &queued) == 0 && queued == 0 &&
              (wchan.empty() || wchan.find("poll") != std::string::npos);
    if (!waiting) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  close(fd);
  ASSERT_TRUE(waiting);
  std::string screen = tmux_->Capture();
  EXPECT_NE(screen.find("Enlarge the terminal"), std::string::npos) << screen;
  EXPECT_EQ(screen.find("end-of-run"), std::string::npos) << "keys acted on the hidden screen\n"
                                                          << screen;
  EXPECT_EQ(line(Shell(tmux_->Command() + " display-message -p -t t '#{window_bell_flag}'")), "1");
  tmux_->Resize(24, 80);
  screen = WaitFor("Name:");
  // Shown again, the demo still waits at the name: nothing typed reached it.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  screen = tmux_->Capture();
  EXPECT_EQ(screen.find("You typed"), std::string::npos) << screen;
  EXPECT_EQ(screen.find("end-of-run"), std::string::npos) << screen;
  Keys("y Enter");
  screen = WaitFor("You typed");
  EXPECT_NE(screen.find("You typed [y]"), std::string::npos) << screen;
  Keys("a Escape z");
  screen = WaitFor("end-of-run");
  EXPECT_NE(screen.find("exit=0"), std::string::npos) << screen;
  EXPECT_NE(screen.find("settings-restored"), std::string::npos) << screen;
}

// A program chained to inside a running system must not drop the user out
// of it: it asks for a larger terminal and goes on once it has one.
TEST_F(TmuxTerminal, AChainedProgramOnATooSmallTerminalAsksToEnlargeIt) {
  Start(20, 80, " chained");
  std::string screen = WaitFor("Enlarge the terminal");
  EXPECT_NE(screen.find("Enlarge the terminal to 24 rows and 80 columns."), std::string::npos)
      << screen;
  tmux_->Resize(24, 80);
  screen = WaitFor("Name:");
  EXPECT_NE(screen.find("ÄÖÜ äöü ½ ░▒▓"), std::string::npos) << screen;
  Keys("Escape Escape Escape");
  screen = WaitFor("end-of-run");
  EXPECT_NE(screen.find("settings-restored"), std::string::npos) << screen;
}

// Progress shown record by record reaches the terminal only now and then;
// what the program shows last before it waits is on the terminal whole.
TEST_F(TmuxTerminal, ProgressEndsShowingItsLastState) {
  Start(24, 80, " progress");
  std::string screen = WaitFor("done");
  EXPECT_NE(screen.find("record 20000\ndone"), std::string::npos) << screen;
  Keys("x");
  screen = WaitFor("end-of-run");
  EXPECT_NE(screen.find("exit=0"), std::string::npos) << screen;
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
