// Work files created new and put in place keeping the replaced file's mode
// (rules in work_file.h).
#include "platform/work_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/error_places.h"
#include "platform/run_time_error.h"
#include "platform/text_file.h"

namespace vko {
namespace {

// Every run-time error raised from here carries this place number.
constexpr int kPlace = place::kWorkFile;
constexpr size_t kWriteBuffer = 64 * 1024;

// No case has a break: each group ends in Raise, which must not return, or a full disk would run
// on into the next group. A quota reached (EDQUOT) and a file grown past its size limit (EFBIG)
// count as a full disk.
[[noreturn]] void RaiseFor(int err, const std::string& what) {
  std::string detail = what + ": " + std::strerror(err);
  switch (err) {
    case ENOSPC:
    case EDQUOT:
    case EFBIG: Raise(kDiskFull, kPlace, std::move(detail));
    case EACCES:
    case EPERM:
    case EROFS: Raise(kPermissionDenied, kPlace, std::move(detail));
    default: Raise(kDeviceError, kPlace, std::move(detail));
  }
}

// Owns one file descriptor, with -1 for none. Copying is deleted because two owners would close
// the same number twice.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  // Forgets the number before closing it, so the destructor never closes it a second time, even
  // when this close fails. A second call returns 0.
  int Close() {
    const int fd = fd_;
    fd_ = -1;
    return fd < 0 ? 0 : ::close(fd);
  }

 private:
  int fd_;
};

// "out.csv" gives ".", "/out.csv" gives "/" and "/data/out.csv" gives "/data".
std::string DirectoryOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

Result<std::unique_ptr<TextWriter>> CreateWorkFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) {
    if (errno == EEXIST)
      return Problem{"the work file " + path + " is there already; remove it and try again"};
    return Problem{"the work file " + path + " cannot be created: " + std::strerror(errno)};
  }
  // Both callbacks hold the same descriptor, so it stays open as long as either lives, and the
  // destructor closes it if the close callback never ran.
  auto file = std::make_shared<Descriptor>(fd);
  std::unique_ptr<TextWriter> writer = MakeLineWriter(
      [file, path](std::string_view bytes) {
        // A write may take only part of the bytes: of 65536 given and 40000 taken, the other 25536
        // go round again.
        while (!bytes.empty()) {
          const ssize_t w = ::write(file->get(), bytes.data(), bytes.size());
          if (w < 0 && errno == EINTR) continue;
          if (w < 0) RaiseFor(errno, "write " + path);
          // No progress without an errno is raised as a full disk; going on would loop for ever.
          if (w == 0) RaiseFor(ENOSPC, "write " + path);
          bytes.remove_prefix(static_cast<size_t>(w));
        }
      },
      [file, path] {
        // An interrupted close is not tried again: the descriptor has already been given up by
        // then.
        if (file->Close() != 0 && errno != EINTR) RaiseFor(errno, "close " + path);
      },
      kWriteBuffer);
  return writer;
}

// The writer must be closed first, since text still in its buffer is not yet in the file that is
// synced and renamed here.
void PutWorkFileInPlace(const std::string& work, const std::string& target) {
  {
    Descriptor file(::open(work.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (file.get() < 0) RaiseFor(errno, "open " + work);
    struct stat st {};
    // With no regular file at the target the work file keeps the mode it was created with. The
    // mask drops the file type bits: 0100600 becomes 0600.
    if (::stat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
        ::fchmod(file.get(), st.st_mode & 07777) != 0)
      RaiseFor(errno, "keep the mode of " + target);
    // Synced before the rename, or a crash could leave the target's name on a file whose data
    // never reached the disk. EINVAL means the file system cannot sync this file, which is let
    // pass.
    if (::fsync(file.get()) != 0 && errno != EINVAL) RaiseFor(errno, "sync " + work);
  }
  // Replaces the target in one step, so a reader finds either the old file or the new one. Both
  // paths must be on one file system.
  if (::rename(work.c_str(), target.c_str()) != 0) RaiseFor(errno, "rename " + work);
  const std::string dir = DirectoryOf(target);
  Descriptor d(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (d.get() < 0) RaiseFor(errno, "open " + dir);
  // The new name is an entry in the directory, so that is synced too. An error raised from here on
  // comes after the target has been replaced.
  if (::fsync(d.get()) != 0 && errno != EINVAL && errno != EROFS) RaiseFor(errno, "sync " + dir);
}

}  // namespace vko
