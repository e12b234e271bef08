// MemoryDos: an in-memory Dos for tests.
//
// Drives hold files by their upper-case DOS name; names are checked by the
// same rules as on disk (dos_name.h). Open files share the bytes of their
// file, so several handles see each other's writes at once, and a handle to
// a deleted file keeps working on its own copy, as on the host.
//
// It injects no faults: failing writes and failing files come from a Dos
// over it (the tests' FaultDos).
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
#include "platform/text_file.h"

namespace vko {

class MemoryDos final : public Dos {
 public:
  // `drives`: the drive letters that exist ("AB"); names without a drive are
  // on `defaultDrive`.
  explicit MemoryDos(std::string_view drives = "AB", char defaultDrive = 'A');
  ~MemoryDos() override;

  std::unique_ptr<RecordFile> OpenRecords(std::string_view name, int recordLength) override;
  std::unique_ptr<RecordFile> OpenExistingRecords(std::string_view name, int recordLength) override;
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
  bool IsReadOnly(std::string_view name) const { return ReadOnlyKey(Key(name)); }
  // The bytes of a file from its start, as OpenInput reads them: each call
  // takes up to `size` more bytes, and sees what was written to the file
  // meanwhile. Raises 53 when the file does not exist.
  ByteSource OpenBytes(std::string_view name);
  // Free space reported for a drive, in kilobytes (default 32767).
  void SetFreeSpace(char drive, int kilobytes);
  // Whether a database lock is held on `base` ("B:CUST").
  bool IsLocked(std::string_view base) const;

  // Internal: called by open handles.
  struct File {
    std::string bytes;
  };
  bool ReadOnlyKey(const std::string& key) const { return readOnly_.count(key) != 0; }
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
  std::set<std::string> readOnly_;
  std::shared_ptr<bool> alive_;
};

}  // namespace vko
