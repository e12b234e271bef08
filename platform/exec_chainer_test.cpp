/*
 * Checks program lookup and chaining against real files in a temporary directory, with small shell
 * scripts standing in for programs. Lookup is tested as a table of names and expected paths, and
 * refusals by counting how often the session is saved. The successful start replaces its process,
 * so it runs in a forked child, and the parent judges it by exit status and by the file the script
 * leaves behind.
 */
#include "platform/exec_chainer.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace vko {
namespace {
namespace fs = std::filesystem;

class ExecChainerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Process number and test name keep tests running side by side out of each other's
    // directories. Anything left under the same name is removed before use.
    root_ = fs::temp_directory_path() /
            ("vko_exec_" + std::to_string(::getpid()) + "_" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root_);
    fs::create_directories(bin());
  }
  void TearDown() override { fs::remove_all(root_); }
  fs::path bin() const { return root_ / "bin"; }
  void Script(const fs::path& path, const std::string& body, bool executable = true) {
    std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
    ::chmod(path.c_str(), executable ? 0755 : 0644);
  }

  fs::path root_;
};

TEST_F(ExecChainerTest, ResolvesDosProgramNamesInsideTheProgramDirectory) {
  Script(bin() / "vkoquick", "exit 0");
  Script(bin() / "VKOUTIL", "exit 0");
  Script(bin() / "vkobrwse", "exit 0", false);
  // Gives a matching name that is a directory, which must be refused although it can be searched.
  fs::create_directories(bin() / "vkodef");
  Script(root_ / "vkoinx", "exit 0");  // outside the program directory
  std::string b = bin().string();
  struct Case {
    const char* program;
    std::string path;  // empty: not found
  } cases[] = {
      {"VKOQUICK.EXE", b + "/vkoquick"},
      {"vkoquick.exe", b + "/vkoquick"},
      {"VKOQUICK", b + "/vkoquick"},
      {"VKOUTIL.EXE", b + "/VKOUTIL"},
      {"VKOBRWSE.EXE", ""},  // not executable
      {"VKODEF.EXE", ""},    // a directory
      {"VKO.EXE", ""},       // missing
      {"VKOQUICK.COM", ""},
      {"A:VKOQUICK.EXE", ""},
      {"../VKOINX.EXE", ""},
      {"bin/vkoquick", ""},
      {"/bin/sh", ""},
      {"", ""},
  };
  // A nullopt becomes the empty string, so one comparison covers both found and refused names.
  for (const auto& c : cases)
    EXPECT_EQ(ResolveProgram(b, c.program).value_or(""), c.path) << c.program;
}

TEST_F(ExecChainerTest, MissingProgramOrFailedSaveIsNotStarted) {
  Script(bin() / "vkoquick", "exit 0");
  int saves = 0;
  auto chainer = MakeExecChainer(bin().string(), [&] {
    ++saves;
    return false;
  });
  EXPECT_FALSE(chainer->Start("VKODUMP.EXE"));
  EXPECT_EQ(saves, 0);  // nothing to start: the session is not written
  EXPECT_FALSE(chainer->Start("VKOQUICK.EXE"));
  EXPECT_EQ(saves, 1);
}

// The process is replaced by the program, which sees the same environment
// and the session written just before.
TEST_F(ExecChainerTest, ReplacesTheProcessAfterSavingTheSession) {
  fs::path out = root_ / "out";
  Script(
      bin() / "vkoquick",
      "cat \"$VKO_TEST_DIR/saved\" > \"$VKO_TEST_DIR/out\"; echo \" $0\" >> \"$VKO_TEST_DIR/out\"");
  // execve keeps the process number, so waitpid below collects the exit status of the script
  // itself.
  pid_t pid = ::fork();
  if (pid == 0) {
    ::setenv("VKO_TEST_DIR", root_.c_str(), 1);
    // The script reads "saved", so the expected text can only appear if this callback ran before
    // the exec.
    auto chainer = MakeExecChainer(bin().string(), [&] {
      std::ofstream(root_ / "saved") << "session";
      return true;
    });
    chainer->Start("VkoQuick.Exe");
    // _exit ends the child at once. Returning would run TearDown in the child and delete the
    // directory the parent still reads. The script ends with 0, so 42 can be told apart.
    _exit(42);  // not started
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  std::ifstream in(out);
  std::string text(std::istreambuf_iterator<char>(in), {});
  // "session" was saved without a newline, and echo adds a space, $0 and the line end. For a "#!"
  // script, $0 is the path given to execve, not the shorter argv[0].
  EXPECT_EQ(text, "session " + (bin() / "vkoquick").string() + "\n");
}

}  // namespace
}  // namespace vko
