// The fault injection of the test double.
#include "platform/memory_dos.h"

#include <gtest/gtest.h>

#include <functional>

#include "platform/run_time_error.h"

namespace vko {
namespace {

// Returns a copy of the RunTimeError that f raises, or a value-initialized one when f returns
// normally; an exception of another type passes through to the test.
RunTimeError ErrorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const RunTimeError& e) {
    return e;
  }
  return {};
}

TEST(MemoryDos, WritesFailAfterTheGivenCountAndChangeNothing) {
  MemoryDos dos;
  auto f = dos.OpenRecords("B:CUST.DA0", 2);
  f->Write(1, "aa");
  int base = dos.writeCount();
  // The allowance counts from this call: the write of "aa" is already in base, and the next two
  // still succeed.
  dos.FailWritesAfter(2, kDiskFull);
  f->Write(2, "bb");
  f->Write(3, "cc");
  auto full = ErrorOf([&] { f->Write(1, "XX"); });
  EXPECT_EQ(full.number, kDiskFull);
  // Drives are numbered from A = 0, so B is 1.
  EXPECT_EQ(full.drive, 1);
  EXPECT_EQ(ErrorOf([&] { dos.Delete("B:CUST.DA0"); }).number, kDiskFull);
  // Only the line is refused, not the file's creation: the log reads back as empty below, whereas
  // FileBytes raises for a name that does not exist.
  EXPECT_EQ(ErrorOf([&] { dos.OpenOutput("B:LOG.TXT", true)->WriteLine("x"); }).number, kDiskFull);
  EXPECT_EQ(dos.FileBytes("B:CUST.DA0"), "aabbcc");
  EXPECT_EQ(dos.FileBytes("B:LOG.TXT"), "");
  // Refused writes, deletes and lines do not count, so only "bb" and "cc" are added.
  EXPECT_EQ(dos.writeCount(), base + 2);
  dos.ClearFaults();
  f->Write(1, "XX");
  EXPECT_EQ(dos.FileBytes("B:CUST.DA0"), "XXbbcc");
}

TEST(MemoryDos, AFailingFileFailsEveryAccessWithItsDrive) {
  MemoryDos dos;
  dos.SetFile("b:cust.inx", "index");
  auto f = dos.OpenRecords("B:CUST.INX", 5);
  dos.FailFile("B:CUST.INX", kDeviceError);
  std::string buf;
  // The first two go through a handle opened before the fault was set, the others open anew.
  for (const std::function<void()>& op : std::vector<std::function<void()>>{
           [&] { f->Read(1, buf); }, [&] { f->Write(1, "xxxxx"); },
           [&] { dos.OpenExistingRecords("B:CUST.INX", 5); }, [&] { dos.OpenInput("B:CUST.INX"); }}) {
    auto e = ErrorOf(op);
    EXPECT_EQ(e.number, kDeviceError);
    EXPECT_EQ(e.drive, 1);
  }
  EXPECT_EQ(dos.FileBytes("B:CUST.INX"), "index");
  dos.OpenRecords("B:CUST.DA0", 1)->Write(1, "y");  // other files are fine
}

TEST(MemoryDos, FilesAndFreeSpaceForTests) {
  MemoryDos dos("ABC", 'A');
  dos.SetFile("c:x.txt", "1");
  dos.SetFile("B:Y", "2");
  // Names come back in upper case and sorted, not in the order they were set.
  EXPECT_EQ(dos.AllFiles(), (std::vector<std::string>{"B:Y", "C:X.TXT"}));
  EXPECT_EQ(dos.FreeSpace("C:"), 32767);
  dos.SetFreeSpace('c', 2);
  EXPECT_EQ(dos.FreeSpace("c"), 2);
  EXPECT_EQ(ErrorOf([&] { dos.FileBytes("B:NONE"); }).number, kFileNotFound);
  // A handle outlives a delete, as on the host.
  auto f = dos.OpenRecords("B:Y", 1);
  dos.Delete("B:Y");
  std::string buf;
  f->Read(1, buf);
  EXPECT_EQ(buf, "2");
  dos.SetFile("B:CUST.DEF", "");
  auto lock = dos.LockDatabase("B:CUST");
  EXPECT_TRUE(dos.IsLocked("b:cust"));
  // Destroying the lock object is what releases the database.
  lock.reset();
  EXPECT_FALSE(dos.IsLocked("B:CUST"));
}

}  // namespace
}  // namespace vko
