// End-to-end with the real programs: the menu program runs in a terminal (a
// pseudo-terminal driven by this test), starts the quick module, which adds
// master records and links detail records; the quick module is then killed
// with SIGKILL at a key wait, before it closes the database. The menu program
// refuses the database it left, recovers it from its own menu, and the quick
// module then opens it normally; every committed record and link is there and
// the database checks clean.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/definition.h"
#include "engine/engine.h"
#include "engine/repair/check_database.h"
#include "platform/posix_dos.h"
#include "tests/process_runner.h"

namespace vko {
namespace {

namespace fs = std::filesystem;
using testing::ProcessResult;
using testing::ProcessRun;
using testing::ScratchDir;

std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// The menu program in a pseudo-terminal of 25 x 80. Keys are typed one at a
// time, each only once the program waits for it: the screen file gets one
// block per key wait, so a new block means the previous key was taken.
class TerminalRun {
 public:
  TerminalRun(const std::string& programs, const std::string& data, const std::string& scratch)
      : screenPath_(scratch + "/terminal-screens.txt") {
    std::ofstream(scratch + "/terminal.conf") << "";
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) return;
    const std::string slave = ptsname(master_);
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    ioctl(master_, TIOCSWINSZ, &size);
    std::vector<std::string> env = {
        "PATH=/usr/bin:/bin",
        "HOME=" + scratch,
        "TERM=xterm",
        "VKO_PROGRAM_DIR=" + programs,
        "VKO_DATA=" + data,
        "VKO_SCREEN=" + screenPath_,
        "VKO_PRINTER=" + scratch + "/terminal-printer.txt",
        "VKO_CONFIG=" + scratch + "/terminal.conf",
        "XDG_RUNTIME_DIR=" + scratch,
        "TMPDIR=" + scratch,
    };
    const std::string exe = programs + "/vko";
    pid_ = fork();
    if (pid_ == 0) {
      setsid();
      const int fd = open(slave.c_str(), O_RDWR);
      ioctl(fd, TIOCSCTTY, 0);
      dup2(fd, 0);
      dup2(fd, 1);
      dup2(fd, 2);
      std::vector<char*> envp;
      for (std::string& e : env) envp.push_back(e.data());
      envp.push_back(nullptr);
      std::string arg0 = exe, option = "--database", name = "CUSTOMER";
      char* argv[] = {arg0.data(), option.data(), name.data(), nullptr};
      execve(exe.c_str(), argv, envp.data());
      _exit(127);
    }
  }
  ~TerminalRun() {
    if (pid_ > 0 && !ended_) Kill();
    if (master_ >= 0) close(master_);
  }

  bool started() const { return master_ >= 0 && pid_ > 0; }
  size_t Waits() const { return Count(ReadWholeFile(screenPath_), "--- key wait "); }
  std::string Screens() const { return ReadWholeFile(screenPath_); }
  // The end of what the programs wrote to the terminal.
  std::string Output() const {
    return output_.substr(output_.size() > 2000 ? output_.size() - 2000 : 0);
  }

  // Waits until the program has reached more than `waits` key waits.
  bool AwaitWaitsAbove(size_t waits) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline) {
      if (Waits() > waits) return true;
      Drain(20);
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        ended_ = true;
        return false;
      }
    }
    return false;
  }
  // Types each key of `keys` ("\r" Enter, "\x1b" Esc) once the program waits.
  bool Type(const std::string& keys) {
    for (const char key : keys) {
      const size_t before = Waits();
      if (write(master_, &key, 1) != 1) return false;
      if (!AwaitWaitsAbove(before)) return false;
    }
    return true;
  }
  // SIGKILL; true when the program died of it.
  bool Kill() {
    kill(pid_, SIGKILL);
    int status = 0;
    waitpid(pid_, &status, 0);
    ended_ = true;
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
  }

 private:
  // Reads what the program writes to the terminal, so that it never blocks.
  void Drain(int milliseconds) {
    pollfd p{master_, POLLIN, 0};
    char buffer[4096];
    if (poll(&p, 1, milliseconds) > 0 && (p.revents & POLLIN)) {
      const ssize_t n = read(master_, buffer, sizeof buffer);
      if (n > 0) output_.append(buffer, static_cast<size_t>(n));
    }
  }

  std::string screenPath_;
  std::string output_;
  int master_ = -1;
  pid_t pid_ = -1;
  bool ended_ = false;
};

std::string Field(Engine& e, int field, size_t width) {
  return std::string(e.FieldBytes(field).substr(0, width));
}

