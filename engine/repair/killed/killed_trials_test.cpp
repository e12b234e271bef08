// Killed-process trials with the real programs: the quick module and the
// definition module, started by the menu program with a key script of
// changes, and the index rebuild (vkotool reindex) are killed with SIGKILL after a random delay (from a
// fixed seed) somewhere in their run. The database each leaves is then
// recovered; it must check clean and hold one of the states the run could
// have reached by the kill: the state before or after each of its changes.
//
// VKO_KILL_TRIALS sets the number of trials of each program (default 8);
// `make soak` runs many more.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "engine/definition.h"
#include "engine/repair/check_database.h"
#include "engine/repair/recover_database.h"
#include "platform/config.h"
#include "platform/hand_down.h"
#include "platform/posix_dos.h"
#include "tests/process_runner.h"
#include "tests/support/database_snapshot.h"
#include "tests/support/fault_sweep.h"

namespace vko {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using testing::DatabaseSnapshot;

int Trials() {
  const std::optional<std::string> setting = EnvironmentSetting("VKO_KILL_TRIALS");
  const int n = setting ? std::atoi(setting->c_str()) : 0;
  return n > 0 ? n : 8;
}

// The key script of the quick module on the demo database, one change a
// part: two new customers; four orders under the second one, at the head,
// the tail and in the middle of its chain in date order; the one in the
// middle deleted; a name changed; a customer with orders deleted, so that
// the last record moves into its place.
const std::vector<std::string> kChanges = {
    "Q1AZZ0001{Enter}First new{Enter}{Esc}2",
    "AZZ0002{Enter}Second new{Enter}{Esc}2",
    "FZZ0002{Enter}1Y01022003{Enter}Widget{Enter}{Esc}2",
    "A02032004{Enter}Gadget{Enter}{Esc}2",
    "A01012000{Enter}Early{Enter}{Esc}2",
    "A15062003{Enter}Middle{Enter}{Esc}2",
    "F15062003{Enter}DY",
    "{Esc}F103102{Enter}C2{Enter}Changed name{Enter}",
    "F103323{Enter}DY",
};

class KilledTrials : public ::testing::Test {
 protected:
  void SetUp() override {
    programs_ = scratch_.path() + "/programs";
    demo_ = scratch_.path() + "/demo";
    fs::create_directories(programs_);
    fs::create_directories(demo_);
    for (const char* file : {"vko", "vkoquick", "vkodef", "vkotool", "VKOMESS.DAM"}) {
      fs::copy_file(testing::ProgramDir() + "/" + file, programs_ + "/" + file);
    }
    const std::string demo = "\"" + programs_ + "/vkotool\" demo \"" + demo_ + "\" >/dev/null";
    ASSERT_EQ(std::system(demo.c_str()), 0);
    std::ofstream(scratch_.path() + "/vko.conf") << "";
  }

  // A fresh copy of the demo database, for one run.
  std::string FreshData() {
    const std::string data = scratch_.path() + "/data";
    fs::remove_all(data);
    fs::copy(demo_, data);
    return data;
  }

  struct Ran {
    Clock::duration took{};
    bool killed = false;  // false: it had ended before the kill
  };

  // Runs a program of the system on `data` with the key script `keys` and
  // kills it after `killAfter`, unless it has ended by then; without a delay
  // it runs to its end.
  Ran Run(const std::vector<std::string>& command, const std::string& data, const std::string& keys,
          std::optional<Clock::duration> killAfter) {
    const std::string run = scratch_.path() + "/run";
    fs::remove_all(run);
    fs::create_directories(run);
    std::ofstream(run + "/keys.txt") << keys;
    std::vector<std::string> env = {
        "PATH=/usr/bin:/bin",
        "HOME=" + run,
        "VKO_PROGRAM_DIR=" + programs_,
        "VKO_DATA=" + data,
        "VKO_KEYS=" + run + "/keys.txt",
        "VKO_PRINTER=" + run + "/printer.txt",
        "VKO_CONFIG=" + scratch_.path() + "/vko.conf",
        "XDG_RUNTIME_DIR=" + run,
        "TMPDIR=" + run,
    };
    std::vector<std::string> args = command;
    args[0] = programs_ + "/" + args[0];
    std::vector<char*> argv, envp;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);

