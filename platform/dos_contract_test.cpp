// Behaviour both Dos implementations share: the disk one and the test double
// run through the same cases, so that tests using the double stay true on disk.
#include <gtest/gtest.h>

#include <unistd.h>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>

#include "platform/memory_dos.h"
#include "platform/posix_dos.h"
#include "platform/run_time_error.h"

namespace vko {
namespace {
namespace fs = std::filesystem;

// Runs `f` and returns the number of the RunTimeError it raised, or 0 when it came back normally.
// A missing error therefore shows up as 0 against the expected number. Exceptions of another type
// pass through to gtest.
int ErrorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const RunTimeError& e) {
    return e.number;
  }
  return 0;
}

// The test parameter. `name` becomes the suffix of the test's name, so it has to stay plain
// letters and digits as gtest demands.
struct Impl {
  const char* name;
  bool onDisk;
};

// Gives each test a fresh, empty Dos with the drives A (the default) and B. On disk they are two
// sibling directories below `root_`; in the double they exist in memory and `root_` stays empty,
// which the tests use to tell whether there are directories to look at.
class DosContract : public ::testing::TestWithParam<Impl> {
 protected:
  void SetUp() override {
    if (GetParam().onDisk) {
      std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
      // The name of a parameterised test holds a slash ("MissingFilesAreNotFound/Posix"), which in
      // a path would start another directory level.
      for (auto& c : test)
        if (c == '/') c = '_';
      // Process id and test name keep tests that run at the same time apart. A directory left
      // behind by an earlier process with the same id is cleared first, since several cases count
      // on empty drives.
      root_ = fs::temp_directory_path() / ("vko_dos_" + std::to_string(::getpid()) + "_" + test);
      fs::remove_all(root_);
      fs::create_directories(root_ / "prog");
      fs::create_directories(root_ / "data");
      DriveConfig cfg;
      cfg.drives['A'] = (root_ / "prog").string();
      cfg.drives['B'] = (root_ / "data").string();
      dos_ = MakePosixDos(cfg);
    } else {
      dos_ = std::make_unique<MemoryDos>("AB", 'A');
    }
  }
  void TearDown() override {
    // The Dos goes before the directories it works on.
    dos_.reset();
    if (!root_.empty()) fs::remove_all(root_);
  }

  // Returns a whole file by reading it with record length 1, so that record i is byte i and Size()
  // is the number of records. A missing file raises 53 here instead of being created empty.
  std::string Slurp(const std::string& name) {
    auto in = dos_->OpenExistingRecords(name, 1);
    std::string all, byte;
    for (int64_t i = 1; i <= in->Size(); ++i) {
      in->Read(static_cast<int32_t>(i), byte);
      all += byte;
    }
    return all;
  }

  fs::path root_;
  std::unique_ptr<Dos> dos_;
};

