// The fault-injecting test Dos (behaviour in fault_dos.h).
#include "tests/support/fault_dos.h"

#include <utility>

namespace vko::testing {
namespace {

// "B:SHOP.DEF" -> "SHOP.DEF".
std::string WithoutDrive(std::string_view name) {
  if (name.size() >= 2 && name[1] == ':') name.remove_prefix(2);
  return std::string(name);
}

class FaultRecords final : public RecordFile {
 public:
  FaultRecords(FaultDos& dos, std::string name, std::unique_ptr<RecordFile> inner)
      : dos_(dos), name_(std::move(name)), inner_(std::move(inner)) {}

  void Read(int32_t n, std::string& buffer) override { inner_->Read(n, buffer); }
  void Write(int32_t n, std::string_view buffer) override {
    dos_.BeforeWrite();
    inner_->Write(n, buffer);
    dos_.Wrote(name_, n);
  }
  int recordLength() const override { return inner_->recordLength(); }
  int64_t Size() override { return inner_->Size(); }
  void Flush() override { inner_->Flush(); }
  bool writable() const override { return inner_->writable(); }

 private:
  FaultDos& dos_;
  std::string name_;
  std::unique_ptr<RecordFile> inner_;
};

class FaultWriter final : public TextWriter {
 public:
  FaultWriter(FaultDos& dos, std::unique_ptr<TextWriter> inner)
      : dos_(dos), inner_(std::move(inner)) {}

  void Write(std::string_view bytes) override {
    dos_.BeforeWrite();
    inner_->Write(bytes);
    dos_.Wrote();
  }
  void WriteLine(std::string_view bytes) override {
    dos_.BeforeWrite();
    inner_->WriteLine(bytes);
    dos_.Wrote();
  }
  void Close() override { inner_->Close(); }

 private:
  FaultDos& dos_;
  std::unique_ptr<TextWriter> inner_;
};

}  // namespace

// The base only keeps the reference to `memory`, which is built right after it.
FaultDos::FaultDos(std::string_view drives, char defaultDrive)
    : ForwardingDos(memory), memory(drives, defaultDrive) {}

void FaultDos::StopAfter(int successfulWrites) {
  ClearFaults();
  fault_ = Fault::Stop;
  faultAt_ = count_ + (successfulWrites < 0 ? 0 : successfulWrites);
}

void FaultDos::FailAfter(int successfulWrites, int errorNumber) {
  ClearFaults();
  fault_ = Fault::Fail;
  faultAt_ = count_ + (successfulWrites < 0 ? 0 : successfulWrites);
  errorNumber_ = errorNumber;
}

void FaultDos::ClearFaults() {
  fault_ = Fault::None;
  stopped_ = false;
  reached_ = false;
  memory.ClearFaults();
}

void FaultDos::BeforeWrite() {
  if (stopped_) throw Stopped{count_};
  if (fault_ != Fault::None && count_ >= faultAt_) reached_ = true;
  if (fault_ == Fault::Stop && count_ >= faultAt_) {
    stopped_ = true;
    throw Stopped{count_};
  }
  // MemoryDos raises the error itself, with the drive, and keeps failing.
  if (fault_ == Fault::Fail && count_ >= faultAt_) memory.FailWritesAfter(0, errorNumber_);
}

void FaultDos::Wrote() { ++count_; }

void FaultDos::Wrote(const std::string& name, int32_t record) {
  ++count_;
  writes.push_back(name + "@" + std::to_string(record));
}

std::string FaultDos::Bytes(std::string_view name) const {
  return memory.FileBytes("B:" + std::string(name));
}

void FaultDos::SetBytes(std::string_view name, std::string bytes) {
  memory.SetFile("B:" + std::string(name), std::move(bytes));
}

std::unique_ptr<RecordFile> FaultDos::OpenRecords(std::string_view name, int recordLength) {
  return std::make_unique<FaultRecords>(*this, WithoutDrive(name),
                                        memory.OpenRecords(name, recordLength));
}

std::unique_ptr<RecordFile> FaultDos::OpenExistingRecords(std::string_view name,
                                                          int recordLength) {
  return std::make_unique<FaultRecords>(*this, WithoutDrive(name),
                                        memory.OpenExistingRecords(name, recordLength));
}

std::unique_ptr<TextWriter> FaultDos::OpenOutput(std::string_view name, bool append) {
  // Opening an existing file for output empties it: that is a write.
  const bool empties = !append && memory.Exists(name) && !memory.FileBytes(name).empty();
  if (empties) BeforeWrite();
  auto inner = memory.OpenOutput(name, append);
  if (empties) Wrote();
  return std::make_unique<FaultWriter>(*this, std::move(inner));
}

void FaultDos::Delete(std::string_view name) {
  // Deleting a missing file is an error, not a write.
  const bool present = memory.Exists(name);
  if (present) BeforeWrite();
  memory.Delete(name);
  if (present) Wrote();
}

void FaultDos::Rename(std::string_view from, std::string_view to) {
  const bool present = memory.Exists(from);
  if (present) BeforeWrite();
  memory.Rename(from, to);
  if (present) Wrote();
}

void FaultDos::Replace(std::string_view from, std::string_view to) {
  const bool present = memory.Exists(from);
  if (present) BeforeWrite();
  memory.Replace(from, to);
  if (present) Wrote();
}

}  // namespace vko::testing
