// The in-memory Dos test double (behaviour in memory_dos.h).
#include "platform/memory_dos.h"

#include <algorithm>
#include <cstring>

#include "platform/dos_name.h"
#include "platform/error_places.h"
#include "platform/run_time_error.h"
#include "platform/text_file.h"

namespace vko {
namespace {

constexpr int kPlace = place::kMemoryDos;

std::string KeyOf(const DosName& n) { return std::string(1, n.drive) + ":" + n.FileName(); }

// Drives count from 0, so "A:X.TXT" gives 0 and "B:X.TXT" gives 1.
int DriveOfKey(const std::string& key) { return key[0] - 'A'; }

// Drive numbers travel with the errors that name a drive.
[[noreturn]] void RaiseFault(int number, const std::string& key, const std::string& what) {
  // Only the three errors listed carry a drive number; any other, such as the refusal of a write
  // to a read-only file, goes out with -1.
  int drive = (number == kDeviceError || number == kDiskFull || number == kDiskNotReady)
                  ? DriveOfKey(key)
                  : -1;
  RaiseOnFile(number, kPlace, key, what + " " + key, drive);
}

// An open record file. It shares ownership of the File, so its bytes outlive a delete or even the
// MemoryDos itself. It reaches `dos_` only for the read-only rule, and only while `alive_` still
// says true, since the raw pointer dangles once the MemoryDos is gone.
class MemoryRecords final : public RecordFile {
 public:
  MemoryRecords(MemoryDos* dos, std::shared_ptr<bool> alive, std::string key,
                std::shared_ptr<MemoryDos::File> file, int length)
      : dos_(dos),
        alive_(std::move(alive)),
        key_(std::move(key)),
        file_(std::move(file)),
        length_(length) {}

  // The buffer always comes back `length_` bytes long, with NULs where the file has no data. With
  // records of 10 and a file of 25 bytes, record 3 starts at offset 20, takes 5 bytes and keeps 5
  // NULs; record 4 is all NULs and raises nothing.
  void Read(int32_t n, std::string& buffer) override {
    if (n < 1) Raise(kBadFileNumber, kPlace, "record number " + std::to_string(n));
    buffer.assign(static_cast<size_t>(length_), '\0');
    int64_t offset = static_cast<int64_t>(n - 1) * length_;
    const std::string& bytes = file_->bytes;
    if (offset < static_cast<int64_t>(bytes.size())) {
      size_t count = std::min<size_t>(static_cast<size_t>(length_), bytes.size() - offset);
      std::memcpy(buffer.data(), bytes.data() + offset, count);
    }
  }

  // Stores exactly `length_` bytes: longer input is cut, shorter input is padded with blanks. Both
  // checks come before the bytes are touched, so a refused write leaves the file as it was.
  void Write(int32_t n, std::string_view buffer) override {
    if (n < 1) Raise(kBadFileNumber, kPlace, "record number " + std::to_string(n));
    if (*alive_) dos_->BeforeContentWrite(key_);
    std::string record(buffer.substr(0, static_cast<size_t>(length_)));
    record.resize(static_cast<size_t>(length_), ' ');
    size_t offset = static_cast<size_t>(n - 1) * static_cast<size_t>(length_);
    std::string& bytes = file_->bytes;
    // Writing past the end fills the gap with NULs, not blanks: record 3 of length 10 in an empty
    // file makes it 30 bytes long, the first 20 of them NUL.
    if (bytes.size() < offset + record.size()) bytes.resize(offset + record.size(), '\0');
    std::memcpy(bytes.data() + offset, record.data(), record.size());
  }

  int recordLength() const override { return length_; }
  int64_t Size() override { return static_cast<int64_t>(file_->bytes.size()); }
  void Flush() override {}
  // Asked anew at each call, so SetReadOnly also affects files that are already open.
  bool writable() const override { return !*alive_ || !dos_->ReadOnlyKey(key_); }

 private:
  MemoryDos* dos_;
  std::shared_ptr<bool> alive_;
  std::string key_;
  std::shared_ptr<MemoryDos::File> file_;
  int length_;
};

// Holds a database lock for as long as it lives. The `alive_` check lets it be destroyed after its
// MemoryDos, when there is no lock set left to clear.
class MemoryLock final : public FileLock {
 public:
  MemoryLock(MemoryDos* dos, std::shared_ptr<bool> alive, std::string key)
      : dos_(dos), alive_(std::move(alive)), key_(std::move(key)) {}
  ~MemoryLock() override {
    if (*alive_) dos_->ReleaseLock(key_);
  }

