/*
 * Exercises saving, loading and starting sessions on real files, with the token and path handed
 * down through environment variables. The fixture gives every test a fresh directory and sets
 * kToken as the run's token, which SaveSession writes and LoadSession then demands. The tests
 * change the bytes, the token or the directory around a saved file and look at what is refused,
 * kept or removed. The environment is shared by the whole process, so tests that set further
 * variables unset them again at their end.
 */
#include "platform/session.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/hand_down.h"

namespace vko {
namespace {
namespace fs = std::filesystem;

class SessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test's name keep tests that run at the same time out of each other's
    // directories.
    dir_ = fs::temp_directory_path() /
           ("vko_session_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // An earlier process with the same id may have left files here, which would upset the tests
    // that list the directory.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    path_ = (dir_ / "session").string();
    // The token of the run these tests stand in for.
    ::setenv(VariableOf(HandedDown::kSessionToken), kToken, 1);
  }
  void TearDown() override {
    ::unsetenv(VariableOf(HandedDown::kSessionToken));
    fs::remove_all(dir_);
  }
  // It must be 32 lowercase hexadecimal digits: SaveSession writes zeros in place of anything
  // else, and loading would then refuse the file.
  static constexpr const char* kToken = "0123456789abcdef0123456789abcdef";
  std::string Bytes() {
    std::ifstream in(path_, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // The unnamed stream closes at the end of the statement, so the bytes are in the file before the
  // next load.
  void Put(const std::string& bytes) { std::ofstream(path_, std::ios::binary) << bytes; }

  fs::path dir_;
  std::string path_;
};

TEST_F(SessionTest, RoundTripInTheFileLayout) {
  SessionData d;
  // 5 sets bits 0 and 2, the pair unattendedRun() tests after loading.
  d.shared.bytes[SharedArea::kRunModeFlags] = 5;
  d.shared.bytes[SharedArea::kSize - 1] = 0xEE;
  // The explicit length keeps the zero byte inside: 6 + 1 + 5 + 1 = 13.
  d.commonBlock = std::string("common\0block\xFF", 13);
  ASSERT_TRUE(SaveSession(path_, d));
  std::string b = Bytes();
  ASSERT_EQ(b.size(), 4u + 2 + 32 + 0x160 + 4 + 13);
  EXPECT_EQ(b.substr(0, 6), std::string("VKOS\x02\x00", 6));
  EXPECT_EQ(b.substr(6, 32), kToken);
  // The shared area starts at 38, after magic (4), version (2) and token (32); 0x18 is the offset
  // of the run mode flags in it.
  EXPECT_EQ(b[38 + 0x18], 5);
  EXPECT_EQ(b.substr(38 + 0x160, 4), std::string("\x0D\x00\x00\x00", 4));
  EXPECT_EQ(b.substr(38 + 0x160 + 4), d.commonBlock);

  auto back = LoadSession(path_);
  ASSERT_TRUE(back) << back.problem();
  EXPECT_EQ(back.value().shared.bytes, d.shared.bytes);
  EXPECT_EQ(back.value().commonBlock, d.commonBlock);
  EXPECT_TRUE(back.value().shared.unattendedRun());

  d.commonBlock = "second";
  ASSERT_TRUE(SaveSession(path_, d));  // replaces the old one
  EXPECT_EQ(LoadSession(path_).value().commonBlock, "second");
  std::vector<std::string> left;
  for (auto& e : fs::directory_iterator(dir_)) left.push_back(e.path().filename().string());
  EXPECT_EQ(left, std::vector<std::string>{"session"});  // no temporary file left behind
}

TEST_F(SessionTest, DamagedOrMissingFilesAreNoSession) {
  EXPECT_FALSE(LoadSession(path_));
  SessionData d;
  d.commonBlock = "abc";
  ASSERT_TRUE(SaveSession(path_, d));
  const std::string good = Bytes();
  std::string badMagic = good, badVersion = good, longer = good, badLength = good, badToken = good;
  badMagic[0] = 'X';
  badVersion[4] = 1;
  longer += "x";
  // Raises the top byte of the little-endian length, so 3 becomes 0x7F000003 while 3 bytes still
  // follow.
  badLength[38 + 0x160 + 3] = 0x7F;
  badToken[6 + 31] = 'X';
  for (const std::string& bytes :
       {std::string(), good.substr(0, 10), good.substr(0, good.size() - 1), badMagic, badVersion,
        longer, badLength, badToken}) {
    Put(bytes);
    EXPECT_FALSE(LoadSession(path_)) << bytes.size();
  }
  // Opening a directory for reading can succeed; the regular-file check is what refuses it.
  EXPECT_FALSE(LoadSession(dir_.string()));  // a directory
}

// A session serves only the run that saved it: the file a killed run left
// is refused by a program handed another run's token, or none.
TEST_F(SessionTest, ASessionOfAnotherRunIsRefused) {
  SessionData d;
  d.commonBlock = "database chosen, password given";
  ASSERT_TRUE(SaveSession(path_, d));
  ::setenv(VariableOf(HandedDown::kSessionToken), "fedcba9876543210fedcba9876543210", 1);
  Result<SessionData> other = LoadSession(path_);
  EXPECT_FALSE(other);
  // The file itself is well formed, so the wording shows that the token was compared and the bytes
  // were not taken for damaged.
  EXPECT_NE(other.problem().find("belongs to another run"), std::string::npos) << other.problem();
  ::unsetenv(VariableOf(HandedDown::kSessionToken));
  EXPECT_FALSE(LoadSession(path_));
  // Saved without a token of its own, a file is no run's.
  ASSERT_TRUE(SaveSession(path_, d));
  ::setenv(VariableOf(HandedDown::kSessionToken), kToken, 1);
  // The save wrote 32 zeros, which differ from kToken.
  EXPECT_FALSE(LoadSession(path_));
}

TEST_F(SessionTest, SaveNeverWritesThroughALinkBesideIt) {
  std::ofstream(dir_ / "victim") << "keep";
  // Predictable temporary names, as a writer of this process might choose them.
  for (const std::string& suffix :
       {std::string(".tmp"), ".tmp" + std::to_string(::getpid()), std::string(".new")})
    fs::create_symlink(dir_ / "victim", path_ + suffix);
  SessionData d;
  d.commonBlock = "x";
  // The temporary name gets six random characters and is created exclusively, so none of these
  // links is opened; the rename then replaces only path_.
  ASSERT_TRUE(SaveSession(path_, d));
  std::ifstream in(dir_ / "victim");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "keep");
  EXPECT_EQ(LoadSession(path_).value().commonBlock, "x");
}

TEST_F(SessionTest, SaveFailsCleanlyWhereItCannotWrite) {
  SessionData d;
  EXPECT_FALSE(SaveSession((dir_ / "missing" / "session").string(), d));
  fs::create_directories(dir_ / "taken");
  EXPECT_FALSE(SaveSession((dir_ / "taken").string(), d));  // rename onto a directory fails
  EXPECT_TRUE(fs::is_directory(dir_ / "taken"));
  std::vector<std::string> left;
  for (auto& e : fs::directory_iterator(dir_)) left.push_back(e.path().filename().string());
  // The temporary file was made beside "taken" before the rename failed, so its absence shows that
  // SaveSession unlinked it.
  EXPECT_EQ(left, std::vector<std::string>{"taken"});
}

TEST_F(SessionTest, ANewRunsSessionIsPrivateAndHandedOn) {
  ::unsetenv(VariableOf(HandedDown::kSession));
  EXPECT_EQ(HandedDownSessionPath(), "");
  ::setenv("XDG_RUNTIME_DIR", dir_.c_str(), 1);
  std::string path = NewSessionForThisRun();
  ASSERT_FALSE(path.empty());
  EXPECT_EQ(fs::path(path).parent_path(), dir_);
  EXPECT_EQ(fs::status(path).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_FALSE(LoadSession(path));  // empty until the first save
  ASSERT_NE(std::getenv(VariableOf(HandedDown::kSession)), nullptr);
  EXPECT_EQ(std::getenv(VariableOf(HandedDown::kSession)), path);
  EXPECT_EQ(HandedDownSessionPath(), path);  // a chained program finds the same one
  // The run has a new token of its own, which its saves carry.
  const std::optional<std::string> token = HandedDownValue(HandedDown::kSessionToken);
  ASSERT_TRUE(token);
  EXPECT_NE(*token, kToken);
  SessionData d;
  d.commonBlock = "x";
  ASSERT_TRUE(SaveSession(path, d));
  EXPECT_TRUE(LoadSession(path));
  ::unsetenv(VariableOf(HandedDown::kSession));
  ::unsetenv("XDG_RUNTIME_DIR");
}

// A process id that belonged to a process which has ended.
pid_t DeadProcess() {
  // The child leaves by _exit so that it runs none of the test program's exit handlers. The parent
  // must wait for it: an unreaped child still answers kill(pid, 0) and would count as running.
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  int status = 0;
  ::waitpid(child, &status, 0);
  return child;
}

TEST_F(SessionTest, ANewRunRemovesTheSessionFilesOfDeadRunsAndNothingElse) {
  const std::string dead = std::to_string(DeadProcess());
  const std::string alive = std::to_string(::getpid());
  const std::vector<std::string> removed = {
      "vko-session-" + dead + "-aB3dE9",
      "vko-session-" + dead + "-aB3dE9.Xy12Zq",  // a save cut short
  };
  // Process 1 exists, so its file stays even where signalling it is not permitted. The short,
  // ".txt" and "~" endings break the name pattern, whereas "others" has six letters and fits it,
  // leaving the file's owner as the only reason to keep it.
  const std::vector<std::string> kept = {
      "vko-session-" + alive + "-aB3dE9",  // a run still going
      "vko-session-1-aB3dE9",
      "vko-session-aB3dE9",  // no owner in the name
      "vko-session-" + dead + "-aB3",
      "vko-session-" + dead + "-aB3dE9.txt",
      "vko-session-" + dead + "-aB3dE9~",
      "my-session-" + dead + "-aB3dE9",
      "vko-session-" + dead + "-others",  // another user's
  };
  for (const auto& name : removed) std::ofstream(dir_ / name) << "x";
  for (const auto& name : kept) std::ofstream(dir_ / name) << "x";
  // "folder" and "linked" also fit the pattern and name a dead process, so only the file type
  // protects these two.
  fs::create_directories(dir_ / ("vko-session-" + dead + "-folder"));
  std::ofstream(dir_ / "victim") << "keep";
  fs::create_symlink(dir_ / "victim", dir_ / ("vko-session-" + dead + "-linked"));
  // Giving a file away usually needs privileges. Where it fails, the file remains this user's and
  // may be removed, so the loop below skips it.
  const bool foreign = ::chown((dir_ / kept.back()).c_str(), 65534, 65534) == 0;

  ::setenv("XDG_RUNTIME_DIR", dir_.c_str(), 1);
  const std::string path = NewSessionForThisRun();
  ::unsetenv(VariableOf(HandedDown::kSession));
  ::unsetenv("XDG_RUNTIME_DIR");
  ASSERT_FALSE(path.empty());
  // The new file is named after the process that runs the programs of the run.
  const std::string name = fs::path(path).filename().string();
  // Searching backwards from position 0 can match only at the start, which makes this a prefix
  // test.
  EXPECT_EQ(name.rfind("vko-session-" + alive + "-", 0), 0u) << name;

  for (const auto& gone : removed) EXPECT_FALSE(fs::exists(dir_ / gone)) << gone;
  for (const auto& stays : kept) {
    if (stays != kept.back() || foreign) {
      EXPECT_TRUE(fs::exists(dir_ / stays)) << stays;
    }
  }
  EXPECT_TRUE(fs::is_directory(dir_ / ("vko-session-" + dead + "-folder")));
  EXPECT_TRUE(fs::is_symlink(dir_ / ("vko-session-" + dead + "-linked")));
  EXPECT_TRUE(fs::exists(dir_ / "victim"));
}

}  // namespace
}  // namespace vko
