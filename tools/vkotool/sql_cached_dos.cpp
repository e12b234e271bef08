/*
 * Wraps a Dos so that record files opened through OpenExistingRecords are read by way of a record
 * cache, while the other operations, locking among them, go unchanged to the wrapped object.
 * Callers get the wrapper from CachedReads as a plain Dos and can pass it wherever one is
 * expected, as the database check in the SQL script writer does.
 */
#include "tools/vkotool/sql_cached_dos.h"

#include "platform/record_cache.h"

namespace vko {
namespace {

class CachedReadsDos final : public Dos {
 public:
  CachedReadsDos(Dos& dos, size_t capacityBytes) : dos_(dos), capacity_(capacityBytes) {}

  std::unique_ptr<RecordFile> OpenRecords(std::string_view name, int recordLength) override {
    // Files opened this way bypass the cache.
    return dos_.OpenRecords(name, recordLength);
  }
  std::unique_ptr<RecordFile> OpenExistingRecords(std::string_view name,
                                                  int recordLength) override {
    // The full capacity is passed at each open; it is not divided among the files open at one
    // time.
    return CacheRecords(dos_.OpenExistingRecords(name, recordLength), WriteBack::AtOnce,
                        capacity_);
  }
  std::unique_ptr<TextReader> OpenInput(std::string_view name) override {
    return dos_.OpenInput(name);
  }
  std::unique_ptr<TextWriter> OpenOutput(std::string_view name, bool append) override {
    return dos_.OpenOutput(name, append);
  }
  bool Exists(std::string_view name) override { return dos_.Exists(name); }
  void Delete(std::string_view name) override { dos_.Delete(name); }
  void Rename(std::string_view from, std::string_view to) override { dos_.Rename(from, to); }
  void Replace(std::string_view from, std::string_view to) override { dos_.Replace(from, to); }
  std::vector<std::string> List(std::string_view pattern) override { return dos_.List(pattern); }
  int FreeSpace(std::string_view drive) override { return dos_.FreeSpace(drive); }
  std::unique_ptr<FileLock> LockDatabase(std::string_view base) override {
    return dos_.LockDatabase(base);
  }
  std::string defaultDrive() const override { return dos_.defaultDrive(); }
  std::string DirectoryOf(std::string_view drive) const override {
    return dos_.DirectoryOf(drive);
  }

 private:
  // Borrowed, not owned: the wrapped Dos must outlive this object.
  Dos& dos_;
  size_t capacity_;
};

}  // namespace

std::unique_ptr<Dos> CachedReads(Dos& dos, size_t capacityBytes) {
  return std::make_unique<CachedReadsDos>(dos, capacityBytes);
}

}  // namespace vko