    const Clock::time_point start = Clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
      const int devnull = open("/dev/null", O_RDWR);
      dup2(devnull, 0);
      dup2(devnull, 1);
      dup2(devnull, 2);
      execve(argv[0], argv.data(), envp.data());
      _exit(127);
    }
    int status = 0;
    Ran ran;
    if (killAfter) {
      std::this_thread::sleep_until(start + *killAfter);
      // Until it is waited for, the pid stays this child's, even if it has ended.
      ran.killed = waitpid(pid, &status, WNOHANG) == 0 && kill(pid, SIGKILL) == 0;
      if (ran.killed) waitpid(pid, &status, 0);
    } else {
      waitpid(pid, &status, 0);
      EXPECT_TRUE(WIFEXITED(status)) << args[0];
    }
    ran.took = Clock::now() - start;
    return ran;
  }

  std::unique_ptr<Dos> DosOn(const std::string& data) {
    DriveConfig config;
    config.drives['A'] = programs_;
    config.drives['B'] = data;
    return MakePosixDos(config);
  }

  // Runs `command` Trials() times, killing it after a delay picked from
  // `from` to `to`; each run must leave a database that recovery brings to
  // one of `states` and that checks clean.
  void KillTrials(const char* what, const std::vector<std::string>& command,
                  const std::string& keys, Clock::duration from, Clock::duration to,
                  const std::vector<DatabaseSnapshot>& states, unsigned seed) {
    using std::chrono::duration_cast;
    using std::chrono::microseconds;
    std::mt19937 random(seed);
    // On a loaded machine the shorter run can take the longer time; the
    // range must not be empty (nor turned round).
    if (to < from) std::swap(from, to);
    std::uniform_int_distribution<int64_t> pick(duration_cast<microseconds>(from).count(),
                                                duration_cast<microseconds>(to).count());
    const int trials = Trials();
    int running = 0;
    int marked = 0;
    std::map<size_t, int> reached;
    for (int trial = 0; trial < trials; ++trial) {
      const auto delay = std::chrono::microseconds(pick(random));
      const std::string where = std::string(what) + ", trial " + std::to_string(trial) +
                                ", killed after " + std::to_string(delay.count()) + " us";
      const std::string data = FreshData();
      if (Run(command, data, keys, delay).killed) ++running;
      const std::unique_ptr<Dos> dos = DosOn(data);
      if (LoadDefinition(*dos, "B:CUSTOMER.DEF").modifiedFlag == "1") ++marked;
      const RecoveryReport report = RecoverDatabase(*dos, "B:", "CUSTOMER");
      ASSERT_TRUE(report.outcome == RecoveryOutcome::Recovered ||
                  report.outcome == RecoveryOutcome::NotInUse)
          << where << ": " << testing::Describe(report);
      const CheckReport check = CheckDatabase(*dos, "B:", "CUSTOMER");
      ASSERT_TRUE(check.clean()) << where << ": " << check.problems[0];
      const DatabaseSnapshot now = testing::TakeSnapshot(*dos, "B:", "CUSTOMER");
      const auto state =
          static_cast<size_t>(std::find(states.begin(), states.end(), now) - states.begin());
      if (state == states.size()) {
        std::string differences;
        for (size_t i = 0; i < states.size(); ++i) {
          differences += "\n  against the state after " + std::to_string(i) +
                         " changes: " + testing::SnapshotDifference(now, states[i]);
        }
        FAIL() << where << ": a state no change made" << differences;
      }
      ++reached[state];
    }
    std::cout << what << ": " << trials << " killed-process trials (" << running
              << " killed while running, " << marked
              << " left the database marked); states reached:";
    for (const auto& [state, count] : reached) std::cout << " " << state << " (" << count << "x)";
    std::cout << "\n";
  }

  testing::ScratchDir scratch_;
  std::string programs_;
  std::string demo_;
};

