#include "platform/printer_sinks.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "platform/run_time_error.h"
#include "platform/screen.h"
#include "platform/screen_file.h"

namespace vko {
namespace {

namespace fs = std::filesystem;

class TempDir : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("vko_printer_" + std::to_string(getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string Path(const std::string& name) const { return (dir_ / name).string(); }
  static std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  fs::path dir_;
};

using PrinterSinks = TempDir;
using ScreenFile = TempDir;

TEST_F(PrinterSinks, FileGetsJobsAppendedInUtf8) {
  std::string path = Path("print.txt");
  {
    std::ofstream(path) << "earlier\n";
    auto printer = MakePrinterSink(path);
    ASSERT_NE(printer, nullptr);
    printer->Write("\x8E\x94 \xAB\r\n");
    printer->EndJob();
    printer->Write(
        "\x0C"
        "two");
    printer->EndJob();
  }
  EXPECT_EQ(Read(path), "earlier\nÄö ½\r\n\x0Ctwo");
}

// ASCII pieces are tested a word at a time, the last word overlapping: a PC
// byte above 0x7F is converted wherever it stands, in pieces of any length.
TEST_F(PrinterSinks, AByteAbove0x7FIsConvertedAtEveryPlaceOfAPiece) {
  const std::string path = Path("print.txt");
  std::string expected;
  {
    FilePrinter printer(path);
    for (size_t length = 1; length <= 20; ++length) {
      for (size_t at = 0; at < length; ++at) {
        std::string piece(length, 'a');
        piece[at] = '\x81';  // u with diaeresis
        printer.Write(piece);
        expected += std::string(at, 'a') + "ü" + std::string(length - at - 1, 'a');
      }
    }
    printer.EndJob();
  }
  EXPECT_EQ(Read(path), expected);
}

// Printed bytes are held in memory, not written piece by piece; the job's
// end, a chain (FlushAllHeldOutput) and a buffer that fills write them.
TEST_F(PrinterSinks, FileIsWrittenAtTheJobsEndBeforeAChainAndWhenTheBufferFills) {
  const std::string path = Path("print.txt");
  FilePrinter printer(path);
  printer.Write("line\r\n");
  EXPECT_EQ(Read(path), "");
  FlushAllHeldOutput();
  EXPECT_EQ(Read(path), "line\r\n");
  // Pieces that overrun the buffer, and one larger than it, keep their order.
  std::string expected = "line\r\n";
  for (int i = 0; i < 3000; ++i) {
    const std::string piece = std::to_string(i) + std::string(40, 'x') + "\r\n";
    printer.Write(piece);
    expected += piece;
  }
  const std::string large(HeldOutput::kCapacity + 10, 'y');
  printer.Write(large);
  expected += large;
  printer.Write("end");
  expected += "end";
  EXPECT_EQ(Read(path), expected.substr(0, expected.size() - 3));
  printer.EndJob();
  EXPECT_EQ(Read(path), expected);
}

// A program ended by a signal (a scripted run stopped by Ctrl+C or kill)
// loses none of the lines it printed.
TEST_F(PrinterSinks, ASignalThatEndsTheProgramLosesNoPrintedLine) {
  for (const int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
    const std::string path = Path("print" + std::to_string(sig) + ".txt");
    std::fflush(nullptr);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      for (int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) signal(s, SIG_DFL);
      FilePrinter printer(path);
      for (int i = 0; i < 100; ++i) printer.Write("printed " + std::to_string(i) + "\r\n");
      raise(sig);
      _exit(0);  // not reached
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << sig;
    const std::string text = Read(path);
    EXPECT_EQ(text.substr(text.rfind("printed")), "printed 99\r\n") << sig;
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 100) << sig;
  }
}

TEST_F(PrinterSinks, UnwritableFileIsDeviceError) {
  const std::string path = Path("missing/dir/print.txt");
  auto printer = MakePrinterSink(path);
  try {
    printer->Write("x");
    FAIL() << "no error";
  } catch (const RunTimeError& e) {
    EXPECT_EQ(e.number, kDeviceIo);
    EXPECT_EQ(e.where, path);
  }
}

TEST_F(PrinterSinks, AFileInADirectoryThatDoesNotExistIsFoundBeforeAJob) {
  const std::string path = Path("missing/print.txt");
  auto missing = MakePrinterSink(path);
  try {
    missing->CheckReady();
    FAIL() << "no error";
  } catch (const RunTimeError& e) {
    EXPECT_EQ(e.number, kDeviceIo);
    EXPECT_EQ(e.where, path);
  }
  EXPECT_FALSE(fs::exists(path));
  MakePrinterSink(Path("print.txt"))->CheckReady();  // its directory is there
}

TEST_F(PrinterSinks, CommandGetsEachJobThroughAPipe) {
  std::string out = Path("piped.txt");
  auto printer = MakePrinterSink("|cat >> '" + out + "'");
  printer->Write("one \x9A");
  printer->EndJob();
  printer->Write("two");
  printer->EndJob();
  EXPECT_EQ(Read(out), "one Ütwo");
}

TEST_F(PrinterSinks, WhatTheCommandSaysGoesToTheLogNotTheScreen) {
  const std::string log = Path("print.log");
  PipePrinter printer("cat >/dev/null; echo 'request id is lp-1'; echo warning >&2", log);
  printer.Write("page");
  printer.EndJob();
  EXPECT_EQ(Read(log), "request id is lp-1\nwarning\n");
  // The log sits under XDG_STATE_HOME.
  const char* saved = std::getenv("XDG_STATE_HOME");
  const std::string before = saved ? saved : "";
  setenv("XDG_STATE_HOME", Path("state").c_str(), 1);
  EXPECT_EQ(PrintCommandLog(), Path("state") + "/vko/print.log");
  EXPECT_TRUE(fs::is_directory(Path("state") + "/vko"));
  if (saved) {
    setenv("XDG_STATE_HOME", before.c_str(), 1);
  } else {
    unsetenv("XDG_STATE_HOME");
  }
}

TEST_F(PrinterSinks, FailingCommandIsDeviceError) {
  // A command that ends at once with a failure; a large job meets a closed
  // pipe on the way or the failure at its end.
  auto printer = MakePrinterSink("|exit 3");
  try {
    printer->Write(std::string(1 << 20, 'x'));
    printer->EndJob();
    FAIL() << "no error";
  } catch (const RunTimeError& e) {
    EXPECT_EQ(e.number, kDeviceIo);
  }
}

// After a failed write nothing more of the job reaches the printer: the
// command that took part of it is not started again for the rest, and a
// file that takes bytes again gets none of the job behind the gap.
TEST_F(PrinterSinks, AJobGoesNoFurtherThanItsFailedWrite) {
  const std::string out = Path("head.txt");
  auto command = MakePrinterSink("|head -c 4 >> '" + out + "'");
  const auto fails = [](const std::function<void()>& f) {
    try {
      f();
    } catch (const RunTimeError& e) {
      return e.number == kDeviceIo;
    }
    return false;
  };
  EXPECT_TRUE(fails([&] {
    for (int i = 0; i < 64; ++i) command->Write(std::string(1 << 16, 'x'));
  }));
  EXPECT_TRUE(fails([&] { command->Write("tail"); }));
  command->EndJob();  // reported at the write already
  EXPECT_EQ(Read(out), "xxxx");
  command->Write("next");  // a new job starts afresh
  command->EndJob();
  EXPECT_EQ(Read(out), "xxxxnext");

  // The file: a size limit makes a write fail, and is lifted before the
  // rest of the job is printed.
  const std::string path = Path("print.txt");
  pid_t child = fork();
  if (child == 0) {
    signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit {
      100000, RLIM_INFINITY
    };
    setrlimit(RLIMIT_FSIZE, &limit);
    auto file = MakePrinterSink(path);
    bool failed = fails([&] {
      for (int i = 0; i < 4; ++i) file->Write(std::string(HeldOutput::kCapacity, 'a'));
    });
    limit.rlim_cur = RLIM_INFINITY;
    setrlimit(RLIMIT_FSIZE, &limit);
    bool tailFailed = fails([&] { file->Write("tail"); });
    file->EndJob();
    _exit(failed && tailFailed ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  const std::string text = Read(path);
  EXPECT_EQ(text.find("tail"), std::string::npos);
  EXPECT_EQ(text.find_first_not_of('a'), std::string::npos);
}

TEST(PrinterSinksDestination, EmptyMeansNone) {
  EXPECT_EQ(MakePrinterSink(""), nullptr);
  EXPECT_EQ(MakePrinterSink("|  "), nullptr);
}

TEST_F(ScreenFile, AppendsTheScreenAtEveryKeyWait) {
  std::string path = Path("screens.txt");
  Screen screen(3, 10);
  ScreenFileDisplay display(path);
  for (char c : std::string("\x8E\x01 x")) screen.Put(static_cast<unsigned char>(c), false);
  display.Show(screen, false);  // output between waits is not recorded
  display.Show(screen, true);
  screen.SetCursor(2, 0);
  screen.Put('z', true);
  display.Show(screen, true);
  EXPECT_TRUE(display.healthy());
  EXPECT_EQ(Read(path),
            "Ä☺ x\n\n\n--- key wait 1 ---\n"
            "Ä☺ x\n\nz\n--- key wait 2 ---\n");
}

TEST_F(ScreenFile, UnwritableFileIsReportedAndTheRunGoesOn) {
  Screen screen(2, 4);
  ScreenFileDisplay display(Path("no/such/dir/screens.txt"));
  testing::internal::CaptureStderr();
  display.Show(screen, true);
  display.Show(screen, true);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_FALSE(display.healthy());
  EXPECT_NE(err.find("cannot write the screen file"), std::string::npos);
  EXPECT_EQ(err.find("cannot", 10), std::string::npos);  // said once
}

}  // namespace
}  // namespace vko
