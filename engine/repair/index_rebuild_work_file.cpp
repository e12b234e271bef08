#include "engine/repair/index_rebuild_work_file.h"

namespace vko {
namespace {

// The work file without syncs of its own: every write goes to the file
// below as it comes; Flush has nothing to push, as the file below writes
// through to the system at once, and leaves the wait for the disk to the
// Replace that puts the file in place.
class UnsyncedRecords final : public RecordFile {
 public:
  explicit UnsyncedRecords(std::unique_ptr<RecordFile> file) : file_(std::move(file)) {}

  void Read(int32_t n, std::string& buffer) override { file_->Read(n, buffer); }
  void Write(int32_t n, std::string_view buffer) override { file_->Write(n, buffer); }
  void ReadRun(int32_t first, int count, std::string& buffer) override {
    file_->ReadRun(first, count, buffer);
  }
  void WriteRun(int32_t first, std::string_view records) override {
    file_->WriteRun(first, records);
  }
  int recordLength() const override { return file_->recordLength(); }
  int64_t Size() override { return file_->Size(); }
  void Flush() override {}
  bool writable() const override { return file_->writable(); }

 private:
  std::unique_ptr<RecordFile> file_;
};

}  // namespace

std::unique_ptr<RecordFile> WorkFileDos::OpenRecords(std::string_view name, int recordLength) {
  return Unsynced(name, below().OpenRecords(name, recordLength));
}

std::unique_ptr<RecordFile> WorkFileDos::OpenExistingRecords(std::string_view name,
                                                             int recordLength) {
  return Unsynced(name, below().OpenExistingRecords(name, recordLength));
}

std::unique_ptr<RecordFile> WorkFileDos::Unsynced(std::string_view name,
                                                  std::unique_ptr<RecordFile> file) {
  if (name != workFile_) return file;
  return std::make_unique<UnsyncedRecords>(std::move(file));
}

}  // namespace vko
