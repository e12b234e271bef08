// Test support for the engine's tests: an in-memory Dos that can fail the
// n-th write and logs every write, and a builder for small databases.
#pragma once

#include <algorithm>
#include <cctype>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/create_index.h"
#include "engine/definition.h"
#include "frame/common_block.h"
#include "platform/dos.h"
#include "platform/run_time_error.h"

namespace vko::testing {

// Keeps each file as one byte string in `files`; a File handle holds only the key and looks the
// bytes up on each call, so two handles on one name see each other's writes at once. Handles and
// locks refer back to this object, which must therefore outlive them.
class TestDos : public Dos {
 public:
  std::map<std::string, std::string> files;  // upper-case name without drive -> bytes
  std::set<std::string> locks;
  std::vector<std::string> writes;  // "NAME@record" in the order written
  // With 2, two writes succeed and count it down to 0, and the third raises. It then stays at 0,
  // so later writes raise too until a test sets it again; a negative value turns the failure off.
  int failAfterWrites = -1;         // the write after this many more raises 61

  // "b:test.da0" and "TEST.DA0" both give "TEST.DA0". The drive is dropped, so the same name on
  // two drives is one file here.
  static std::string Key(std::string_view name) {
    std::string n(name);
    if (n.size() >= 2 && n[1] == ':') n = n.substr(2);
    // The cast to unsigned char is needed because toupper is undefined for negative values, which
    // bytes above 0x7F have where char is signed.
    for (char& c : n) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return n;
  }

  class File : public RecordFile {
   public:
    File(TestDos& dos, std::string key, int length) : dos_(dos), key_(std::move(key)), length_(length) {}
    void Read(int32_t n, std::string& buffer) override {
      const std::string& bytes = dos_.files[key_];
      // The buffer starts as zeros, so a record partly or wholly past the end of the file reads as
      // zero bytes there and raises nothing.
      buffer.assign(static_cast<size_t>(length_), '\0');
      // Records count from 1: record 3 of length 4 starts at byte 8.
      const size_t at = static_cast<size_t>(n - 1) * static_cast<size_t>(length_);
      if (at < bytes.size()) {
        const size_t count = std::min(bytes.size() - at, static_cast<size_t>(length_));
        buffer.replace(0, count, bytes, at, count);
      }
    }
    void Write(int32_t n, std::string_view buffer) override {
      // Tested before anything is stored, so a failed write leaves both the file's bytes and the
      // write log as they were.
      if (dos_.failAfterWrites == 0) Raise(kDiskFull, 9001, "injected write failure");
      if (dos_.failAfterWrites > 0) --dos_.failAfterWrites;
      std::string& bytes = dos_.files[key_];
      const size_t at = static_cast<size_t>(n - 1) * static_cast<size_t>(length_);
      std::string record(buffer.substr(0, static_cast<size_t>(length_)));
      // A short buffer is filled up with blanks, while a gap before the record is filled with
      // zeros: writing record 3 of length 4 to an empty file makes it 12 bytes, the first 8 of
      // them zero.
      record.resize(static_cast<size_t>(length_), ' ');
      if (bytes.size() < at + record.size()) bytes.resize(at + record.size(), '\0');
      bytes.replace(at, record.size(), record);
      dos_.writes.push_back(key_ + "@" + std::to_string(n));
    }
    int recordLength() const override { return length_; }
    int64_t Size() override { return static_cast<int64_t>(dos_.files[key_].size()); }
    void Flush() override {}

   private:
    TestDos& dos_;
    std::string key_;
    int length_;
  };

  class Lock : public FileLock {
   public:
    Lock(TestDos& dos, std::string key) : dos_(dos), key_(std::move(key)) {}
    // Destroying the lock is what frees the name for the next LockDatabase.
    ~Lock() override { dos_.locks.erase(key_); }

   private:
    TestDos& dos_;
    std::string key_;
  };