 private:
  MemoryDos* dos_;
  std::shared_ptr<bool> alive_;
  std::string key_;
};

}  // namespace

MemoryDos::MemoryDos(std::string_view drives, char defaultDrive)
    : defaultDrive_(defaultDrive), alive_(std::make_shared<bool>(true)) {
  // Drive letters are kept in upper case, because Key, List and FreeSpace look them up by exact
  // character.
  for (char c : drives) drives_ += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
  if (defaultDrive_ >= 'a' && defaultDrive_ <= 'z')
    defaultDrive_ = static_cast<char>(defaultDrive_ - 32);
}

// Handles and locks share this flag, and it is how they learn that their `dos_` pointer may no
// longer be used.
MemoryDos::~MemoryDos() { *alive_ = false; }

// Gives the one spelling under which files, locks and read-only marks are stored, so "c:x.txt" and
// "C:X.TXT" meet in the same entry. A drive outside `drives_` raises here, before any map is
// touched.
std::string MemoryDos::Key(std::string_view name) const {
  DosName n = ParseDosName(name, defaultDrive_);
  if (drives_.find(n.drive) == std::string::npos)
    Raise(kDeviceError, kPlace, std::string("no drive ") + n.drive, n.driveNumber());
  return KeyOf(n);
}

std::shared_ptr<MemoryDos::File> MemoryDos::Find(const std::string& key) const {
  auto it = files_.find(key);
  return it == files_.end() ? nullptr : it->second;
}

// The map's operator[] adds an empty slot for a new key, which must be filled at once: Find takes
// a null pointer to mean that no such file exists.
std::shared_ptr<MemoryDos::File> MemoryDos::OpenOrCreate(const std::string& key) {
  auto& slot = files_[key];
  if (!slot) slot = std::make_shared<File>();
  return slot;
}

void MemoryDos::BeforeContentWrite(const std::string& key) const {
  if (ReadOnlyKey(key)) RaiseFault(kPermissionDenied, key, "write to read-only");
}

void MemoryDos::ReleaseLock(const std::string& key) { locks_.erase(key); }

std::unique_ptr<RecordFile> MemoryDos::OpenRecords(std::string_view name, int recordLength) {
  if (recordLength < 1) Raise(kBadFileNumber, kPlace, "record length");
  std::string key = Key(name);
  return std::make_unique<MemoryRecords>(this, alive_, key, OpenOrCreate(key), recordLength);
}

std::unique_ptr<RecordFile> MemoryDos::OpenExistingRecords(std::string_view name,
                                                           int recordLength) {
  if (recordLength < 1) Raise(kBadFileNumber, kPlace, "record length");
  std::string key = Key(name);
  auto file = Find(key);
  if (!file) RaiseOnFile(kFileNotFound, kPlace, key, "file not found " + key);
  return std::make_unique<MemoryRecords>(this, alive_, key, file, recordLength);
}

ByteSource MemoryDos::OpenBytes(std::string_view name) {
  std::string key = Key(name);
  auto file = Find(key);
  if (!file) RaiseOnFile(kFileNotFound, kPlace, key, "file not found " + key);
  // The position is held through a shared pointer, so copies of the returned source advance
  // together instead of each starting over.
  auto offset = std::make_shared<size_t>(0);
  return [file, offset](char* buffer, size_t size) -> size_t {
    // The inner min keeps the unsigned subtraction from wrapping when the file has become shorter
    // than the position; the count is then 0, as at the end of the file.
    size_t n = std::min(size, file->bytes.size() - std::min(*offset, file->bytes.size()));
    std::memcpy(buffer, file->bytes.data() + *offset, n);
    *offset += n;
    return n;
  };
}

std::unique_ptr<TextReader> MemoryDos::OpenInput(std::string_view name) {
  return MakeItemReader(OpenBytes(name));
}

std::unique_ptr<TextWriter> MemoryDos::OpenOutput(std::string_view name, bool append) {
  std::string key = Key(name);
  // Must come before OpenOrCreate and the clear, so that a refused open neither creates the file
  // nor empties it.
  BeforeContentWrite(key);
  auto file = OpenOrCreate(key);
  if (!append) file->bytes.clear();
  // The writer keeps the File itself, not its name, so it goes on writing to the same bytes after
  // a delete or rename. Each piece goes to the current end of the file.
  return MakeLineWriter([file](std::string_view bytes) { file->bytes.append(bytes); }, nullptr, 0);
}

bool MemoryDos::Exists(std::string_view name) {
  DosName n;
  // A malformed name answers false instead of raising. A well-formed name on a drive that does not
  // exist still raises, through Key.
  if (CheckDosName(name, defaultDrive_, n) != 0) return false;
  return Find(Key(name)) != nullptr;
}

void MemoryDos::Delete(std::string_view name) {
  std::string key = Key(name);
  if (!Find(key)) RaiseOnFile(kFileNotFound, kPlace, key, "file not found " + key);
  files_.erase(key);
}

void MemoryDos::Move(std::string_view from, std::string_view to, bool replace) {
  const char* what = replace ? "replace" : "rename";
  std::string a = Key(from), b = Key(to);
  if (!Find(a)) RaiseOnFile(kFileNotFound, kPlace, a, "file not found " + a);
  if (a[0] != b[0]) Raise(kPathFileAccess, kPlace, std::string(what) + " across drives");
  // Without this return, moving a file onto itself would erase its only entry below. It follows
  // the existence check, so a missing file raises even then.
  if (a == b) return;
  if (!replace && Find(b)) RaiseOnFile(kPathFileAccess, kPlace, b, "rename onto existing " + b);
  // The entry takes over the File object, so handles open on the source keep sharing its bytes
  // under the new name. Handles on a replaced target keep the old object.
  files_[b] = files_[a];
  files_.erase(a);
}

void MemoryDos::Rename(std::string_view from, std::string_view to) { Move(from, to, false); }

void MemoryDos::Replace(std::string_view from, std::string_view to) { Move(from, to, true); }

std::vector<std::string> MemoryDos::List(std::string_view pattern) {
  DosPattern p = ParseDosPattern(pattern, defaultDrive_);
  if (drives_.find(p.drive) == std::string::npos)
    Raise(kDeviceError, kPlace, std::string("no drive ") + p.drive, p.drive - 'A');
  std::vector<std::string> names;
  for (const auto& [key, file] : files_)
    if (key[0] == p.drive && p.Matches(key.substr(2))) names.push_back(key.substr(2));
  return names;  // the map keeps them sorted
}

// The figure is only what SetFreeSpace stored; files written here do not reduce it.
int MemoryDos::FreeSpace(std::string_view drive) {
  char d = ParseDrive(drive, defaultDrive_);
  if (drives_.find(d) == std::string::npos)
    Raise(kDeviceError, kPlace, std::string("no drive ") + d, d - 'A');
  auto it = freeSpace_.find(d);
  return it == freeSpace_.end() ? 32767 : it->second;
}

std::unique_ptr<FileLock> MemoryDos::LockDatabase(std::string_view base) {
  DosName n = ParseDosName(base, defaultDrive_);
  if (!n.ext.empty()) Raise(kBadFileName, kPlace, "database name with an extension");
  std::string key = Key(std::string(1, n.drive) + ":" + n.base + ".DEF");
  // Returns a plain FileLock, not null, because null means that the lock is refused. Nothing
  // enters `locks_`, so IsLocked stays false.
  if (!Find(key)) return std::make_unique<FileLock>();  // nothing to guard yet, as on disk
  // insert reports false when the key is already there, which means that another lock is still
  // held.
  if (!locks_.insert(key).second) return nullptr;
  return std::make_unique<MemoryLock>(this, alive_, key);
}

std::string MemoryDos::defaultDrive() const { return std::string(1, defaultDrive_) + ":"; }

void MemoryDos::SetFile(std::string_view name, std::string bytes) {
  auto& slot = files_[Key(name)];
  if (!slot) slot = std::make_shared<File>();
  // Replaces the bytes inside the existing File, so open handles see the new content. The
  // read-only mark is not consulted.
  slot->bytes = std::move(bytes);
}

std::string MemoryDos::FileBytes(std::string_view name) const {
  auto file = Find(Key(name));
  if (!file) Raise(kFileNotFound, kPlace, "file not found " + std::string(name));
  return file->bytes;
}

std::vector<std::string> MemoryDos::AllFiles() const {
  std::vector<std::string> names;
  for (const auto& entry : files_) names.push_back(entry.first);
  return names;
}

// The mark belongs to the name, and the file need not exist yet.
void MemoryDos::SetReadOnly(std::string_view name, bool readOnly) {
  if (readOnly) {
    readOnly_.insert(Key(name));
  } else {
    readOnly_.erase(Key(name));
  }
}

void MemoryDos::SetFreeSpace(char drive, int kilobytes) {
  // Stored in upper case to match the letter FreeSpace looks up, so 'c' and "C:" mean the same
  // drive.
  if (drive >= 'a' && drive <= 'z') drive = static_cast<char>(drive - 32);
  freeSpace_[drive] = kilobytes;
}

bool MemoryDos::IsLocked(std::string_view base) const {
  DosName n = ParseDosName(base, defaultDrive_);
  // Must build the key just as LockDatabase does, with the ".DEF" extension.
  return locks_.count(std::string(1, n.drive) + ":" + n.base + ".DEF") != 0;
}

}  // namespace vko
