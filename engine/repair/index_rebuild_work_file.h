// The Dos through which an index rebuild writes its work file.
//
// The work file counts only once Dos::Replace has put it in the index's
// place, and Replace brings it to the disk before the rename (and the
// directory entry after it). A sync of the work file while it is built is
// therefore paid twice: through this Dos the work file's Flush hands its
// writes to the system without waiting for the disk. Every other file, and
// every other call, goes to the Dos below unchanged.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos.h"

namespace vko {

class WorkFileDos final : public Dos {
 public:
  // `workFile` is the DOS name of the work file ("B:CUSTOMER.IN$").
  WorkFileDos(Dos& dos, std::string workFile) : dos_(dos), workFile_(std::move(workFile)) {}

  std::unique_ptr<RecordFile> OpenRecords(std::string_view name, int recordLength) override;
  std::unique_ptr<RecordFile> OpenExistingRecords(std::string_view name,
                                                  int recordLength) override;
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
  std::unique_ptr<RecordFile> Unsynced(std::string_view name, std::unique_ptr<RecordFile> file);

  Dos& dos_;
  std::string workFile_;
};

}  // namespace vko
