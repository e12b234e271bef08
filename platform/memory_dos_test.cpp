// The test access of the in-memory Dos.
#include "platform/memory_dos.h"

#include <gtest/gtest.h>

#include <functional>

#include "platform/run_time_error.h"

namespace vko {
namespace {

// Returns the error that `f` raises, or a default-constructed one when it raises nothing.
// Exceptions of other types pass through and fail the test.
RunTimeError ErrorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const RunTimeError& e) {
    return e;
  }
  return {};
}

TEST(MemoryDos, FilesAndFreeSpaceForTests) {
  MemoryDos dos("ABC", 'A');
  dos.SetFile("c:x.txt", "1");
  dos.SetFile("B:Y", "2");
  // C: was set first, so this also checks the sorting and the upper-casing.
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
  // An empty file is enough: LockDatabase only needs the ".DEF" to exist to hold a real lock.
  dos.SetFile("B:CUST.DEF", "");
  auto lock = dos.LockDatabase("B:CUST");
  EXPECT_TRUE(dos.IsLocked("b:cust"));
  lock.reset();
  EXPECT_FALSE(dos.IsLocked("B:CUST"));
}

}  // namespace
}  // namespace vko
