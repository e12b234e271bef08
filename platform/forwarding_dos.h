// A Dos that hands every call to another Dos: the base of a Dos that
// changes how some files are opened (through a cache, without syncs) and
// leaves everything else as the Dos underneath does it.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos.h"

namespace vko {

class ForwardingDos : public Dos {
 public:
  explicit ForwardingDos(Dos& dos) : dos_(dos) {}

  std::unique_ptr<RecordFile> OpenRecords(std::string_view name, int recordLength) override {
    return dos_.OpenRecords(name, recordLength);
  }
  std::unique_ptr<RecordFile> OpenExistingRecords(std::string_view name,
                                                  int recordLength) override {
    return dos_.OpenExistingRecords(name, recordLength);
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
  int64_t ModifiedTime(std::string_view name) override { return dos_.ModifiedTime(name); }
  std::string DirectoryOf(std::string_view drive) const override { return dos_.DirectoryOf(drive); }

 protected:
  Dos& below() { return dos_; }

 private:
  Dos& dos_;
};

}  // namespace vko
