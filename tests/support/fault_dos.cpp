// The fault-injecting test Dos (behaviour in fault_dos.h).
#include "tests/support/fault_dos.h"

#include <utility>

#include "platform/dos_name.h"
#include "platform/error_places.h"
#include "platform/run_time_error.h"
#include "platform/text_file.h"

namespace vko::testing {
namespace {

// "B:SHOP.DEF" -> "SHOP.DEF".
std::string WithoutDrive(std::string_view name) {
  // The length is tested first, so a name of one character is not read past its end; a name
  // without a drive stays as it is.
  if (name.size() >= 2 && name[1] == ':') name.remove_prefix(2);
  return std::string(name);
}

// Raised as the in-memory files raise their errors: a device error, a full
// disk or a drive not ready carries the drive, every one the file's name.
[[noreturn]] void RaiseFault(int number, const std::string& key, const std::string& what) {
  const int drive = (number == kDeviceError || number == kDiskFull || number == kDiskNotReady)
                        ? key[0] - 'A'
                        : -1;
  RaiseOnFile(number, place::kMemoryDos, key, what + " " + key, drive);
}

// Reads and writes of one file. Every write is counted (and meets a stop);
// one MemoryDos makes (record 1 on, a file that may be written) also meets
// failing files and failing writes, where MemoryDos refuses the others.
class FaultRecords final : public RecordFile {
 public:
  FaultRecords(FaultDos& dos, std::shared_ptr<bool> alive, std::string key, std::string name,
               std::unique_ptr<RecordFile> inner)
      : dos_(dos),
        alive_(std::move(alive)),
        key_(std::move(key)),
        name_(std::move(name)),
        inner_(std::move(inner)) {}

  void Read(int32_t n, std::string& buffer) override {
    if (n >= 1 && *alive_) dos_.BeforeAccess(key_);
    inner_->Read(n, buffer);
  }
  void Write(int32_t n, std::string_view buffer) override {
    if (!*alive_) return inner_->Write(n, buffer);
    dos_.BeforeWrite();
    if (n >= 1 && inner_->writable()) dos_.BeforeChange(key_);
    inner_->Write(n, buffer);
    dos_.Wrote(name_, n);
  }
  int recordLength() const override { return inner_->recordLength(); }
  int64_t Size() override { return inner_->Size(); }
  void Flush() override { inner_->Flush(); }
  bool writable() const override { return inner_->writable(); }

 private:
  FaultDos& dos_;
  std::shared_ptr<bool> alive_;
  std::string key_;
  std::string name_;
  std::unique_ptr<RecordFile> inner_;
};

// Every Write and WriteLine is counted (and meets a stop); `inner` takes the
// bytes on to the file, through the check of a change.
class FaultWriter final : public TextWriter {
 public:
  FaultWriter(FaultDos& dos, std::shared_ptr<bool> alive, std::unique_ptr<TextWriter> inner)
      : dos_(dos), alive_(std::move(alive)), inner_(std::move(inner)) {}

  void Write(std::string_view bytes) override {
    if (*alive_) dos_.BeforeWrite();
    inner_->Write(bytes);
    if (*alive_) dos_.Wrote();
  }
  void WriteLine(std::string_view bytes) override {
    if (*alive_) dos_.BeforeWrite();
    inner_->WriteLine(bytes);
    if (*alive_) dos_.Wrote();
  }
  void Close() override { inner_->Close(); }