TEST_F(KilledTrials, TheQuickModuleKilledAnywhereLeavesAStateItsKeysMade) {
  const std::vector<std::string> vko = {"vko", "--database", "CUSTOMER"};
  // The state after each number of changes, from the same script cut short
  // there: the keys run out and the module closes the database. The kills
  // fall between the time the menu program takes alone (the run without
  // keys) and the time of the whole run.
  std::vector<DatabaseSnapshot> states;
  std::string keys;
  Clock::duration menuAlone{};
  Clock::duration whole{};
  for (size_t n = 0; n <= kChanges.size(); ++n) {
    if (n > 0) keys += kChanges[n - 1];
    const std::string data = FreshData();
    whole = Run(vko, data, keys, std::nullopt).took;
    if (n == 0) menuAlone = whole;
    const std::unique_ptr<Dos> dos = DosOn(data);
    const CheckReport check = CheckDatabase(*dos, "B:", "CUSTOMER");
    ASSERT_TRUE(check.clean()) << "after " << n << " changes: " << check.problems[0];
    states.push_back(testing::TakeSnapshot(*dos, "B:", "CUSTOMER"));
    ASSERT_EQ(states.back().problem, "");
    if (n > 0) {
      ASSERT_NE(states[n], states[n - 1]) << "change " << n << " changed nothing";
    }
  }
  KillTrials("quick module", vko, keys, menuAlone, whole, states, 17);
}

TEST_F(KilledTrials, TheIndexRebuildKilledAnywhereLosesNoKey) {
  const std::string data = FreshData();
  const std::vector<std::string> reindex = {"vkotool", "reindex", data + "/CUSTOMER"};
  const std::unique_ptr<Dos> dos = DosOn(data);
  const std::vector<DatabaseSnapshot> states = {testing::TakeSnapshot(*dos, "B:", "CUSTOMER")};
  const Clock::duration whole = Run(reindex, data, "", std::nullopt).took;
  ASSERT_EQ(testing::TakeSnapshot(*dos, "B:", "CUSTOMER"), states[0]);
  KillTrials("index rebuild", reindex, "", Clock::duration::zero(), whole, states, 9);
}

TEST_F(KilledTrials, TheDefinitionModuleKilledAnywhereLeavesTheOldOrTheNewDatabase) {
  const std::vector<std::string> vko = {"vko", "--database", "CUSTOMER"};
  // F, yes, the fields of the master record: add MOBILE (C 16) and save on
  // drive B, which converts all 320 master records. Esc leaves the menu.
  const std::string keys =
      "FY10"
      "1MOBILE{Enter}C16{Enter}"
      "{Esc}Y{Enter}{Space}"
      "{Esc}";
  std::vector<DatabaseSnapshot> states;
  Clock::duration menuAlone{};
  Clock::duration whole{};
  for (const std::string& script : {std::string("{Esc}"), keys}) {
    const std::string data = FreshData();
    whole = Run(vko, data, script, std::nullopt).took;
    if (states.empty()) menuAlone = whole;
    const std::unique_ptr<Dos> dos = DosOn(data);
    const CheckReport check = CheckDatabase(*dos, "B:", "CUSTOMER");
    ASSERT_TRUE(check.clean()) << script << ": " << check.problems[0];
    states.push_back(testing::TakeSnapshot(*dos, "B:", "CUSTOMER"));
    ASSERT_EQ(states.back().problem, "");
  }
  ASSERT_NE(states[0], states[1]) << "the save changed nothing";
  KillTrials("definition module", vko, keys, menuAlone, whole, states, 23);
}

}  // namespace
}  // namespace vko