INSTANTIATE_TEST_SUITE_P(Both, DosContract,
                         ::testing::Values(Impl{"Posix", true}, Impl{"Memory", false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_P(DosContract, EscapingNamesRaise52AndTouchNothing) {
  // This file is the valid source for the Rename below, and it would show up as lost or renamed in
  // the second listing.
  dos_->OpenOutput("B:KEEP.TXT", false)->Close();
  auto before = dos_->List("B:*.*");
  for (const char* bad : {"../x", "/etc/passwd", "A:B:X", "a\\b", "x*.def", "x?", "a\x01z",
                          "B:../KEEP.TXT", "B:..\\X"}) {
    std::string n = bad;
    EXPECT_EQ(ErrorOf([&] { dos_->OpenRecords(n, 10); }), kBadFileNumber) << n;
    EXPECT_EQ(ErrorOf([&] { dos_->OpenExistingRecords(n, 10); }), kBadFileNumber) << n;
    EXPECT_EQ(ErrorOf([&] { dos_->OpenInput(n); }), kBadFileNumber) << n;
    EXPECT_EQ(ErrorOf([&] { dos_->OpenOutput(n, true); }), kBadFileNumber) << n;
    EXPECT_EQ(ErrorOf([&] { dos_->Delete(n); }), kBadFileNumber) << n;
    EXPECT_EQ(ErrorOf([&] { dos_->Rename("B:KEEP.TXT", n); }), kBadFileNumber) << n;
    EXPECT_EQ(ErrorOf([&] { dos_->Rename(n, "B:NEW.TXT"); }), kBadFileNumber) << n;
    // Exists answers false for a malformed name where the other calls raise.
    EXPECT_FALSE(dos_->Exists(n)) << n;
  }
  EXPECT_EQ(dos_->List("B:*.*"), before);
  // Names without a drive, such as "../x", belong to the default drive A, so that one must have
  // stayed empty too.
  EXPECT_EQ(dos_->List("A:*.*"), std::vector<std::string>{});
  if (!root_.empty()) {
    // Nothing appeared next to the drives' directories either.
    std::vector<std::string> entries;
    for (auto& e : fs::directory_iterator(root_)) entries.push_back(e.path().filename().string());
    std::sort(entries.begin(), entries.end());
    EXPECT_EQ(entries, (std::vector<std::string>{"data", "prog"}));
  }
}

TEST_P(DosContract, RecordsReadZerosPastEndAndWritesExtend) {
  auto f = dos_->OpenRecords("B:CUST.DA0", 4);
  // Starts with the wrong length, to show that Read resizes the buffer itself.
  std::string buf = "x";
  f->Read(3, buf);
  EXPECT_EQ(buf, std::string(4, '\0'));
  f->Write(3, "ABCDEF");  // cut to the record length
  // Record 3 begins at (3-1) x 4 = 8 and ends at 12, although records 1 and 2 were never written;
  // they read as zeros.
  EXPECT_EQ(f->Size(), 12);
  f->Read(1, buf);
  EXPECT_EQ(buf, std::string(4, '\0'));
  f->Read(3, buf);
  EXPECT_EQ(buf, "ABCD");
  f->Write(1, "Z");  // blank-padded
  f->Read(1, buf);
  EXPECT_EQ(buf, "Z   ");
  // The length is given because the literal begins with a zero byte, which would otherwise end the
  // string at once.
  f->Write(2, std::string("\x00\xFF\x81\x1A", 4));  // bytes pass unchanged
  f->Read(2, buf);
  EXPECT_EQ(buf, std::string("\x00\xFF\x81\x1A", 4));
  EXPECT_EQ(f->recordLength(), 4);
  f->Flush();
  // Records count from 1. The size checked after the loop shows that the refused writes did not
  // lengthen the file.
  for (int32_t n : {0, -1}) {
    EXPECT_EQ(ErrorOf([&] { f->Read(n, buf); }), kBadFileNumber);
    EXPECT_EQ(ErrorOf([&] { f->Write(n, "X"); }), kBadFileNumber);
  }
  EXPECT_EQ(f->Size(), 12);
  // A second handle sees the same bytes; a record spanning the end is zero-filled.
  auto g = dos_->OpenExistingRecords("b:cust.da0", 5);
  g->Read(2, buf);
  // With length 5, record 2 covers offsets 5 to 9, across three of the old 4-byte records. The
  // literal is split because A and B are hex digits and would be taken into the \x1A escape.
  EXPECT_EQ(buf,
            "\xFF\x81\x1A"
            "AB");  // bytes 5 to 9
  g->Read(3, buf);
  // Record 3 starts at offset 10, so only 2 of its 5 bytes lie inside the 12-byte file.
  EXPECT_EQ(buf, std::string("CD\0\0\0", 5));
}

TEST_P(DosContract, MissingFilesAreNotFound) {
  EXPECT_EQ(ErrorOf([&] { dos_->OpenExistingRecords("B:NONE.DA0", 8); }), kFileNotFound);
  EXPECT_EQ(ErrorOf([&] { dos_->OpenInput("B:NONE.LNK"); }), kFileNotFound);
  EXPECT_EQ(ErrorOf([&] { dos_->Delete("B:NONE.LNK"); }), kFileNotFound);
  EXPECT_EQ(ErrorOf([&] { dos_->Rename("B:NONE.LNK", "B:X.LNK"); }), kFileNotFound);
  EXPECT_FALSE(dos_->Exists("B:NONE.LNK"));
  // None of the failed calls may have created the file it asked for, the opening of records
  // included.
  EXPECT_TRUE(dos_->List("B:*.*").empty());
}

TEST_P(DosContract, UnmappedDriveIsDeviceErrorOnThatDrive) {
  // Exists raises here instead of answering false: an unknown drive is an error of the drive, not
  // a missing file. The error carries the drive counted from A = 0, so Q is 16, in either case of
  // the letter.
  for (const std::function<void()>& op : std::vector<std::function<void()>>{
           [&] { dos_->OpenRecords("Q:X.DAT", 1); }, [&] { dos_->OpenInput("q:x.dat"); },
           [&] { dos_->Exists("Q:X.DAT"); }, [&] { dos_->List("Q:*.*"); },
           [&] { dos_->FreeSpace("Q:"); }}) {
    try {
      op();
      // Records the failure without leaving the loop, so the remaining operations are still tried.
      ADD_FAILURE() << "no error";
    } catch (const RunTimeError& e) {
      EXPECT_EQ(e.number, kDeviceError);
      EXPECT_EQ(e.drive, 'Q' - 'A');
    }
  }
}

TEST_P(DosContract, DeleteRenameListAndExists) {
  for (const char* n : {"B:CUST.DEF", "B:CUST.DA0", "B:ACCT.DEF", "B:NOTE", "A:VKO.EXE"})
    dos_->OpenOutput(n, false)->Close();
  // CUST.DEF was created first; the listing is in sorted order, not in order of creation.
  EXPECT_EQ(dos_->List("B:*.DEF"), (std::vector<std::string>{"ACCT.DEF", "CUST.DEF"}));
  EXPECT_EQ(dos_->List("b:*.*"),
            (std::vector<std::string>{"ACCT.DEF", "CUST.DA0", "CUST.DEF", "NOTE"}));
  EXPECT_EQ(dos_->List("*.EXE"), std::vector<std::string>{"VKO.EXE"});  // default drive A
  EXPECT_TRUE(dos_->Exists("b:Cust.Def"));
  EXPECT_TRUE(dos_->Exists("VKO.EXE"));
  EXPECT_FALSE(dos_->Exists("B:CUSTOMERS.DEF"));  // too long: never truncated to CUSTOMER

  // Both refusals must leave CUST.DEF and ACCT.DEF in place, which the listing further down
  // confirms.
  EXPECT_EQ(ErrorOf([&] { dos_->Rename("B:CUST.DEF", "B:ACCT.DEF"); }), kPathFileAccess);
  EXPECT_EQ(ErrorOf([&] { dos_->Rename("B:CUST.DEF", "A:CUST.DEF"); }), kPathFileAccess);
  // The target exists, but it is the source itself once the case is folded, so this must not raise
  // 75.
  dos_->Rename("B:cust.def", "B:Cust.Def");  // the same file
  dos_->Rename("B:CUST.DA0", "b:work.$$$");
  dos_->Delete("b:note");
  EXPECT_EQ(dos_->List("B:*.*"), (std::vector<std::string>{"ACCT.DEF", "CUST.DEF", "WORK.$$$"}));
  EXPECT_GE(dos_->FreeSpace("B:"), 0);
  // The real figure depends on the host, so only the range up to the cap is tested.
  EXPECT_LE(dos_->FreeSpace("B:"), 32767);
  EXPECT_EQ(dos_->defaultDrive(), "A:");
}

TEST_P(DosContract, ReplacePutsAWorkFileInPlaceOfAnother) {
  auto old = dos_->OpenRecords("B:CUST.INX", 4);
  old->Write(1, "OLD1");
  // Both handles are given up before the replace, so neither file is still open when the names
  // change.
  old.reset();
  auto work = dos_->OpenRecords("B:CUST.$$$", 4);
  work->Write(1, "NEW1");
  work->Write(2, "NEW2");
  work->Flush();
  work.reset();
  dos_->Replace("b:cust.$$$", "B:cust.inx");
  EXPECT_FALSE(dos_->Exists("B:CUST.$$$"));
  // The new content is 8 bytes against the old 4, so it is the whole work file and no mixture of
  // the two.
  EXPECT_EQ(Slurp("B:CUST.INX"), "NEW1NEW2");
  EXPECT_EQ(dos_->List("B:*.*"), std::vector<std::string>{"CUST.INX"});

  dos_->OpenOutput("B:FRESH.$$$", false)->Close();
  dos_->Replace("B:FRESH.$$$", "B:FRESH.INX");  // no file to replace: a rename
  EXPECT_TRUE(dos_->Exists("B:FRESH.INX"));

  EXPECT_EQ(ErrorOf([&] { dos_->Replace("B:NONE.$$$", "B:CUST.INX"); }), kFileNotFound);
  EXPECT_EQ(ErrorOf([&] { dos_->Replace("B:CUST.INX", "A:CUST.INX"); }), kPathFileAccess);
  // A replace that fails, even for want of its source, must not have removed or changed the
  // target.
  EXPECT_EQ(Slurp("B:CUST.INX"), "NEW1NEW2");
}

TEST_P(DosContract, TextRoundTripWithCrLfAppendAndTruncate) {
  auto w = dos_->OpenOutput("B:OUT.MRG", false);
  w->WriteLine("\"a,b\",1");
  // Write adds no line end; the empty WriteLine after it supplies the CR LF.
  w->Write("x\x81");
  w->WriteLine("");
  w->Close();
  EXPECT_EQ(Slurp("B:OUT.MRG"), "\"a,b\",1\r\nx\x81\r\n");
  auto a = dos_->OpenOutput("B:OUT.MRG", true);
  a->WriteLine("more");
  a->Close();
  EXPECT_EQ(Slurp("B:OUT.MRG"), "\"a,b\",1\r\nx\x81\r\nmore\r\n");
  auto r = dos_->OpenInput("b:out.mrg");
  // The quotes keep the comma inside the item. Reading "1" also uses up its line end, so the
  // ReadLine that follows returns the second line and not an empty rest of the first.
  EXPECT_EQ(r->ReadItem(), "a,b");
  EXPECT_EQ(r->ReadItem(), "1");
  EXPECT_EQ(r->ReadLine(), "x\x81");
  EXPECT_EQ(r->ReadItem(), "more");
  // True straight after the last item, so its closing CR LF does not count as one more empty item.
  EXPECT_TRUE(r->AtEnd());
  EXPECT_EQ(ErrorOf([&] { r->ReadItem(); }), kInputPastEnd);
  // Opening without append empties the file even when nothing is written afterwards.
  auto t = dos_->OpenOutput("B:OUT.MRG", false);
  t->Close();
  EXPECT_EQ(Slurp("B:OUT.MRG"), "");
}

TEST_P(DosContract, SecondLockOnADatabaseIsRefused) {
  dos_->OpenOutput("B:CUST.DEF", false)->Close();
  auto first = dos_->LockDatabase("B:CUST");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(dos_->LockDatabase("b:cust"), nullptr);
  // Without ACCT.DEF the result is still not null, since null means that another holder has the
  // lock. A second request therefore succeeds while `other` is alive.
  auto other = dos_->LockDatabase("B:ACCT");  // no definition file: holds nothing
  EXPECT_NE(other, nullptr);
  EXPECT_NE(dos_->LockDatabase("B:ACCT"), nullptr);
  // Destroying the lock object is what releases the database.
  first.reset();
  EXPECT_NE(dos_->LockDatabase("B:CUST"), nullptr);
  // The argument is a base without an extension: "CUST.DEF" is merely malformed (64), while
  // "../CUST" could leave the drive (52).
  EXPECT_EQ(ErrorOf([&] { dos_->LockDatabase("B:CUST.DEF"); }), kBadFileName);
  EXPECT_EQ(ErrorOf([&] { dos_->LockDatabase("../CUST"); }), kBadFileNumber);
}

TEST_P(DosContract, AFileThatMayOnlyBeReadSaysSoAndRefusesWritesNamingItself) {
  // Root passes over the permission bits, so the write would succeed and the case would prove
  // nothing.
  if (GetParam().onDisk && ::geteuid() == 0) GTEST_SKIP() << "root may write any file";
  dos_->OpenRecords("B:CUST.DA0", 4)->Write(1, "abcd");
  EXPECT_TRUE(dos_->OpenExistingRecords("B:CUST.DA0", 4)->writable());
  if (GetParam().onDisk) {
    fs::permissions(root_ / "data" / "CUST.DA0", fs::perms::owner_read);
  } else {
    static_cast<MemoryDos&>(*dos_).SetReadOnly("B:CUST.DA0");
  }
  // Opening for reading still works; the refusal comes with the write.
  auto f = dos_->OpenExistingRecords("B:CUST.DA0", 4);
  EXPECT_FALSE(f->writable());
  std::string buf;
  f->Read(1, buf);
  EXPECT_EQ(buf, "abcd");
  // The two attempts differ in when they fail: the record file refuses at Write, the text file
  // already when it is opened.
  for (const auto& attempt : std::vector<std::function<void()>>{
           [&] { f->Write(1, "xxxx"); }, [&] { dos_->OpenOutput("B:CUST.DA0", false); }}) {
    try {
      attempt();
      ADD_FAILURE() << "written";
    } catch (const RunTimeError& e) {
      EXPECT_EQ(e.number, kPermissionDenied);
      EXPECT_EQ(e.file, "B:CUST.DA0");
    }
  }
  // OpenOutput without append would empty the file, so it has to refuse before truncating
  // anything.
  EXPECT_EQ(Slurp("B:CUST.DA0"), "abcd");
}

}  // namespace
}  // namespace vko
