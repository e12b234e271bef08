#include "tools/vko_sqlite/file_images.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/record_cache.h"

namespace vko {

constexpr size_t kRunBytes = size_t{64} << 10;

// A file and the runs of records read from it so far, in one block of the
// file's size: run r holds records r x 2^shift + 1 .. (r + 1) x 2^shift.
// Records beyond the file's last run read as zero bytes, as from the file.
struct FileImages::Image {
  std::unique_ptr<RecordFile> file;
  size_t length = 0;
  int shift = 0;
  int64_t size = 0;
  int32_t records = 0;  // the records of the runs that cover the file
  std::unique_ptr<char[]> bytes;
  std::vector<bool> loaded;
  std::string zeros;
  std::string run;

  Image(std::unique_ptr<RecordFile> f, int recordLength, int64_t fileSize)
      : file(std::move(f)), length(static_cast<size_t>(recordLength)), size(fileSize) {
    while (shift < 16 && (length << (shift + 1)) <= kRunBytes) ++shift;
    const int64_t perRun = int64_t{1} << shift;
    const int64_t inFile = (size + recordLength - 1) / recordLength;
    const int64_t runs = (inFile + perRun - 1) / perRun;
    records = static_cast<int32_t>(runs * perRun);
    bytes.reset(new char[static_cast<size_t>(records) * length]);
    loaded.assign(static_cast<size_t>(runs), false);
    zeros.assign(length, '\0');
  }

  const char* Record(int32_t n) {
    if (n > records) return zeros.data();
    const auto at = static_cast<size_t>(n - 1);
    const size_t r = at >> shift;
    if (!loaded[r]) {
      file->ReadRun(static_cast<int32_t>(r << shift) + 1, 1 << shift, run);
      std::memcpy(bytes.get() + (r << shift) * length, run.data(), run.size());
      loaded[r] = true;
    }
    return bytes.get() + at * length;
  }
  void Forget(int32_t n) {
    if (n >= 1 && n <= records) loaded[static_cast<size_t>(n - 1) >> shift] = false;
  }
};

namespace {

class ImageRecords final : public RecordFile {
 public:
  explicit ImageRecords(std::shared_ptr<FileImages::Image> image) : image_(std::move(image)) {}

  void Read(int32_t n, std::string& buffer) override {
    if (n < 1) {
      image_->file->Read(n, buffer);  // raises as the file does
      return;
    }
    AssignRecord(buffer, image_->Record(n), image_->length);
  }
  void ReadRun(int32_t first, int count, std::string& buffer) override {
    if (first < 1 || count < 1) {
      image_->file->ReadRun(first, count, buffer);
      return;
    }
    const size_t length = image_->length;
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
    image_->Forget(n);
  }
  int recordLength() const override { return static_cast<int>(image_->length); }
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
    auto image = std::make_shared<Image>(std::move(file), recordLength, size);
    found = images_.emplace(id, std::move(image)).first;
  }
  return std::make_unique<ImageRecords>(found->second);
}

}  // namespace vko
