/*
 * Cuts a byte stream into records of one fixed length, using a single buffer that every call to
 * Next refills and slices into column texts. Once the end is seen, ended_ keeps the source from
 * being asked again.
 */
#include "jobs/import/fixed_stream_input.h"

#include <algorithm>

namespace vko::importing {
namespace {

class FixedStreamInput final : public CopyInput {
 public:
  FixedStreamInput(ByteSource source, const CopySpec& spec)
      : source_(std::move(source)),
        columns_(spec.columns),
        read_(ColumnsRead(spec)),
        record_(static_cast<size_t>(spec.RecordLength()), '\0') {}

  bool Next(std::vector<std::string>& texts) override {
    if (ended_ || record_.empty()) return false;
    size_t got = 0;
    // A source may return fewer bytes than asked for, so one record can take several calls; only 0
    // bytes means the end.
    while (got < record_.size()) {
      const size_t n = source_(record_.data() + got, record_.size() - got);
      if (n == 0) break;
      got += n;
    }
    if (got == 0 || static_cast<unsigned char>(record_[0]) < 32) {
      ended_ = true;
      return false;
    }
    if (got < record_.size()) {
      // Past got the buffer still holds the previous record.
      std::fill(record_.begin() + static_cast<std::ptrdiff_t>(got), record_.end(), '\0');
      ended_ = true;  // the bytes ended inside this record
    }
    SliceRecord(record_, columns_, read_, texts);
    return true;
  }

 private:
  ByteSource source_;
  std::vector<CopyColumn> columns_;
  std::vector<bool> read_;
  std::string record_;
  bool ended_ = false;
};

}  // namespace

std::unique_ptr<CopyInput> MakeFixedStreamInput(ByteSource source, const CopySpec& spec) {
  return std::make_unique<FixedStreamInput>(std::move(source), spec);
}

}  // namespace vko::importing
