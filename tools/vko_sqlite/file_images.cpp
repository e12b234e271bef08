#include "tools/vko_sqlite/file_images.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/record_cache.h"

namespace vko {

// A file and its runs of records read so far: run r holds records
// r x perRun + 1 .. (r + 1) x perRun, zero bytes beyond the file's end.
struct FileImages::Image {
  std::unique_ptr<RecordFile> file;
  int length = 0;
  int perRun = 1;
  int64_t size = 0;
  std::vector<std::string> runs;  // empty: not read yet

  const char* Record(int32_t n) {
    const auto r = static_cast<size_t>((n - 1) / perRun);
    if (r >= runs.size()) runs.resize(r + 1);
    std::string& run = runs[r];
    if (run.empty()) file->ReadRun(static_cast<int32_t>(r) * perRun + 1, perRun, run);
    return run.data() + static_cast<size_t>((n - 1) % perRun) * static_cast<size_t>(length);
  }
};

namespace {

constexpr size_t kRunBytes = size_t{64} << 10;

class ImageRecords final : public RecordFile {
 public:
  explicit ImageRecords(std::shared_ptr<FileImages::Image> image) : image_(std::move(image)) {}

  void Read(int32_t n, std::string& buffer) override {
    if (n < 1) {
      image_->file->Read(n, buffer);  // raises as the file does
      return;
    }
    AssignRecord(buffer, image_->Record(n), static_cast<size_t>(image_->length));
  }
  void ReadRun(int32_t first, int count, std::string& buffer) override {
    if (first < 1 || count < 1) {
      image_->file->ReadRun(first, count, buffer);
      return;
    }
    const auto length = static_cast<size_t>(image_->length);
    buffer.resize(length * static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
      std::memcpy(buffer.data() + length * static_cast<size_t>(i), image_->Record(first + i),
                  length);
    }
  }
  // The files are opened to be read; a write goes to the file, which
  // refuses it, and its run is read again should it have gone through.
  void Write(int32_t n, std::string_view buffer) override {
    image_->file->Write(n, buffer);
    const auto r = static_cast<size_t>((n - 1) / image_->perRun);
    if (n >= 1 && r < image_->runs.size()) image_->runs[r].clear();
  }
  int recordLength() const override { return image_->length; }
  int64_t Size() override { return image_->size; }
  void Flush() override { image_->file->Flush(); }
  bool writable() const override { return image_->file->writable(); }
  bool inMemory() const override { return true; }

 private:
  std::shared_ptr<FileImages::Image> image_;
};

}  // namespace

std::unique_ptr<RecordFile> FileImages::OpenExistingRecords(std::string_view name,
                                                            int recordLength) {
  const std::pair<std::string, int> id(std::string(name), recordLength);
  auto found = images_.find(id);
  if (found == images_.end()) {
    std::unique_ptr<RecordFile> file = below().OpenExistingRecords(name, recordLength);
    const int64_t size = file->Size();
    if (size > kLargestImage || recordLength < 1) return file;
    auto image = std::make_shared<Image>();
    image->file = std::move(file);
    image->length = recordLength;
    image->perRun =
        std::max<int>(1, static_cast<int>(kRunBytes / static_cast<size_t>(recordLength)));
    image->size = size;
    found = images_.emplace(id, std::move(image)).first;
  }
  return std::make_unique<ImageRecords>(found->second);
}

}  // namespace vko
