/*
 * Drives FaultDos through file operations and checks what an injected fault reports, when it
 * strikes and what it leaves on the drive. The tests open files through FaultDos, set a fault by
 * count or by file name, and then compare the bytes underneath with what the successful writes
 * should have left. A counted fault starts from the moment it is set, so earlier writes raise
 * writeCount() but use up none of its allowance. Clearing the faults lets files that were already
 * open go on.
 */
#include "tests/support/fault_dos.h"

#include <gtest/gtest.h>

#include <functional>

#include "platform/error_places.h"
#include "platform/memory_dos.h"
#include "platform/run_time_error.h"

namespace vko::testing {
namespace {

// Catches the RunTimeError and returns a copy, so a test can check its number, drive, place and
// file one by one. When f throws nothing, a default RunTimeError comes back and the comparison
// with the expected number has to show it.
RunTimeError ErrorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const RunTimeError& e) {
    return e;
  }
  return {};
}

// A write fault over a MemoryDos of the test's own: every kind of write
// fails, names the file and its drive, and changes nothing until cleared.
TEST(FaultDos, WritesFailAfterTheGivenCountAndChangeNothing) {
  MemoryDos files;
  FaultDos dos(files);
  auto f = dos.OpenRecords("B:CUST.DA0", 2);
  f->Write(1, "aa");
  // Taken after the first write, so the check at the end counts only what came later: two writes
  // let through make base + 2, and the refused ones add nothing.
  const int base = dos.writeCount();
  dos.FailWritesAfter(2, kDiskFull);
  f->Write(2, "bb");
  f->Write(3, "cc");
  const RunTimeError full = ErrorOf([&] { f->Write(1, "XX"); });
  EXPECT_EQ(full.number, kDiskFull);
  EXPECT_EQ(full.drive, 1);
  EXPECT_EQ(full.place, place::kMemoryDos);
  EXPECT_EQ(full.file, "B:CUST.DA0");
  EXPECT_EQ(full.detail, "injected write fault on B:CUST.DA0");
  EXPECT_EQ(ErrorOf([&] { dos.Delete("B:CUST.DA0"); }).number, kDiskFull);
  // Opening for output is let through under the fault; it is the line written afterwards that must
  // fail, and the file's bytes stay "".
  EXPECT_EQ(ErrorOf([&] { dos.OpenOutput("B:LOG.TXT", true)->WriteLine("x"); }).number, kDiskFull);
  EXPECT_EQ(ErrorOf([&] { dos.Rename("B:CUST.DA0", "B:CUST.OLD"); }).number, kDiskFull);
  // What MemoryDos refuses itself comes first.
  EXPECT_EQ(ErrorOf([&] { dos.Delete("B:NONE"); }).number, kFileNotFound);
  // Three records of two bytes: "aa" from before the fault, then "bb" and "cc", the two writes it
  // allowed. The refused "XX" for record 1 left "aa" standing.
  EXPECT_EQ(files.FileBytes("B:CUST.DA0"), "aabbcc");
  EXPECT_EQ(files.FileBytes("B:LOG.TXT"), "");
  EXPECT_EQ(dos.writeCount(), base + 2);
  dos.ClearFaults();
  f->Write(1, "XX");
  EXPECT_EQ(files.FileBytes("B:CUST.DA0"), "XXbbcc");
}

TEST(FaultDos, AFailingFileFailsEveryAccessWithItsDrive) {
  FaultDos dos;
  // Set in lower case and opened in upper case below: file names, and the names given to FailFile,
  // must match whatever their case.
  dos.memory.SetFile("b:cust.inx", "index");
  dos.memory.SetFile("B:CUST.TXT", "a,b");
  // Both files are opened before the faults are set, so the Read, Write and ReadItem below show
  // that a fault by name also reaches handles already open.
  auto f = dos.OpenRecords("B:CUST.INX", 5);
  auto in = dos.OpenInput("B:CUST.TXT");
  dos.FailFile("b:cust.inx", kDeviceError);
  dos.FailFile("B:CUST.TXT", kDeviceError);
  std::string buf;
  for (const std::function<void()>& op : std::vector<std::function<void()>>{
           [&] { f->Read(1, buf); }, [&] { f->Write(1, "xxxxx"); },
           [&] { dos.OpenExistingRecords("B:CUST.INX", 5); }, [&] { dos.OpenInput("B:CUST.INX"); },
           [&] { dos.OpenOutput("B:CUST.INX", true); }, [&] { dos.Exists("B:CUST.INX"); },
           [&] { dos.Delete("B:CUST.INX"); }, [&] { in->ReadItem(); }}) {
    const RunTimeError e = ErrorOf(op);
    EXPECT_EQ(e.number, kDeviceError);
    EXPECT_EQ(e.drive, 1);
    EXPECT_EQ(e.place, place::kMemoryDos);
    EXPECT_EQ(e.detail, "injected fault on " + e.file);
  }
  EXPECT_EQ(dos.memory.FileBytes("B:CUST.INX"), "index");
  // The refused Write, OpenOutput and Delete are not counted, since none of them changed a file.
  EXPECT_EQ(dos.writeCount(), 0);
  dos.OpenRecords("B:CUST.DA0", 1)->Write(1, "y");  // other files are fine
  // SetBytes takes the name without a drive and puts the file on B:, where SetReadOnly finds it.
  dos.SetBytes("RO.DAT", "r");
  dos.memory.SetReadOnly("B:RO.DAT");
  dos.FailFile("B:RO.DAT", kDeviceError);
  // Two refusals compete here, and the read-only one wins over the injected device error: what the
  // drive refuses by itself is reported first.
  EXPECT_EQ(ErrorOf([&] { dos.OpenOutput("B:RO.DAT", false); }).number, kPermissionDenied);
}