  std::unique_ptr<RecordFile> OpenRecords(std::string_view name, int length) override {
    // Indexing the map creates an empty file when the name is new and leaves an existing one
    // alone.
    files[Key(name)];
    return std::make_unique<File>(*this, Key(name), length);
  }
  std::unique_ptr<RecordFile> OpenExistingRecords(std::string_view name, int length) override {
    if (!files.count(Key(name))) Raise(kFileNotFound, 9002, std::string(name));
    return std::make_unique<File>(*this, Key(name), length);
  }
  std::unique_ptr<TextReader> OpenInput(std::string_view) override { Raise(kFileNotFound, 9003); }
  std::unique_ptr<TextWriter> OpenOutput(std::string_view, bool) override {
    Raise(kPermissionDenied, 9004);
  }
  bool Exists(std::string_view name) override { return files.count(Key(name)) > 0; }
  void Delete(std::string_view name) override {
    if (!files.erase(Key(name))) Raise(kFileNotFound, 9005);
  }
  void Rename(std::string_view, std::string_view) override { Raise(kPathFileAccess, 9006); }
  std::vector<std::string> List(std::string_view) override { return {}; }
  int FreeSpace(std::string_view) override { return 32767; }
  std::unique_ptr<FileLock> LockDatabase(std::string_view base) override {
    // insert reports false when the name is already held, and the caller gets a null pointer
    // instead of an exception.
    if (!locks.insert(Key(base)).second) return nullptr;
    return std::make_unique<Lock>(*this, Key(base));
  }
  std::string defaultDrive() const override { return "B:"; }
};

struct FieldSpec {
  int file;  // 0 master, k detail file k
  int width;
  char type;
  std::string name;
};

// A consistent new database named `name` on B: with the given fields (master
// fields first, then each detail file's run) and chain orders per detail file.
inline CommonBlock MakeDatabase(TestDos& dos, const std::string& name,
                                const std::vector<FieldSpec>& fields,
                                const std::string& chainOrders = "") {
  CommonBlock common;
  common.dataDrive = "B:";
  common.databaseName = name;
  common.todayDate = std::string("\x7E\x0C\x16", 3);  // 2026-12-22
  DatabaseDefinition& def = common.definition;
  def.defName = name;
  def.databaseTitle = "Test database";
  def.createdDate = common.todayDate;
  def.changedDate = common.todayDate;
  def.password = "        ";
  def.fieldCount = static_cast<int>(fields.size());
  // One character of `chainOrders` makes one detail file, so no field may name a file number above
  // the string's length.
  def.detailFileCount = static_cast<int>(chainOrders.size());
  for (int k = 1; k <= def.detailFileCount; ++k) {
    def.detail[k].chainOrder = chainOrders[static_cast<size_t>(k - 1)];
    def.detail[k].detailRecordLength = 7;
  }
  // The length before any field is added: 13 bytes with two detail files. The loop below adds each
  // master field's storage width.
  def.masterRecordLength = static_cast<int16_t>(1 + 6 * def.detailFileCount);
  for (size_t i = 0; i < fields.size(); ++i) {
    const int f = static_cast<int>(i) + 1;
    FieldDef& fd = def.fields[f];
    fd.fileNumber = fields[i].file;
    fd.width = fields[i].width;
    fd.type = fields[i].type;
    fd.name = fields[i].name;
    const int width = StorageWidth(fd);
    if (fd.fileNumber == 0) {
      // Takes the field's number as the count, which is right only because master fields come
      // first in `fields`.
      def.masterFieldCount = f;
      def.masterRecordLength = static_cast<int16_t>(def.masterRecordLength + width);
    } else {
      DetailFileDef& d = def.detail[fd.fileNumber];
      // The first field seen for a detail file fixes where its run starts; the run is described by
      // start and count alone, so its fields must be adjacent.
      if (d.detailFieldCount == 0) d.firstField = f;
      d.detailFieldCount += 1;
      d.detailRecordLength = static_cast<int16_t>(d.detailRecordLength + width);
    }
  }
  WriteDefinition(dos, common);
  // Opened only for its side effect of creating the empty master file; the handle is dropped at
  // once.
  dos.OpenRecords("B:" + name + ".DA0", def.masterRecordLength);
  // The index key takes the width of field 1, so the first entry of `fields` must be the key
  // field.
  CreateIndex(dos, "B:" + name + ".INX", def.fields[1].width);
  // Drops the writes logged during setup, so that a test sees only its own.
  dos.writes.clear();
  return common;
}

}  // namespace vko::testing
