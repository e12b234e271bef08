// The record files of a database as the extension has read them since they
// last changed, shared by every engine of the database and by its check: a
// run of records is read from the file once and then copied from memory, so
// that a statement that scans a file, or looks a key up, costs no access to
// the file while the file is unchanged. What is kept grows up to the size of
// the files read (a file above kLargestImage is read through as usual); the
// owner drops it all when the database changes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "platform/forwarding_dos.h"

namespace vko {

inline constexpr int64_t kLargestImage = int64_t{256} << 20;

class FileImages final : public ForwardingDos {
 public:
  using ForwardingDos::ForwardingDos;

  // Locks taken through it are the caller's already.
  std::unique_ptr<FileLock> LockDatabase(std::string_view) override {
    return std::make_unique<FileLock>();
  }
  std::unique_ptr<RecordFile> OpenExistingRecords(std::string_view name, int recordLength) override;

  // Forgets every file read: the next open reads it afresh.
  void Drop() { images_.clear(); }

  struct Image;

 private:
  std::map<std::pair<std::string, int>, std::shared_ptr<Image>> images_;
};

}  // namespace vko
