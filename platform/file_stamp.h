// What tells whether a file changed, read with one look at it: its size,
// modification time and file number, as a text that differs when one of
// them does. For readers that keep what they read between uses.
#pragma once

#include <optional>
#include <string>
#include <utility>

namespace vko {

// nullopt when the file cannot be looked at (gone, no permission).
std::optional<std::string> FileStamp(const std::string& path);

// A file locked and unlocked again for each of many short reads (a
// database's definition file, whose lock is the database's): the file stays
// open between the locks, so that a lock costs one call to take and one to
// give back, and the look that finds the file also gives its stamp. The lock
// is the exclusive, non-waiting one PosixDos's LockDatabase takes, so the
// two keep each other out.
class KeptLockFile {
 public:
  explicit KeptLockFile(std::string path) : path_(std::move(path)) {}
  ~KeptLockFile();
  KeptLockFile(const KeptLockFile&) = delete;
  KeptLockFile& operator=(const KeptLockFile&) = delete;

  struct Locked {
    bool inUse = false;                // another holder has the lock: nothing taken
    std::optional<std::string> stamp;  // as FileStamp; nullopt when the file is gone
  };
  // Takes the lock. A file the path names anew (replaced since the last lock)
  // is opened in place of the one kept. A file that is gone, or a file
  // system without locks, gives no lock but no refusal either, as
  // LockDatabase does.
  Locked Lock();
  void Unlock();

 private:
  void CloseKept();

  std::string path_;
  int fd_ = -1;
  unsigned long long device_ = 0, inode_ = 0;
  bool held_ = false;
};

}  // namespace vko
