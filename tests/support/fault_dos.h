// FaultDos: the in-memory Dos of the tests (MemoryDos) with a log of the
// record writes and faults: a fault at a chosen write, for write-order
// checks and for sweeping a stop or a failure over every write of an
// operation, and files that fail every access.
//
// A write is any change of a file made through FaultDos: a record write, a
// text Write or WriteLine, a delete, a rename or replace, emptying a file
// for output; creating a file is none, nor deleting or renaming a missing
// one. Writes are counted from the construction. Changes made on `memory`
// itself, past FaultDos, are neither counted nor failed.
//
//   StopAfter(n)      n more writes succeed; the next one, and every one
//                     after it, throws Stopped instead: the program was
//                     killed there and wrote nothing more. Stopped is no
//                     RunTimeError, so no error handler of the system sees it.
//   FailAfter(n, e)   n more writes succeed; the next one, and every one
//                     after it, fails with run-time error e (61 for a full
//                     disk, 72 for a device error; both carry the drive);
//                     a failed write changes nothing. Ends a stop and
//                     failing files first.
//   FailWritesAfter(n, e)  n more changes succeed, and every one after them
//                     fails with e, leaving a stop and failing files as
//                     they are. A change is a write that reaches a file:
//                     a Write of nothing, a rename onto the same name, or
//                     a write MemoryDos refuses is none.
//   FailFile(name, e) every open, read and write of that file, and asking
//                     whether it exists, fails with e (61 and 72 carrying
//                     the drive), until ClearFaults.
// A failure is raised where MemoryDos would touch the file, after the
// errors MemoryDos raises itself (a bad name, a missing file, a read-only
// one), with the place of the in-memory files and the file's DOS name.
//
// `writes` logs every record write that succeeded as "NAME.EXT@record" (the
// drive left out). The files themselves are in `memory`.
#pragma once

#include <cstdint>
#include <map>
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

namespace detail {
// Holds the MemoryDos of a FaultDos that has its own, made before the
// ForwardingDos base that refers to it.
struct OwnMemory {
  std::unique_ptr<MemoryDos> own;
};
}  // namespace detail

// Every call goes to `memory`; the calls that change a file are counted and
// may meet the fault.
class FaultDos : private detail::OwnMemory, public ForwardingDos {
 public:
  // Over a MemoryDos of its own with these drives.
  explicit FaultDos(std::string_view drives = "AB", char defaultDrive = 'A');
  // Over `files`, which outlives it.
  explicit FaultDos(MemoryDos& files);
  ~FaultDos() override;
  FaultDos(const FaultDos&) = delete;
  FaultDos& operator=(const FaultDos&) = delete;

  MemoryDos& memory;
  std::vector<std::string> writes;

  void StopAfter(int successfulWrites);
  void FailAfter(int successfulWrites, int errorNumber);
  void FailWritesAfter(int successfulWrites, int errorNumber);
  void FailFile(std::string_view name, int errorNumber);
  // Ends a stop, a failure and failing files; the files stay as they are.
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
  std::unique_ptr<RecordFile> OpenExistingRecords(std::string_view name, int recordLength) override;
  std::unique_ptr<TextReader> OpenInput(std::string_view name) override;
  std::unique_ptr<TextWriter> OpenOutput(std::string_view name, bool append) override;
  bool Exists(std::string_view name) override;
  void Delete(std::string_view name) override;
  void Rename(std::string_view from, std::string_view to) override;
  void Replace(std::string_view from, std::string_view to) override;

  // Internal, for the open files: called before every write; throws Stopped
  // or sets the failure of every later change when the write is the one a
  // fault was set for.
  void BeforeWrite();
  // Internal, before an access and before a change of the file "B:N.EXT":
  // raise the failure of a failing file, or of a failing change.
  void BeforeAccess(const std::string& key) const;
  void BeforeChange(const std::string& key);
  // Internal: a write succeeded; a record write is logged under `name`.
  void Wrote();
  void Wrote(const std::string& name, int32_t record);

 private:
  // "B:NAME.EXT" for a valid name, empty for one MemoryDos refuses itself.
  std::string KeyOf(std::string_view name) const;
  // Rename (`replace` false) or Replace.
  void Move(std::string_view from, std::string_view to, bool replace);

  enum class Fault { None, Stop, Fail };
  Fault fault_ = Fault::None;
  int faultAt_ = 0;  // writes that succeed before the fault
  int errorNumber_ = 0;
  int count_ = 0;
  bool stopped_ = false;
  bool reached_ = false;
  int changesLeft_ = -1;  // changes that still succeed; -1: no failing changes
  int changeError_ = 0;
  std::map<std::string, int> failingFiles_;
  // False once this FaultDos is gone: files still open then only forward.
  std::shared_ptr<bool> alive_;
};

}  // namespace vko::testing
