// End-to-end: a program changing a database is killed with SIGKILL before it
// closes; the database it leaves is refused, recovered with every committed
// change intact, and then opens and checks clean.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/definition.h"
#include "engine/engine.h"
#include "engine/repair/check_database.h"
#include "engine/repair/recover_database.h"
#include "platform/config.h"
#include "platform/posix_dos.h"
#include "tests/support/byte_database.h"

namespace vko {
namespace {

namespace fs = std::filesystem;

// Runs a separate writer process against a small database in a temporary directory, kills it and
// examines the files it leaves. The fixture maps that directory to drive B, RunAndKill returns
// only after the child has been reaped, and the test then reads the same files through dos_. The
// order matters: the refusal is checked before recovery, the counters and chains after it, and the
// last check follows a normal close.
std::string Date(int year, int month, int day) { return testing::Date(year, month, day); }

class KilledRecovery : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "vko-killed-XXXXXX").string();
    // mkdtemp replaces the X's in place, so dir_ can take the name only after this call.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    for (const auto& [name, bytes] : testing::SmallDatabase().Files()) {
      std::ofstream(dir_ / name, std::ios::binary) << bytes;
    }
    config_.drives['B'] = dir_.string();
    config_.dataDrive = 'B';
    dos_ = MakePosixDos(config_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Runs the writer with `changes`, waits for it to report that they are
  // done, and kills it.
  void RunAndKill(const std::string& changes) {
    int toChild[2], fromChild[2];
    ASSERT_EQ(pipe(toChild), 0);
    ASSERT_EQ(pipe(fromChild), 0);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      dup2(toChild[0], 0);
      dup2(fromChild[1], 1);
      close(toChild[1]);
      close(fromChild[0]);
      const std::string data = dir_.string();
      // No shell is involved, so `changes` arrives as one argument, spaces included, and the
      // writer splits it into words itself.
      execl(VKO_KILLED_WRITER, VKO_KILLED_WRITER, data.c_str(), changes.c_str(),
            static_cast<char*>(nullptr));
      // Reached only if execl fails. _exit skips the test process's exit handlers and buffered
      // output, which the fork duplicated.
      _exit(127);
    }
    close(toChild[0]);
    // While the parent held this write end, the read loop below would never see end of file if the
    // writer died before reporting.
    close(fromChild[1]);
    std::string said;
    char c;
    while (said.find('\n') == std::string::npos && read(fromChild[0], &c, 1) == 1) said += c;
    // Not an ASSERT: returning here would leave the child running and the pipes open.
    EXPECT_EQ(said, "ready\n");
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    // This end stays open until the child is dead. Closing it sooner would end the writer's wait
    // on standard input and let it close the database normally.
    close(toChild[1]);
    close(fromChild[0]);
    // A writer that had already exited by itself keeps its exit status despite the kill, and fails
    // here.
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
  }

  DatabaseValues Common() const {
    DatabaseValues common;
    common.dataDrive = "B:";
    common.databaseName = "TEST";
    common.todayDate = Date(2026, 12, 22);
    return common;
  }

  // The first fields of the chain of `key` in detail file k, head to tail.
  std::vector<std::string> Chain(Engine& e, const std::string& key, int k) {
    e.FindByKey(key);
    EXPECT_TRUE(e.keyPosition().found) << key;
    if (!e.keyPosition().found) return {};
    e.ReadMaster(e.masterRecord());
    e.SelectDetailFile(k);
    e.FirstDetail();
    std::vector<std::string> values;
    const int first = e.definition().detail[static_cast<size_t>(k)].firstField;
    for (; e.detail().valid(); e.NextDetail()) {
      // Values keep their stored width, so a short one comes back padded with spaces.
      values.emplace_back(e.FieldBytes(first));
    }
    return values;
  }

  fs::path dir_;
  DriveConfig config_;
  std::unique_ptr<Dos> dos_;
};

TEST_F(KilledRecovery, CommittedChangesSurviveAndTheDatabaseOpensAgain) {
  // Two new master records with details, a detail record slipped into the
  // middle of an ordered chain, one deleted, one more in entry order.
  RunAndKill("+DAVIS +EVANS DAVIS/2=alpha DAVIS/2=beta EVANS/1=" + Date(1999, 4, 4) +
             " ADAMS/1=" + Date(1990, 6, 6) + " BAKER/2-one CLARK/2=gamma");

  {
    DatabaseValues common = Common();
    EXPECT_EQ(ReadDefinition(*dos_, common), DefinitionStatus::Modified);
    EXPECT_FALSE(CheckDatabase(*dos_, "B:", "TEST").clean());
  }

  const RecoveryReport report = RecoverDatabase(*dos_, "B:", "TEST");
  std::string problems;
  for (const auto& p : report.problems) problems += p + "\n";
  ASSERT_EQ(report.outcome, RecoveryOutcome::Recovered) << problems;

  const CheckReport check = CheckDatabase(*dos_, "B:", "TEST");
  EXPECT_TRUE(check.clean()) << (check.problems.empty() ? "" : check.problems[0]);

  DatabaseValues common = Common();
  ASSERT_EQ(ReadDefinition(*dos_, common), DefinitionStatus::Ok);
  EXPECT_EQ(common.definition.masterCount, 5);
  // EVANS and ADAMS each gained a record here, so 4 became 6. In file 2, three were added and one
  // deleted, so 2 became 4.
  EXPECT_EQ(common.definition.detail[1].detailCount, 6);
  EXPECT_EQ(common.definition.detail[2].detailCount, 4);
  Engine e(*dos_, common);
  ASSERT_EQ(e.OpenDatabase(), OpenStatus::Opened);
  // alpha was linked first, yet beta leads: recovery must keep the chain's order, not sort by
  // record number.
  EXPECT_EQ(Chain(e, "DAVIS", 2), (std::vector<std::string>{"beta ", "alpha"}));
  EXPECT_EQ(Chain(e, "EVANS", 1), (std::vector<std::string>{Date(1999, 4, 4)}));
  const std::vector<std::string> adams = Chain(e, "ADAMS", 1);
  ASSERT_EQ(adams.size(), 4u);
  EXPECT_EQ(adams[0], Date(1990, 1, 5));
  // The added date belongs between the stored 1990-01-05 and 1991-02-01, so both neighbours' links
  // had to survive.
  EXPECT_EQ(adams[1], Date(1990, 6, 6));
  EXPECT_EQ(adams[2], Date(1991, 2, 1));
  EXPECT_EQ(adams[3], Date(1992, 3, 3));
  EXPECT_EQ(Chain(e, "BAKER", 2), (std::vector<std::string>{"two  "}));
  EXPECT_EQ(Chain(e, "CLARK", 2), (std::vector<std::string>{"gamma"}));
  e.CloseDatabase();
  EXPECT_TRUE(CheckDatabase(*dos_, "B:", "TEST").clean());
}

}  // namespace
}  // namespace vko
