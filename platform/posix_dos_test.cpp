// Host-side behaviour of the disk Dos: spelling on disk, host errors, locks
// between processes.
#include "platform/posix_dos.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>

#include "platform/file_stamp.h"
#include "platform/run_time_error.h"

// fsync of this test program, in place of the C library's: it fails with
// EIO for a directory while `g_failDirectorySync` is set, and otherwise
// syncs as the system call does.
namespace {
bool g_failDirectorySync = false;
}  // namespace

extern "C" int fsync(int fd) {
  struct stat st {};
  if (g_failDirectorySync && ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    errno = EIO;
    return -1;
  }
  return static_cast<int>(::syscall(SYS_fsync, fd));
}

namespace vko {
namespace {
namespace fs = std::filesystem;

// Runs f and hands back the RunTimeError it throws, so that a test can check number, file, drive
// and detail of one failure together. When f throws nothing, a value-initialised error comes back
// and the caller's comparison of the number fails; an exception of another type passes through.
RunTimeError ErrorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const RunTimeError& e) {
    return e;
  }
  return {};
}

// Gives each test its own directory tree with three drives in different states: A has no
// directory, B is the data directory, and C has one that a test can take away later. Process id
// and test name in the path keep parallel runs apart.
class PosixDosTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() /
            ("vko_posix_" + std::to_string(::getpid()) + "_" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root_);
    fs::create_directories(data());
    cfg_.drives['A'] = (root_ / "prog").string();  // missing from the start
    cfg_.drives['B'] = data().string();
    cfg_.drives['C'] = (root_ / "gone").string();
    // Must exist before MakePosixDos: a directory that vanishes later is error 76, one missing
    // from the start is 71.
    fs::create_directories(root_ / "gone");
    dos_ = MakePosixDos(cfg_);
  }
  void TearDown() override {
    dos_.reset();
    fs::remove_all(root_);
  }
  fs::path data() const { return root_ / "data"; }
  // Writes on the host side, past the Dos, so the name on disk keeps exactly the case given. The
  // temporary stream closes at the end of the statement, so the bytes are in the file before the
  // next call.
  void Put(const std::string& host, const std::string& bytes) {
    std::ofstream(data() / host, std::ios::binary) << bytes;
  }
  // Needs the exact host spelling. A file that cannot be opened reads as an empty string, so this
  // does not tell a missing file from an empty one.
  std::string Get(const std::string& host) {
    std::ifstream in(data() / host, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  fs::path root_;
  DriveConfig cfg_;
  std::unique_ptr<Dos> dos_;
};

TEST_F(PosixDosTest, LooksUpIgnoringCaseAndCreatesUpperCase) {
  Put("cust.def", "lower");
  Put("Notes.Txt", "mixed");
  Put("a long name.txt", "invisible");
  Put("README.markdown", "invisible");
  // With record length 5, record 1 is the whole of "lower", and the write below replaces all of
  // it.
  auto f = dos_->OpenExistingRecords("B:CUST.DEF", 5);
  std::string buf;
  f->Read(1, buf);
  EXPECT_EQ(buf, "lower");
  f->Write(1, "LOWER");
  EXPECT_EQ(Get("cust.def"), "LOWER");  // the existing file, not a second one
  EXPECT_TRUE(dos_->Exists("b:notes.txt"));
  dos_->OpenRecords("b:new.da0", 2)->Write(1, "ok");
  EXPECT_EQ(Get("NEW.DA0"), "ok");
  dos_->OpenOutput("b:out.mrg", false)->Close();
  EXPECT_TRUE(fs::exists(data() / "OUT.MRG"));
  EXPECT_EQ(dos_->List("B:*.*"),
            (std::vector<std::string>{"CUST.DEF", "NEW.DA0", "NOTES.TXT", "OUT.MRG"}));
  // When two host files differ only in case, the upper-case one is the file.
  Put("CUST.DEF", "upper");
  EXPECT_EQ(dos_->List("B:CUST.*"), std::vector<std::string>{"CUST.DEF"});
  // The older cust.def still holds "LOWER", so the bytes read show which of the two files was
  // opened.
  dos_->OpenExistingRecords("b:cust.def", 5)->Read(1, buf);
  EXPECT_EQ(buf, "upper");
  // Renaming writes the new name in upper case.
  dos_->Rename("B:notes.txt", "B:memo.txt");
  EXPECT_TRUE(fs::exists(data() / "MEMO.TXT"));
  EXPECT_FALSE(fs::exists(data() / "Notes.Txt"));
}

TEST_F(PosixDosTest, OnlyRegularFilesAreFiles) {
  fs::create_directories(data() / "SUB.DEF");
  // A blocking open for reading waits until a pipe has a writer, and this one has none.
  ASSERT_EQ(::mkfifo((data() / "PIPE.TXT").c_str(), 0600), 0);
  EXPECT_TRUE(dos_->List("B:*.*").empty());
  EXPECT_FALSE(dos_->Exists("B:SUB.DEF"));
  for (const char* n : {"B:SUB.DEF", "B:PIPE.TXT"}) {
    std::string name = n;
    EXPECT_EQ(ErrorOf([&] { dos_->OpenRecords(name, 4); }).number, kPathFileAccess) << n;
    EXPECT_EQ(ErrorOf([&] { dos_->OpenInput(name); }).number, kPathFileAccess) << n;  // no hang
    EXPECT_EQ(ErrorOf([&] { dos_->Delete(name); }).number, kPathFileAccess) << n;
  }
  // The directory is empty, so a delete that also took directories would have succeeded.
  EXPECT_TRUE(fs::is_directory(data() / "SUB.DEF"));
}

TEST_F(PosixDosTest, NothingIsWrittenThroughASymbolicLink) {
  // A data file linked to a file outside the data directory.
  const fs::path outside = root_ / "outside.txt";
  std::ofstream(outside, std::ios::binary) << "precious";
  fs::create_symlink(outside, data() / "SHOP.DA1");
  fs::create_symlink(outside, data() / "LIST.MRG");
  Put("WORK.$$$", "new");
  fs::create_symlink(outside, data() / "SHOP.INX");

  // The lower-case link must be found by the lookup ignoring case; otherwise OpenRecords would
  // create SHOP.DA2 beside it. The error is still expected to carry the upper-case name.
  fs::create_symlink(outside, data() / "shop.da2");

  const RunTimeError records = ErrorOf([&] { dos_->OpenExistingRecords("B:SHOP.DA1", 4); });
  EXPECT_EQ(records.number, kPathFileAccess);
  EXPECT_NE(records.detail.find("SHOP.DA1"), std::string::npos) << records.detail;
  // Each error names the file by its DOS name, for the error handler to show.
  const std::pair<const char*, std::function<void()>> refused[] = {
      {"B:SHOP.DA1", [&] { dos_->OpenExistingRecords("B:SHOP.DA1", 4); }},
      {"B:SHOP.DA1", [&] { dos_->OpenRecords("B:SHOP.DA1", 4); }},
      {"B:SHOP.DA2", [&] { dos_->OpenRecords("B:shop.da2", 4); }},
      {"B:LIST.MRG", [&] { dos_->OpenOutput("B:LIST.MRG", true); }},
      {"B:LIST.MRG", [&] { dos_->OpenOutput("B:LIST.MRG", false); }},
      {"B:SHOP.INX", [&] { dos_->Replace("B:WORK.$$$", "B:SHOP.INX"); }},
  };
  for (const auto& [file, attempt] : refused) {
    const RunTimeError error = ErrorOf(attempt);
    EXPECT_EQ(error.number, kPathFileAccess) << file;
    EXPECT_EQ(error.file, file);
  }

  std::ifstream in(outside, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "precious");
  // A plain host rename would put WORK.$$$ in place of the link and leave the outside file
  // untouched, so checking the contents alone would miss it.
  EXPECT_TRUE(fs::is_symlink(data() / "SHOP.INX"));
}

TEST_F(PosixDosTest, TellsTheDirectoryOfADrive) {
  EXPECT_EQ(dos_->DirectoryOf("b:"), data().string());
  EXPECT_EQ(dos_->DirectoryOf("A:"), (root_ / "prog").string());  // also when it is missing
  // A letter without a configured directory gives an empty string, not an error.
  EXPECT_EQ(dos_->DirectoryOf("D:"), "");
}

TEST_F(PosixDosTest, MissingDriveDirectories) {
  auto notReady = ErrorOf([&] { dos_->OpenRecords("A:X.DAT", 4); });
  EXPECT_EQ(notReady.number, kDiskNotReady);
  // Drives count from 0 for A, so C below is 2.
  EXPECT_EQ(notReady.drive, 0);
  EXPECT_FALSE(fs::exists(root_ / "prog"));  // nothing created on the way
  fs::remove_all(root_ / "gone");
  auto vanished = ErrorOf([&] { dos_->List("C:*.*"); });
  EXPECT_EQ(vanished.number, kPathNotFound);
  EXPECT_EQ(vanished.drive, 2);
  EXPECT_EQ(ErrorOf([&] { dos_->FreeSpace("A:"); }).number, kDiskNotReady);
}

TEST_F(PosixDosTest, ReadOnlyFileReadsButRefusesWrites) {
  if (::geteuid() == 0) GTEST_SKIP() << "root may write any file";
  Put("RO.DA0", "abcd");
  fs::permissions(data() / "RO.DA0", fs::perms::owner_read);
  auto f = dos_->OpenExistingRecords("B:RO.DA0", 4);
  std::string buf;
  f->Read(1, buf);
  EXPECT_EQ(buf, "abcd");
  // Opening the read-only file succeeded; the refusal comes at the first write.
  const RunTimeError write = ErrorOf([&] { f->Write(1, "xxxx"); });
  EXPECT_EQ(write.number, kPermissionDenied);
  EXPECT_EQ(write.file, "B:RO.DA0");
  const RunTimeError output = ErrorOf([&] { dos_->OpenOutput("B:RO.DA0", true); });
  EXPECT_EQ(output.number, kPermissionDenied);
  EXPECT_EQ(output.file, "B:RO.DA0");
  EXPECT_EQ(Get("RO.DA0"), "abcd");
}

// The lock holds against another process and is gone when its holder ends.
TEST_F(PosixDosTest, DatabaseLockHoldsAgainstAnotherProcess) {
  // The lock is taken on this file; without it the lock would hold nothing and the child would not
  // be refused.
  Put("CUST.DEF", "def");
  auto lock = dos_->LockDatabase("B:CUST");
  ASSERT_NE(lock, nullptr);
  // Tries the lock in a forked process with its own Dos: 1 means refused, 0 obtained, -1 that the
  // child did not exit normally.
  auto childSees = [&]() {
    pid_t pid = ::fork();
    if (pid == 0) {
      auto dos = MakePosixDos(cfg_);
      // _exit runs no destructors and no TearDown, so the child neither removes the parent's files
      // nor destroys its inherited copy of the lock.
      _exit(dos->LockDatabase("B:cust") == nullptr ? 1 : 0);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  };
  EXPECT_EQ(childSees(), 1);  // held elsewhere
  lock.reset();
  EXPECT_EQ(childSees(), 0);  // free again
  EXPECT_EQ(Get("CUST.DEF"), "def");
  EXPECT_EQ(dos_->List("B:*.*"), std::vector<std::string>{"CUST.DEF"});  // no lock files
}

// The lock of a file kept open is the database's lock: each keeps the other
// out (flock conflicts between two opens of one process as between two
// processes), it is given back without closing, and a definition file
// replaced meanwhile is locked in place of the old one, with a new stamp.
TEST_F(PosixDosTest, KeptLockFileTakesTheDatabaseLock) {
  Put("CUST.DEF", "def");
  KeptLockFile kept((data() / "CUST.DEF").string());
  const KeptLockFile::Locked first = kept.Lock();
  ASSERT_FALSE(first.inUse);
  ASSERT_TRUE(first.stamp.has_value());
  EXPECT_EQ(dos_->LockDatabase("B:CUST"), nullptr);
  kept.Unlock();
  {
    auto held = dos_->LockDatabase("B:CUST");
    ASSERT_NE(held, nullptr);
    EXPECT_TRUE(kept.Lock().inUse);
  }
  const KeptLockFile::Locked again = kept.Lock();
  EXPECT_FALSE(again.inUse);
  EXPECT_EQ(again.stamp, first.stamp);  // unchanged file, same stamp
  kept.Unlock();

  Put("NEW.DEF", "defined anew");
  fs::rename(data() / "NEW.DEF", data() / "CUST.DEF");
  const KeptLockFile::Locked replaced = kept.Lock();
  EXPECT_FALSE(replaced.inUse);
  EXPECT_NE(replaced.stamp, first.stamp);
  EXPECT_EQ(dos_->LockDatabase("B:CUST"), nullptr);  // the new file is the locked one
  kept.Unlock();

  fs::remove(data() / "CUST.DEF");
  const KeptLockFile::Locked gone = kept.Lock();
  EXPECT_FALSE(gone.inUse);
  EXPECT_FALSE(gone.stamp.has_value());
}

TEST_F(PosixDosTest, ExecutablesOnTheProgramDriveAreItsProgramFiles) {
  fs::path prog = root_ / "prog";
  fs::create_directories(prog);
  for (const char* exe : {"vkoquick", "vko"}) {
    std::ofstream(prog / exe) << "#!/bin/sh\n";
    fs::permissions(prog / exe, fs::perms::owner_all);
  }
  std::ofstream(prog / "VKOMESS.DAM") << "messages";
  std::ofstream(prog / "NOTES") << "not executable";
  auto dos = MakePosixDos(cfg_);
  EXPECT_EQ(dos->List("A:*.EXE"), (std::vector<std::string>{"VKO.EXE", "VKOQUICK.EXE"}));
  EXPECT_EQ(dos->List("A:*.*"),
            (std::vector<std::string>{"NOTES", "VKO.EXE", "VKOMESS.DAM", "VKOQUICK.EXE"}));
  EXPECT_TRUE(dos->Exists("A:VKOQUICK.EXE"));
  EXPECT_TRUE(dos->Exists("vko.exe"));
  EXPECT_FALSE(dos->Exists("A:VKOQUICK"));
  EXPECT_FALSE(dos->Exists("A:NOTES.EXE"));
  // Program files are not data files: nothing opens, replaces or removes them.
  for (const std::function<void()>& op : std::vector<std::function<void()>>{
           [&] { dos->OpenRecords("A:VKOQUICK.EXE", 1); },
           [&] { dos->OpenOutput("A:VKOQUICK.EXE", false); },
           [&] { dos->OpenInput("A:VKOQUICK.EXE"); }, [&] { dos->Delete("A:VKOQUICK.EXE"); },
           [&] { dos->Rename("A:VKOQUICK.EXE", "A:X.EXE"); },
           [&] { dos->Rename("A:NOTES", "A:VKO.EXE"); },
           [&] { dos->OpenOutput("A:VKOQUICK", false); }, [&] { dos->Delete("A:vko"); }})
    EXPECT_EQ(ErrorOf(op).number, kPermissionDenied);
  EXPECT_EQ(dos->List("A:*.*").size(), 4u);
  // On a data drive an executable is just a file.
  std::ofstream(data() / "tool") << "x";
  fs::permissions(data() / "tool", fs::perms::owner_all);
  EXPECT_EQ(dos->List("B:*.*"), std::vector<std::string>{"TOOL"});
}

// A write the host refuses for want of room is "disk full" on that drive, for
// record files as for text files. The file size limit stands in for a full disk.
TEST_F(PosixDosTest, NoRoomIsDiskFullOnTheDrive) {
  pid_t pid = ::fork();
  if (pid == 0) {
    ::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit {
      4096, 4096
    };
    ::setrlimit(RLIMIT_FSIZE, &limit);
    auto code = [](const std::function<void()>& f) {
      try {
        f();
      } catch (const RunTimeError& e) {
        return e.number * 10 + e.drive;
      }
      return 0;
    };
    auto f = dos_->OpenRecords("B:BIG.DA0", 1000);
    f->Write(4, "fits");
    int records = code([&] { f->Write(5, "beyond"); });
    int64_t sizeAfter = f->Size();
    auto w = dos_->OpenOutput("B:BIG.MRG", false);
    int text = code([&] {
      for (int i = 0; i < 200; ++i) w->WriteLine(std::string(100, 'x'));
      w->Close();
    });
    if (records != 611 || text != 611) _exit(1);
    _exit(sizeAfter == 4000 ? 0 : 2);  // no part of the refused record was written
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

// A file put in place keeps the permissions of the one it replaces, not
// those a new file gets from the umask.
TEST_F(PosixDosTest, AReplacedFileKeepsItsMode) {
  const mode_t oldMask = ::umask(022);
  Put("SHOP.DEF", "old");
  fs::permissions(data() / "SHOP.DEF", fs::perms::owner_read | fs::perms::owner_write);
  dos_->OpenRecords("B:SHOP.$$$", 3)->Write(1, "new");
  dos_->OpenRecords("B:FRESH.$$$", 3)->Write(1, "new");
  dos_->Replace("B:SHOP.$$$", "B:SHOP.DEF");
  dos_->Replace("B:FRESH.$$$", "B:FRESH.DEF");  // nothing replaced: the umask rules
  ::umask(oldMask);
  struct stat st {};
  ASSERT_EQ(::stat((data() / "SHOP.DEF").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  EXPECT_EQ(Get("SHOP.DEF"), "new");
  ASSERT_EQ(::stat((data() / "FRESH.DEF").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0644u);
}

// The rename is on the disk only once the directory is synced: a failed
// directory sync is a device error on the drive, not a success.
TEST_F(PosixDosTest, AFailedDirectorySyncAfterAReplaceIsADeviceError) {
  Put("SHOP.INX", "old");
  dos_->OpenRecords("B:SHOP.$$$", 3)->Write(1, "new");
  g_failDirectorySync = true;
  const RunTimeError e = ErrorOf([&] { dos_->Replace("B:SHOP.$$$", "B:SHOP.INX"); });
  g_failDirectorySync = false;
  EXPECT_EQ(e.number, kDeviceError);
  EXPECT_EQ(e.drive, 1);
  EXPECT_EQ(e.file, "B:SHOP.INX");
}

}  // namespace
}  // namespace vko