 private:
  FaultDos& dos_;
  std::shared_ptr<bool> alive_;
  std::unique_ptr<TextWriter> inner_;
};

}  // namespace

FaultDos::FaultDos(std::string_view drives, char defaultDrive)
    : detail::OwnMemory{std::make_unique<MemoryDos>(drives, defaultDrive)},
      ForwardingDos(*own),
      memory(*own),
      alive_(std::make_shared<bool>(true)) {}

FaultDos::FaultDos(MemoryDos& files)
    : ForwardingDos(files), memory(files), alive_(std::make_shared<bool>(true)) {}

FaultDos::~FaultDos() { *alive_ = false; }

// `faultAt_` is a total since construction, not a number of writes from now. With one write done,
// StopAfter(2) sets it to 3: two more succeed and the next throws Stopped with write 3. A negative
// argument counts as 0.
void FaultDos::StopAfter(int successfulWrites) {
  ClearFaults();
  fault_ = Fault::Stop;
  faultAt_ = count_ + (successfulWrites < 0 ? 0 : successfulWrites);
}

void FaultDos::FailAfter(int successfulWrites, int errorNumber) {
  ClearFaults();
  fault_ = Fault::Fail;
  faultAt_ = count_ + (successfulWrites < 0 ? 0 : successfulWrites);
  // Only kept here; BeforeWrite hands it to `memory` once the count reaches `faultAt_`.
  errorNumber_ = errorNumber;
}

void FaultDos::FailWritesAfter(int successfulWrites, int errorNumber) {
  changesLeft_ = successfulWrites < 0 ? 0 : successfulWrites;
  changeError_ = errorNumber;
}

void FaultDos::FailFile(std::string_view name, int errorNumber) {
  const DosName n = ParseDosName(name, memory.defaultDrive()[0]);
  memory.Exists(name);  // raises 72 for a drive there is not
  failingFiles_[std::string(1, n.drive) + ":" + n.FileName()] = errorNumber;
}

void FaultDos::ClearFaults() {
  fault_ = Fault::None;
  stopped_ = false;
  reached_ = false;
  changesLeft_ = -1;
  changeError_ = 0;
  failingFiles_.clear();
}

void FaultDos::BeforeAccess(const std::string& key) const {
  auto it = failingFiles_.find(key);
  if (it != failingFiles_.end()) RaiseFault(it->second, key, "injected fault on");
}

void FaultDos::BeforeWrite() {
  if (stopped_) throw Stopped{count_};
  if (fault_ != Fault::None && count_ >= faultAt_) reached_ = true;
  if (fault_ == Fault::Stop && count_ >= faultAt_) {
    stopped_ = true;
    throw Stopped{count_};
  }
  // From here on every change of a file fails.
  if (fault_ == Fault::Fail && count_ >= faultAt_) FailWritesAfter(0, errorNumber_);
}

void FaultDos::BeforeChange(const std::string& key) {
  BeforeAccess(key);
  if (changesLeft_ == 0) RaiseFault(changeError_, key, "injected write fault on");
  if (changesLeft_ > 0) --changesLeft_;
}

void FaultDos::Wrote() { ++count_; }

void FaultDos::Wrote(const std::string& name, int32_t record) {
  ++count_;
  writes.push_back(name + "@" + std::to_string(record));
}

std::string FaultDos::Bytes(std::string_view name) const {
  return memory.FileBytes("B:" + std::string(name));
}

// Goes straight to `memory`: it is not counted and no stop or failure set by BeforeWrite is
// triggered, which lets a test prepare files freely.
void FaultDos::SetBytes(std::string_view name, std::string bytes) {
  memory.SetFile("B:" + std::string(name), std::move(bytes));
}

std::string FaultDos::KeyOf(std::string_view name) const {
  DosName n;
  if (CheckDosName(name, memory.defaultDrive()[0], n) != 0) return {};
  memory.Exists(name);  // raises 72 for a drive there is not, as the call below would
  return std::string(1, n.drive) + ":" + n.FileName();
}

std::unique_ptr<RecordFile> FaultDos::OpenRecords(std::string_view name, int recordLength) {
  const std::string key = recordLength < 1 ? std::string() : KeyOf(name);
  if (!key.empty()) BeforeAccess(key);
  return std::make_unique<FaultRecords>(*this, alive_, key, WithoutDrive(name),
                                        memory.OpenRecords(name, recordLength));
}

std::unique_ptr<RecordFile> FaultDos::OpenExistingRecords(std::string_view name, int recordLength) {
  const std::string key = recordLength < 1 ? std::string() : KeyOf(name);
  if (!key.empty()) BeforeAccess(key);
  return std::make_unique<FaultRecords>(*this, alive_, key, WithoutDrive(name),
                                        memory.OpenExistingRecords(name, recordLength));
}

// The reader takes the file's bytes piece by piece, as MemoryDos's own does,
// so that a failing file fails at the same reads.
std::unique_ptr<TextReader> FaultDos::OpenInput(std::string_view name) {
  const std::string key = KeyOf(name);
  if (key.empty()) return memory.OpenInput(name);
  BeforeAccess(key);
  auto bytes = memory.OpenBytes(name);
  return MakeItemReader([this, alive = alive_, key, bytes](char* buffer, size_t size) {
    if (*alive) BeforeAccess(key);
    return bytes(buffer, size);
  });
}

// Opening an existing file for output empties it: that is a write. The
// bytes of the writes reach the file as MemoryDos's own writer hands them
// on, each piece at once, a Write of nothing none; a piece that fails breaks
// the writer alike.
std::unique_ptr<TextWriter> FaultDos::OpenOutput(std::string_view name, bool append) {
  const std::string key = KeyOf(name);
  const bool empties =
      !append && !key.empty() && memory.Exists(name) && !memory.FileBytes(name).empty();
  if (empties) BeforeWrite();
  if (key.empty() || memory.IsReadOnly(name)) return memory.OpenOutput(name, append);
  BeforeAccess(key);
  if (empties) BeforeChange(key);
  std::shared_ptr<TextWriter> inner = memory.OpenOutput(name, append);
  if (empties) Wrote();
  auto changes = MakeLineWriter(
      [this, alive = alive_, key, inner](std::string_view bytes) {
        if (*alive) BeforeChange(key);
        inner->Write(bytes);
      },
      [inner] { inner->Close(); }, 0);
  return std::make_unique<FaultWriter>(*this, alive_, std::move(changes));
}

bool FaultDos::Exists(std::string_view name) {
  const std::string key = KeyOf(name);
  const bool exists = memory.Exists(name);
  if (!key.empty()) BeforeAccess(key);
  return exists;
}

void FaultDos::Delete(std::string_view name) {
  // Deleting a missing file is an error, not a write.
  const std::string key = KeyOf(name);
  const bool present = !key.empty() && memory.Exists(name);
  if (present) {
    BeforeWrite();
    BeforeChange(key);
  }
  memory.Delete(name);
  if (present) Wrote();
}

void FaultDos::Move(std::string_view from, std::string_view to, bool replace) {
  const std::string a = KeyOf(from);
  const std::string b = a.empty() ? std::string() : KeyOf(to);
  const bool present = !a.empty() && memory.Exists(from);
  if (present) BeforeWrite();
  // The file changes when MemoryDos moves it: on its own drive, to another
  // name, onto no other file unless replacing.
  if (present && !b.empty() && a[0] == b[0] && a != b && (replace || !memory.Exists(to))) {
    BeforeAccess(b);
    BeforeChange(a);
  }
  if (replace) {
    memory.Replace(from, to);
  } else {
    memory.Rename(from, to);
  }
  if (present) Wrote();
}

void FaultDos::Rename(std::string_view from, std::string_view to) { Move(from, to, false); }

void FaultDos::Replace(std::string_view from, std::string_view to) { Move(from, to, true); }

}  // namespace vko::testing
