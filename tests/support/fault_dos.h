// FaultDos: the in-memory Dos of the tests (MemoryDos) with a log of the
// record writes and a fault at a chosen write, for write-order checks and
// for sweeping a stop or a failure over every write of an operation.
//
// A write is any change of a file made through FaultDos: a record write, a
// text write, a delete, a rename or replace, emptying a file for output.
// Writes are counted from the construction.
//
//   StopAfter(n)      n more writes succeed; the next one, and every one
//                     after it, throws Stopped instead: the program was
//                     killed there and wrote nothing more. Stopped is no
//                     RunTimeError, so no error handler of the system sees it.
//   FailAfter(n, e)   n more writes succeed; the next one, and every one
//                     after it, fails with run-time error e (61 for a full
//                     disk, 72 for a device error) carrying the drive, as
//                     MemoryDos's own faults do; a failed write changes nothing.
//
// `writes` logs every record write that succeeded as "NAME.EXT@record" (the
// drive left out). The files themselves are in `memory`.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos.h"
#include "platform/forwarding_dos.h"
#include "platform/memory_dos.h"

namespace vko::testing {

// Thrown at the write a stop was set for, and at every write after it.
struct Stopped {
  int write = 0;  // the number of writes that had succeeded
};

// Every call goes to `memory`; the calls that change a file are counted and
// may meet the fault.
class FaultDos : public ForwardingDos {
 public:
  explicit FaultDos(std::string_view drives = "AB", char defaultDrive = 'A');

  MemoryDos memory;
  std::vector<std::string> writes;

  void StopAfter(int successfulWrites);
  void FailAfter(int successfulWrites, int errorNumber);
  // Ends a stop or a failure; the files stay as they are.
  void ClearFaults();
  // Writes that succeeded so far.
  int writeCount() const { return count_; }
  bool stopped() const { return stopped_; }
  // Whether the write a stop or a failure was set for has been tried: false
  // once an operation ran to its end without reaching it.
  bool faultReached() const { return reached_; }

  // The bytes of a file on drive B ("SHOP.DEF"), and setting them.
  std::string Bytes(std::string_view name) const;
  void SetBytes(std::string_view name, std::string bytes);

  std::unique_ptr<RecordFile> OpenRecords(std::string_view name, int recordLength) override;
  std::unique_ptr<RecordFile> OpenExistingRecords(std::string_view name,
                                                  int recordLength) override;
  std::unique_ptr<TextWriter> OpenOutput(std::string_view name, bool append) override;
  void Delete(std::string_view name) override;
  void Rename(std::string_view from, std::string_view to) override;
  void Replace(std::string_view from, std::string_view to) override;

  // Internal, for the open files: called before every write; throws Stopped
  // or arms the failure when the write is the one a fault was set for.
  void BeforeWrite();
  // Internal: a write succeeded; a record write is logged under `name`.
  void Wrote();
  void Wrote(const std::string& name, int32_t record);

 private:
  enum class Fault { None, Stop, Fail };
  Fault fault_ = Fault::None;
  int faultAt_ = 0;  // writes that succeed before the fault
  int errorNumber_ = 0;
  int count_ = 0;
  bool stopped_ = false;
  bool reached_ = false;
};

}  // namespace vko::testing
