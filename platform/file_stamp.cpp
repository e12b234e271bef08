/*
 * Builds a text stamp from a file's stat data and keeps a lock file open across repeated locks.
 * Each Lock looks at the path anew and reopens only when device or inode differ from those
 * remembered.
 */
#include "platform/file_stamp.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace vko {
namespace {

std::string Stamp(const struct stat& st) {
  return std::to_string(st.st_size) + " " + std::to_string(st.st_mtim.tv_sec) + "." +
         std::to_string(st.st_mtim.tv_nsec) + " " + std::to_string(st.st_ino);
}

}  // namespace

std::optional<std::string> FileStamp(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  return Stamp(st);
}

KeptLockFile::~KeptLockFile() { CloseKept(); }

void KeptLockFile::CloseKept() {
  if (fd_ >= 0) ::close(fd_);  // closing gives back a lock still held
  fd_ = -1;
  held_ = false;
}

KeptLockFile::Locked KeptLockFile::Lock() {
  Unlock();
  struct stat st {};
  if (::stat(path_.c_str(), &st) != 0) {
    CloseKept();
    return {};
  }
  if (fd_ < 0 || st.st_dev != device_ || st.st_ino != inode_) {
    CloseKept();
    // O_CLOEXEC keeps the descriptor, and with it the lock, from passing to an exec'd program.
    // O_NONBLOCK keeps the open from waiting if the path names a FIFO.
    fd_ = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd_ < 0) return {};
    // The stamp is of the file opened, should the path have changed again.
    if (::fstat(fd_, &st) != 0) {
      CloseKept();
      return {};
    }
    device_ = st.st_dev;
    inode_ = st.st_ino;
  }
  int r;
  do {
    r = ::flock(fd_, LOCK_EX | LOCK_NB);
  } while (r != 0 && errno == EINTR);
  if (r != 0 && errno == EWOULDBLOCK) return {true, std::nullopt};
  // Any other flock failure leaves held_ false but still returns the stamp, so Unlock then does
  // nothing.
  held_ = r == 0;
  return {false, Stamp(st)};
}

void KeptLockFile::Unlock() {
  if (!held_) return;
  ::flock(fd_, LOCK_UN);
  held_ = false;
}

}  // namespace vko
