/*
 * Wraps a Dos so that OpenExistingRecords, the one call overridden here, returns its file behind a
 * record cache.
 */
#include "jobs/sql/cached_dos.h"

#include "platform/forwarding_dos.h"
#include "platform/record_cache.h"

namespace vko::sql {
namespace {

class CachedReadsDos final : public ForwardingDos {
 public:
  CachedReadsDos(Dos& dos, size_t capacityBytes) : ForwardingDos(dos), capacity_(capacityBytes) {}

  std::unique_ptr<RecordFile> OpenExistingRecords(std::string_view name,
                                                  int recordLength) override {
    // Each open gets a cache of its own, so memory use grows with the number of files open at
    // once.
    return CacheRecords(below().OpenExistingRecords(name, recordLength), WriteBack::AtOnce,
                        capacity_);
  }

 private:
  size_t capacity_;
};

}  // namespace

std::unique_ptr<Dos> CachedReads(Dos& dos, size_t capacityBytes) {
  return std::make_unique<CachedReadsDos>(dos, capacityBytes);
}

}  // namespace vko::sql
