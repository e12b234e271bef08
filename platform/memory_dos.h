// MemoryDos: an in-memory Dos for tests, with fault injection.
//
// Drives hold files by their upper-case DOS name; names are checked by the
// same rules as on disk (dos_name.h). Open files share the bytes of their
// file, so several handles see each other's writes at once, and a handle to
// a deleted file keeps working on its own copy, as on the host.
//
// Faults: every change of a file (a record write, a text write of any size,
// a delete, a rename, emptying a file for output; creating a file is no
// change) counts as one write.
// FailWritesAfter(n, e) lets n more writes succeed and then raises e on every
// write until ClearFaults; FailFile(name, e) raises e on every open, read and
// write of that file. Device errors (72) and full disks (61) carry the drive;
// errors about one file carry its name.
//
// SetReadOnly(name) makes a file one the user may only read, as a file
// without write permission on disk: it opens and reads, its record files say
// they are not writable, and a record write or an open for output raises 70
// naming it; deleting or renaming it still works, as the directory allows.
// A failed write changes nothing. Database locks behave as on disk: without
// a ".DEF" the lock holds nothing; a second lock on a held one is refused.
#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos.h"

namespace vko {

class MemoryDos final : public Dos {
 public:
  // `drives`: the drive letters that exist ("AB"); names without a drive are
  // on `defaultDrive`.
  explicit MemoryDos(std::string_view drives = "AB", char defaultDrive = 'A');
  ~MemoryDos() override;

  std::unique_ptr<RecordFile> OpenRecords(std::string_view name, int recordLength) override;
  std::unique_ptr<RecordFile> OpenExistingRecords(std::string_view name,
                                                  int recordLength) override;
  std::unique_ptr<TextReader> OpenInput(std::string_view name) override;
  std::unique_ptr<TextWriter> OpenOutput(std::string_view name, bool append) override;
  bool Exists(std::string_view name) override;
  void Delete(std::string_view name) override;
  void Rename(std::string_view from, std::string_view to) override;
  void Replace(std::string_view from, std::string_view to) override;
  std::vector<std::string> List(std::string_view pattern) override;
  int FreeSpace(std::string_view drive) override;
  std::unique_ptr<FileLock> LockDatabase(std::string_view base) override;
  std::string defaultDrive() const override;

  // Test access to the files, by DOS name ("B:CUST.DEF").
  void SetFile(std::string_view name, std::string bytes);
  // The file's bytes; raises 53 when it does not exist.
  std::string FileBytes(std::string_view name) const;
  // Every file as "B:NAME.EXT", sorted.
  std::vector<std::string> AllFiles() const;

  void SetReadOnly(std::string_view name, bool readOnly = true);
  void FailWritesAfter(int successfulWrites, int errorNumber);
  void FailFile(std::string_view name, int errorNumber);
  void ClearFaults();
  // Writes done so far (successful ones), for sweeping a fault over every step.
  int writeCount() const { return writes_; }
  // Free space reported for a drive, in kilobytes (default 32767).
  void SetFreeSpace(char drive, int kilobytes);
  // Whether a database lock is held on `base` ("B:CUST").
  bool IsLocked(std::string_view base) const;

  // Internal: called by open handles.
  struct File {
    std::string bytes;
  };
  void BeforeWrite(const std::string& key);
  void BeforeAccess(const std::string& key) const;
  bool IsReadOnly(const std::string& key) const { return readOnly_.count(key) != 0; }
  // Raises 70 naming the file when `key` may only be read.
  void BeforeContentWrite(const std::string& key) const;
  void ReleaseLock(const std::string& key);

 private:
  std::string Key(std::string_view name) const;  // "B:NAME.EXT"; raises 52/64/72
  std::shared_ptr<File> Find(const std::string& key) const;
  std::shared_ptr<File> OpenOrCreate(const std::string& key);
  // Rename (`replace` false: refused onto another file) or Replace.
  void Move(std::string_view from, std::string_view to, bool replace);

  std::string drives_;
  char defaultDrive_;
  std::map<std::string, std::shared_ptr<File>> files_;
  std::map<char, int> freeSpace_;
  std::set<std::string> locks_;
  int writes_ = 0;
  int failAfter_ = -1;  // writes still allowed; -1 = no write fault
  int failError_ = 0;
  std::map<std::string, int> failingFiles_;
  std::set<std::string> readOnly_;
  std::shared_ptr<bool> alive_;
};

}  // namespace vko
