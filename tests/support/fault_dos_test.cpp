/*
 * Tests which operations FaultDos counts as writes and what it does at the chosen one. The first
 * test runs the same record writes under a stop and under two run-time errors, retries the failing
 * write, then clears the fault and writes again. The second takes files through renaming,
 * emptying, text output, deletion and replacement, and checks the total.
 */
#include "tests/support/fault_dos.h"

#include <gtest/gtest.h>

#include "platform/run_time_error.h"

namespace vko::testing {
namespace {

TEST(FaultDos, AStopOrAFailureHitsTheChosenWriteAndEveryOneAfterIt) {
  const struct {
    const char* what;
    int error;  // 0: a stop
  } cases[] = {{"stop", 0}, {"disk full", kDiskFull}, {"device error", kDeviceError}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FaultDos dos;
    auto file = dos.OpenRecords("B:T.DA1", 4);
    // One write goes through before the fault is set, which shows that the fault counts from the
    // moment it is set.
    file->Write(1, "aaaa");
    if (c.error == 0) {
      dos.StopAfter(2);
    } else {
      dos.FailAfter(2, c.error);
    }
    file->Write(2, "bbbb");
    file->Write(1, "cccc");
    EXPECT_FALSE(dos.faultReached());
    // The second attempt shows that the fault persists and that a failed write adds nothing to the
    // count.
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
    // Record 1 was overwritten and record 2 written once, four bytes each; no byte of the refused
    // third record is there.
    EXPECT_EQ(dos.Bytes("T.DA1"), "ccccbbbb");
    EXPECT_EQ(dos.writeCount(), 3);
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
  // The rename, the emptying, the two text writes, the delete and the replace. SetBytes, creating
  // NEW.DA0 and Close add nothing.
  EXPECT_EQ(dos.writeCount(), 6);
  EXPECT_TRUE(dos.writes.empty());  // only record writes are logged
  EXPECT_THROW(dos.Delete("B:NEW.DA0"), RunTimeError);  // a missing file is no write
  dos.StopAfter(0);
  EXPECT_THROW(dos.Rename("B:TEXT.TXT", "B:OTHER.TXT"), Stopped);
  EXPECT_TRUE(dos.stopped());
  // The stopped rename left the file under its old name with its content.
  EXPECT_EQ(dos.Bytes("TEXT.TXT"), "new");
}

}  // namespace
}  // namespace vko::testing
