#include "platform/kernel_factory.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/config.h"
#include "platform/hand_down.h"
#include "platform/memory_dos.h"
#include "platform/run_time_error.h"

namespace vko {
namespace {

namespace fs = std::filesystem;

// The kernel made, or null with the problem put into `error`.
std::unique_ptr<Kernel> Made(Result<std::unique_ptr<Kernel>> made, std::string& error) {
  if (!made) {
    error = made.problem();
    return nullptr;
  }
  return std::move(made).value();
}

class KernelFactory : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("vko_factory_" + std::to_string(getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
    for (const char* v : {"VKO_KEYS", "VKO_KEYS_USED", "VKO_SCREEN"}) unsetenv(v);
  }
  void TearDown() override {
    for (const char* v : {"VKO_KEYS", "VKO_KEYS_USED", "VKO_SCREEN"}) unsetenv(v);
    fs::remove_all(dir_);
  }
  std::string Write(const std::string& name, const std::string& content) {
    std::string path = (dir_ / name).string();
    std::ofstream(path, std::ios::binary) << content;
    return path;
  }
  static std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  fs::path dir_;
  MemoryDos dos_;
};

TEST_F(KernelFactory, ScriptedRunWithScreenFileAndPrinter) {
  setenv("VKO_KEYS", Write("keys.txt", "y{Enter}\n").c_str(), 1);
  std::string screens = (dir_ / "screens.txt").string();
  setenv("VKO_SCREEN", screens.c_str(), 1);
  DriveConfig config;
  config.printerFile = (dir_ / "printer.txt").string();
  std::string error;
  auto k = Made(MakeKernelFromEnvironment(dos_, config), error);
  ASSERT_NE(k, nullptr) << error;
  EXPECT_EQ(k->screenRows(), 25);
  EXPECT_EQ(k->screenColumns(), 80);
  k->ShowText("Go on?");
  EXPECT_EQ(k->ChooseKey("YN"), 0);
  EXPECT_EQ(k->ReadKey(), "\r");
  EXPECT_THROW(k->ReadKey(), KeysExhausted);
  k->PrinterOn();
  k->ShowText("\x8E");
  k->PrinterOff();
  k.reset();  // ends the print job
  EXPECT_EQ(Read(config.printerFile), "Ä");
  std::string record = Read(screens);
  EXPECT_EQ(record.rfind("Go on?", 0), 0u) << record;
  EXPECT_NE(record.find("--- key wait 3 ---"), std::string::npos) << record;
}

// Whether a descriptor of this process that is open on `path` would be
// handed on to a program started by exec.
bool InheritedByExec(const std::string& path) {
  for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
    std::error_code ec;
    if (fs::read_symlink(entry.path(), ec) != fs::path(path)) continue;
    const int fd = std::stoi(entry.path().filename().string());
    if ((fcntl(fd, F_GETFD) & FD_CLOEXEC) == 0) return true;
  }
  return false;
}

// Chaining replaces the process by exec: the screen file and the printer
// file a program holds open must not pile up in every program after it.
TEST_F(KernelFactory, ScreenAndPrinterFilesAreNotHandedOnByExec) {
  setenv("VKO_KEYS", Write("keys.txt", "x").c_str(), 1);
  const std::string screens = (dir_ / "screens.txt").string();
  setenv("VKO_SCREEN", screens.c_str(), 1);
  DriveConfig config;
  config.printerFile = (dir_ / "printer.txt").string();
  std::string error;
  auto k = Made(MakeKernelFromEnvironment(dos_, config), error);
  ASSERT_NE(k, nullptr) << error;
  k->ReadKey();  // a key wait writes the screen file
  k->PrinterOn();
  k->ShowText("x");
  k->PrinterOff();
  ASSERT_TRUE(fs::exists(screens));
  EXPECT_FALSE(InheritedByExec(screens));
  EXPECT_FALSE(InheritedByExec(config.printerFile));
}

TEST_F(KernelFactory, ChainedProgramGoesOnWhereThePreviousStopped) {
  std::string path = Write("keys.txt", "ABC");
  setenv("VKO_KEYS", path.c_str(), 1);
  std::string error;
  {
    auto first = Made(MakeKernel(dos_, {}), error);
    ASSERT_NE(first, nullptr) << error;
    EXPECT_EQ(first->ReadKey(), "A");
    // A key leaves the environment alone (the C library would keep every
    // value set); the position is handed down when the next program starts.
    EXPECT_EQ(std::getenv("VKO_KEYS_USED"), nullptr);
    ASSERT_TRUE(HandDownBeforeNextProgram());
  }
  // A program that ends without a chain hands nothing more down.
  EXPECT_TRUE(HandDownBeforeNextProgram());
  // The next program of the chain sees what the first left in the
  // environment, as exec hands it on.
  auto second = Made(MakeKernel(dos_, {}), error);
  ASSERT_NE(second, nullptr) << error;
  EXPECT_EQ(second->ReadKey(), "B");
  // A count left by a run of another script does not apply.
  setenv("VKO_KEYS", Write("other.txt", "XY").c_str(), 1);
  auto other = Made(MakeKernel(dos_, {}), error);
  EXPECT_EQ(other->ReadKey(), "X");
}

TEST_F(KernelFactory, AChainedProgramGoesOnFromTheByteThePreviousLeftWithoutCheckingAgain) {
  // "{Enter}" and "Ä" are several bytes a key; the next program starts at
  // the byte of its first key.
  const std::string path = Write("keys.txt", "{Enter}\xC3\x84\nB{Esc}C");
  setenv("VKO_KEYS", path.c_str(), 1);
  std::string error;
  {
    auto first = Made(MakeKernel(dos_, {}), error);
    ASSERT_NE(first, nullptr) << error;
    EXPECT_EQ(first->ReadKey(), "\r");
    EXPECT_EQ(first->ReadKey(), "\x8E");
    ASSERT_TRUE(HandDownBeforeNextProgram());
  }
  // 2 keys used, the next at byte 9, 3 left of a script of 17 bytes.
  ASSERT_NE(std::getenv("VKO_KEYS_USED"), nullptr);
  EXPECT_EQ(std::string(std::getenv("VKO_KEYS_USED")), "2,9,3,17:" + path);
  auto second = Made(MakeKernel(dos_, {}), error);
  ASSERT_NE(second, nullptr) << error;
  EXPECT_EQ(second->ReadKey(), "B");
  EXPECT_EQ(second->ReadKey(), "\x1b");

  struct Case {
    std::string handed;
    std::string next;
  };
  const Case cases[] = {
      {"2:" + path, "B"},          // a count alone: the keys are counted from the start
      {"2,9,3,99:" + path, "B"},   // another size (the file changed): the same
      {"2,99,3,17:" + path, "B"},  // a place past the end: the same
      {"2,9x:" + path, "\r"},      // not a position: from the start
      {"4,16,1,17:" + path, "C"},
  };
  for (const Case& c : cases) {
    setenv("VKO_KEYS_USED", c.handed.c_str(), 1);
    auto k = Made(MakeKernel(dos_, {}), error);
    ASSERT_NE(k, nullptr) << c.handed << ": " << error;
    EXPECT_EQ(k->ReadKey(), c.next) << c.handed;
  }
  // A script of the size the predecessor checked is not checked again; one
  // of another size is, and its fault is reported.
  const std::string bad = Write("bad.txt", "A{Nope}B");
  setenv("VKO_KEYS", bad.c_str(), 1);
  setenv("VKO_KEYS_USED", ("2,7,1,8:" + bad).c_str(), 1);
  auto rest = Made(MakeKernel(dos_, {}), error);
  ASSERT_NE(rest, nullptr) << error;
  EXPECT_EQ(rest->ReadKey(), "B");
  setenv("VKO_KEYS_USED", ("2,7,1,9:" + bad).c_str(), 1);
  EXPECT_EQ(Made(MakeKernel(dos_, {}), error), nullptr);
  EXPECT_NE(error.find("unknown key {Nope} at byte 2"), std::string::npos) << error;
}

TEST_F(KernelFactory, ConfiguredSizeApplies) {
  setenv("VKO_KEYS", Write("keys.txt", "").c_str(), 1);
  KernelOptions options;
  options.screenRows = 43;
  options.screenColumns = 132;
  std::string error;
  auto k = Made(MakeKernel(dos_, options), error);
  ASSERT_NE(k, nullptr) << error;
  EXPECT_EQ(k->screenRows(), 43);
  EXPECT_EQ(k->screenColumns(), 132);
}

// Cron, editors' shells and CI runners often say TERM=dumb; a key script
// does not use the terminal, so such a run must go ahead.
TEST_F(KernelFactory, ScriptedRunIgnoresADumbTerminal) {
  const char* before = std::getenv("TERM");
  const std::string saved = before ? before : "";
  setenv("TERM", "dumb", 1);
  setenv("VKO_KEYS", Write("keys.txt", "x").c_str(), 1);
  std::string error;
  auto k = Made(MakeKernel(dos_, {}), error);
  if (before)
    setenv("TERM", saved.c_str(), 1);
  else
    unsetenv("TERM");
  ASSERT_NE(k, nullptr) << error;
  EXPECT_EQ(k->ReadKey(), "x");
}

TEST_F(KernelFactory, FailuresAreReportedNotThrown) {
  std::string error;
  setenv("VKO_KEYS", (dir_ / "missing.txt").string().c_str(), 1);
  EXPECT_EQ(Made(MakeKernel(dos_, {}), error), nullptr);
  EXPECT_NE(error.find("cannot read the key script"), std::string::npos) << error;

  setenv("VKO_KEYS", Write("bad.txt", "ab{Entr}").c_str(), 1);
  EXPECT_EQ(Made(MakeKernel(dos_, {}), error), nullptr);
  EXPECT_NE(error.find("unknown key {Entr}"), std::string::npos) << error;

  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    unsetenv("VKO_KEYS");
    EXPECT_EQ(Made(MakeKernel(dos_, {}), error), nullptr);
    EXPECT_NE(error.find("no terminal and no key script"), std::string::npos) << error;
  }
}

TEST_F(KernelFactory, PrintingWithoutDestinationIsADeviceError) {
  setenv("VKO_KEYS", Write("keys.txt", "").c_str(), 1);
  std::string error;
  auto k = Made(MakeKernel(dos_, {}), error);
  ASSERT_NE(k, nullptr) << error;
  k->PrinterOn();
  try {
    k->ShowText("x");
    FAIL() << "printed nowhere without a word";
  } catch (const RunTimeError& e) {
    EXPECT_EQ(e.number, kDeviceIo);
  }
}

}  // namespace
}  // namespace vko