TEST(KilledModule, TheQuickModuleKilledAtAKeyWaitLosesNothingCommitted) {
  ScratchDir scratch;
  const std::string programs = scratch.path() + "/programs";
  const std::string data = scratch.path() + "/data";
  fs::create_directories(programs);
  fs::create_directories(data);
  for (const char* file : {"vko", "vkoquick", "VKOMESS.DAM"}) {
    fs::copy_file(testing::ProgramDir() + "/" + file, programs + "/" + file);
  }
  ASSERT_EQ(
      std::system(
          ("\"" + testing::ProgramDir() + "/vkotool\" demo \"" + data + "\" >/dev/null").c_str()),
      0);

  {
    TerminalRun run(programs, data, scratch.path());
    ASSERT_TRUE(run.started());
    ASSERT_TRUE(run.AwaitWaitsAbove(0)) << run.Screens();
    // Menu: Q the quick module; 1 the record dialogue. Add ZZ0001 and ZZ0002
    // (Esc ends the entry, 2 stores the record); under ZZ0002 two orders in
    // detail file 1 (the first asked for because the chain is empty, the
    // second added from the detail menu); then back to ZZ0001 and one order
    // under it. The module is left waiting in its detail menu.
    const bool typed = run.Type("Q1") &&
                       run.Type(
                           "AZZ0001\rFirst new\r\x1b"
                           "2") &&
                       run.Type(
                           "AZZ0002\rSecond new\r\x1b"
                           "2") &&
                       run.Type(
                           "FZZ0002\r1Y01022003\rWidget\r\x1b"
                           "2") &&
                       run.Type(
                           "A02032004\rGadget\r\x1b"
                           "2") &&
                       run.Type(
                           "\x1b"
                           "FZZ0001\r1Y03042005\rSprocket\r\x1b"
                           "2");
    ASSERT_TRUE(typed) << run.Screens() << "\nterminal output: " << run.Output();
    ASSERT_TRUE(run.Kill());
  }

  DriveConfig config;
  config.drives['A'] = programs;
  config.drives['B'] = data;
  std::unique_ptr<Dos> dos = MakePosixDos(config);
  {
    DatabaseValues common;
    common.dataDrive = "B:";
    common.databaseName = "CUSTOMER";
    ASSERT_EQ(ReadDefinition(*dos, common), DefinitionStatus::Modified);
    // The counters of the definition file are those of before the changes.
    EXPECT_FALSE(CheckDatabase(*dos, "B:", "CUSTOMER").clean());
  }

  // The menu program refuses the database, recovers it (R), takes it as the
  // current one and starts the quick module on it, which opens it.
  ProcessRun menu;
  menu.program = programs + "/vko";
  menu.arguments = {"--database", "CUSTOMER"};
  menu.environment = {{"VKO_PROGRAM_DIR", programs}, {"VKO_DATA", data}};
  menu.keys =
      "{Space}"
      "R{Space}"
      "Q"
      "{Esc}{Esc}"
      "{Esc}";
  const ProcessResult r = RunInstalled(menu, scratch);
  EXPECT_EQ(r.exitStatus, 0) << r.errorText << r.screens;
  EXPECT_NE(r.screens.find("Marked in use: not closed properly"), std::string::npos) << r.screens;
  EXPECT_NE(r.screens.find("repaired and checked"), std::string::npos) << r.screens;
  EXPECT_NE(r.screens.find("Quick entry and quick list"), std::string::npos) << r.screens;

  const CheckReport check = CheckDatabase(*dos, "B:", "CUSTOMER");
  for (const std::string& problem : check.problems) ADD_FAILURE() << problem;
  DatabaseValues common;
  common.dataDrive = "B:";
  common.databaseName = "CUSTOMER";
  ASSERT_EQ(ReadDefinition(*dos, common), DefinitionStatus::Ok);
  EXPECT_EQ(common.definition.masterCount, 322);
  Engine e(*dos, common);
  ASSERT_EQ(e.OpenDatabase(), OpenStatus::Opened);
  const struct {
    const char* key;
    const char* name;
    std::vector<std::string> items;  // field 2 of detail file 1, head to tail
  } expected[] = {
      {"ZZ0001", "First new ", {"Sprocket"}},
      {"ZZ0002", "Second new", {"Widget  ", "Gadget  "}},
  };
  const int firstField = e.definition().detail[1].firstField;
  for (const auto& x : expected) {
    SCOPED_TRACE(x.key);
    e.FindByKey(x.key);
    ASSERT_TRUE(e.keyPosition().found);
    e.ReadMaster(e.masterRecord());
    EXPECT_EQ(Field(e, 2, 10), x.name);
    e.SelectDetailFile(1);
    std::vector<std::string> items;
    for (e.FirstDetail(); e.detail().valid(); e.NextDetail()) {
      items.push_back(Field(e, firstField + 1, 8));
    }
    EXPECT_EQ(items, x.items);
  }
  e.CloseDatabase();
  EXPECT_TRUE(CheckDatabase(*dos, "B:", "CUSTOMER").clean());
}

}  // namespace
}  // namespace vko