TEST(FaultDos, AStopOrAFailureHitsTheChosenWriteAndEveryOneAfterIt) {
  const struct {
    const char* what;
    int error;  // 0: a stop
  } cases[] = {{"stop", 0}, {"disk full", kDiskFull}, {"device error", kDeviceError}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FaultDos dos;
    auto file = dos.OpenRecords("B:T.DA1", 4);
    // Written before the fault is set: it counts in writeCount() but not towards the two writes
    // the fault lets through.
    file->Write(1, "aaaa");
    if (c.error == 0) {
      dos.StopAfter(2);
    } else {
      dos.FailAfter(2, c.error);
    }
    file->Write(2, "bbbb");
    file->Write(1, "cccc");
    EXPECT_FALSE(dos.faultReached());
    // Tried twice because the fault must last: the second attempt has to fail like the first and
    // report the same write number, 3.
    for (int attempt = 0; attempt < 2; ++attempt) {
      try {
        file->Write(3, "dddd");
        ADD_FAILURE() << "the third write after the fault was set went through";
      } catch (const Stopped& s) {
        EXPECT_EQ(c.error, 0);
        EXPECT_EQ(s.write, 3);
      } catch (const RunTimeError& e) {
        EXPECT_EQ(e.number, c.error);
        EXPECT_EQ(e.drive, 1);  // B:
      }
    }
    EXPECT_TRUE(dos.faultReached());
    // Record 1 went from "aaaa" to "cccc", record 2 is "bbbb", and "dddd" never arrived, so the
    // file ends after 8 bytes.
    EXPECT_EQ(dos.Bytes("T.DA1"), "ccccbbbb");
    EXPECT_EQ(dos.writeCount(), 3);
    // An entry is the file name without its drive, then @ and the record number; the refused
    // writes leave none.
    EXPECT_EQ(dos.writes, (std::vector<std::string>{"T.DA1@1", "T.DA1@2", "T.DA1@1"}));
    dos.ClearFaults();
    file->Write(3, "dddd");
    EXPECT_EQ(dos.Bytes("T.DA1"), "ccccbbbbdddd");
  }
}

TEST(FaultDos, EveryChangeOfAFileCountsAsAWrite) {
  FaultDos dos;
  dos.SetBytes("OLD.TXT", "old");
  dos.OpenRecords("B:NEW.DA0", 8);  // creating a file is no write
  EXPECT_EQ(dos.writeCount(), 0);
  dos.Rename("B:OLD.TXT", "B:TEXT.TXT");
  auto out = dos.OpenOutput("B:TEXT.TXT", false);  // empties it
  out->WriteLine("one");
  out->Write("two");
  out->Close();
  dos.Delete("B:NEW.DA0");
  dos.SetBytes("WORK.TXT", "new");
  dos.Replace("B:WORK.TXT", "B:TEXT.TXT");
  // The six are the rename, the opening that empties the file, the WriteLine, the Write, the
  // delete and the replace. SetBytes, creating the record file and Close add nothing.
  EXPECT_EQ(dos.writeCount(), 6);
  EXPECT_TRUE(dos.writes.empty());                      // only record writes are logged
  EXPECT_THROW(dos.Delete("B:NEW.DA0"), RunTimeError);  // a missing file is no write
  // With an allowance of 0 the very next change is stopped, so the rename does not happen and
  // TEXT.TXT keeps the bytes Replace gave it.
  dos.StopAfter(0);
  EXPECT_THROW(dos.Rename("B:TEXT.TXT", "B:OTHER.TXT"), Stopped);
  EXPECT_TRUE(dos.stopped());
  EXPECT_EQ(dos.Bytes("TEXT.TXT"), "new");
}

}  // namespace
}  // namespace vko::testing
