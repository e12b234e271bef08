// Dos over host directories (mapping and error rules in posix_dos.h).
#include "platform/posix_dos.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <set>

#include "platform/dos_name.h"
#include "platform/error_places.h"
#include "platform/exec_chainer.h"
#include "platform/run_time_error.h"
#include "platform/text_file.h"

namespace vko {
namespace {

constexpr int kPlace = place::kPosixDos;
constexpr size_t kWriteBuffer = 64 * 1024;

// Maps a host error to its run-time error and raises it; `file` is the DOS
// name of the file concerned, when there is one.
[[noreturn]] void RaiseErrno(int err, char drive, const std::string& what,
                             const std::string& file = {}) {
  std::string detail = what + ": " + std::strerror(err);
  int d = drive - 'A';
  switch (err) {
    case ENOENT: RaiseOnFile(kFileNotFound, kPlace, file, detail);
    case ENOSPC:
    case EDQUOT:
    case EFBIG: RaiseOnFile(kDiskFull, kPlace, file, detail, d);
    case EACCES:
    case EPERM:
    case EROFS: RaiseOnFile(kPermissionDenied, kPlace, file, detail);
    case EISDIR:
    case ENOTDIR:
    case EXDEV:
    case EEXIST:
    case ENOTEMPTY:
    case ENXIO:
    case ELOOP: RaiseOnFile(kPathFileAccess, kPlace, file, detail);
    case EMFILE:
    case ENFILE: RaiseOnFile(kTooManyFiles, kPlace, file, detail);
    case ENAMETOOLONG: RaiseOnFile(kBadFileName, kPlace, file, detail);
    default: RaiseOnFile(kDeviceError, kPlace, file, detail, d);
  }
}

class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  // Closes now and reports the result (close can report a delayed write error).
  int Close() {
    int fd = fd_;
    fd_ = -1;
    return fd < 0 ? 0 : ::close(fd);
  }

 private:
  int fd_;
};

class PosixRecords final : public RecordFile {
 public:
  // `size`: the file's size when the caller has just asked for it.
  PosixRecords(int fd, int length, char drive, std::string path, std::string name, bool readOnly,
               std::optional<int64_t> size = std::nullopt)
      : fd_(fd),
        length_(length),
        drive_(drive),
        path_(std::move(path)),
        name_(std::move(name)),
        readOnly_(readOnly) {
    if (size) {
      knownSize_ = static_cast<off_t>(*size);
    } else {
      Size();
    }
  }

  void Read(int32_t n, std::string& buffer) override { ReadRun(n, 1, buffer); }

  void ReadRun(int32_t first, int count, std::string& buffer) override {
    if (first < 1) Raise(kBadFileNumber, kPlace, "record number " + std::to_string(first));
    // A buffer of the size wanted already (a cache page read again) is read
    // into as it is: only what the file does not hold is set to zero.
    buffer.resize(static_cast<size_t>(length_) * static_cast<size_t>(std::max(count, 0)));
    off_t offset = static_cast<off_t>(first - 1) * length_;
    size_t done = 0;
    while (done < buffer.size()) {
      ssize_t r = ::pread(fd_.get(), buffer.data() + done, buffer.size() - done,
                          offset + static_cast<off_t>(done));
      if (r < 0) {
        if (errno == EINTR) continue;
        RaiseErrno(errno, drive_, "read " + path_, name_);
      }
      if (r == 0) {  // past the end: the rest is zero
        std::memset(buffer.data() + done, 0, buffer.size() - done);
        break;
      }
      done += static_cast<size_t>(r);
    }
  }

  void Write(int32_t n, std::string_view buffer) override {
    if (n < 1) Raise(kBadFileNumber, kPlace, "record number " + std::to_string(n));
    std::string padded;
    std::string_view record = buffer.substr(0, static_cast<size_t>(length_));
    if (record.size() < static_cast<size_t>(length_)) {
      padded.assign(record);
      padded.resize(static_cast<size_t>(length_), ' ');
      record = padded;
    }
    WriteBytes(static_cast<off_t>(n - 1) * length_, record);
  }

  void WriteRun(int32_t first, std::string_view records) override {
    if (first < 1) Raise(kBadFileNumber, kPlace, "record number " + std::to_string(first));
    const size_t whole =
        records.size() / static_cast<size_t>(length_) * static_cast<size_t>(length_);
    if (whole == 0) return;
    WriteBytes(static_cast<off_t>(first - 1) * length_, records.substr(0, whole));
  }

  // Writes whole records at `offset`. Records that extend the file are
  // written whole or not at all: their room is claimed first, and a write
  // that still fails is cut off again.
  void WriteBytes(off_t offset, std::string_view bytes) {
    if (readOnly_) RaiseOnFile(kPermissionDenied, kPlace, name_, "write to read-only " + path_);
    unflushed_ = true;
    off_t end = offset + static_cast<off_t>(bytes.size());
    // The size is asked again only past the room this handle claimed:
    // within it, the file grew by this handle's own writes.
    std::optional<off_t> before;
    if (end > knownSize_ && (end <= reservedEnd_ || Size() < end)) {
      before = knownSize_;
      Reserve(offset, end);
    }
    size_t done = 0;
    while (done < bytes.size()) {
      ssize_t w = ::pwrite(fd_.get(), bytes.data() + done, bytes.size() - done,
                           offset + static_cast<off_t>(done));
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) {
        int err = w < 0 ? errno : ENOSPC;
        if (before && done > 0) {
          [[maybe_unused]] int cut = ::ftruncate(fd_.get(), *before);  // best effort
          reservedEnd_ = 0;  // truncating also gave back the claimed room
        }
        RaiseErrno(err, drive_, "write " + path_, name_);
      }
      done += static_cast<size_t>(w);
    }
    knownSize_ = std::max(knownSize_, end);
  }

  int recordLength() const override { return length_; }
  bool writable() const override { return !readOnly_; }

  int64_t Size() override {
    struct stat st {};
    if (::fstat(fd_.get(), &st) != 0) RaiseErrno(errno, drive_, "stat " + path_, name_);
    knownSize_ = st.st_size;
    return static_cast<int64_t>(st.st_size);
  }

  // Claims the room from `offset` to `end` beyond the end of the file, so
  // that a full disk refuses it before any byte is written. Room is claimed
  // a stretch ahead, so that a run of appends claims once per stretch; when
  // the stretch does not fit, the bytes alone are tried. File systems
  // without fallocate just write.
  void Reserve(off_t offset, off_t end) {
    if (end <= reservedEnd_) return;
    constexpr off_t kStretch = 32 * 1024;
    off_t ahead = std::max<off_t>(end - offset, kStretch);
    if (Claim(offset, ahead)) {
      reservedEnd_ = offset + ahead;
    } else if (Claim(offset, end - offset)) {
      reservedEnd_ = end;
    } else if (errno != EOPNOTSUPP && errno != ENOSYS && errno != EINVAL) {
      RaiseErrno(errno, drive_, "write " + path_, name_);
    }
  }

  bool Claim(off_t offset, off_t length) {
    int r;
    do {
      r = ::fallocate(fd_.get(), FALLOC_FL_KEEP_SIZE, offset, length);
    } while (r != 0 && errno == EINTR);
    return r == 0;
  }

  // Only what this handle wrote is its to push: a handle that wrote nothing
  // since its last flush has nothing to wait for.
  void Flush() override {
    if (readOnly_ || !unflushed_) return;
    if (::fdatasync(fd_.get()) != 0 && errno != EINVAL && errno != EROFS)
      RaiseErrno(errno, drive_, "flush " + path_, name_);
    unflushed_ = false;
  }

 private:
  Fd fd_;
  int length_;
  char drive_;
  std::string path_;
  std::string name_;  // the DOS name, for the errors
  bool readOnly_;
  off_t knownSize_ = 0;     // the size last seen; writes below it need no room
  off_t reservedEnd_ = 0;   // room claimed up to here
  bool unflushed_ = false;  // written to since the last flush
};

class PosixLock final : public FileLock {
 public:
  explicit PosixLock(int fd) : fd_(fd) {}  // closing the descriptor releases the lock

 private:
  Fd fd_;
};

class PosixDos final : public Dos {
 public:
  explicit PosixDos(const DriveConfig& config) : defaultDrive_(config.programDrive) {
    for (const auto& [letter, dir] : config.drives) {
      struct stat st {};
      bool present = ::stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
      drives_[letter] = Drive{dir, present};
    }
  }

  std::unique_ptr<RecordFile> OpenRecords(std::string_view name, int recordLength) override {
    return Records(name, recordLength, true);
  }

  std::unique_ptr<RecordFile> OpenExistingRecords(std::string_view name,
                                                  int recordLength) override {
    return Records(name, recordLength, false);
  }

  std::unique_ptr<TextReader> OpenInput(std::string_view name) override {
    DosName n = ParseDosName(name, defaultDrive_);
    std::string dir = DriveDir(n.drive);
    auto host = FindFile(dir, n);
    if (!host) RaiseOnFile(kFileNotFound, kPlace, Show(n), "file not found " + Show(n));
    std::string path = dir + "/" + *host;
    const std::string dosName = Show(n);
    auto fd = std::make_shared<Fd>(OpenRegular(path, O_RDONLY, n.drive, dosName));
    char drive = n.drive;
    return MakeItemReader([fd, drive, path, dosName](char* buffer, size_t size) -> size_t {
      for (;;) {
        ssize_t r = ::read(fd->get(), buffer, size);
        if (r >= 0) return static_cast<size_t>(r);
        if (errno != EINTR) RaiseErrno(errno, drive, "read " + path, dosName);
      }
    });
  }

  std::unique_ptr<TextWriter> OpenOutput(std::string_view name, bool append) override {
    DosName n = ParseDosName(name, defaultDrive_);
    std::string dir = DriveDir(n.drive);
    auto host = FindFile(dir, n);
    std::string path = dir + "/" + (host ? *host : n.FileName());
    int flags = O_WRONLY | (append ? O_APPEND : O_TRUNC);
    const std::string dosName = Show(n);
    auto fd = std::make_shared<Fd>(host ? OpenRegular(path, flags, n.drive, dosName)
                                        : Create(path, O_WRONLY, n.drive, dosName));
    char drive = n.drive;
    return MakeLineWriter(
        [fd, drive, path, dosName](std::string_view bytes) {
          while (!bytes.empty()) {
            ssize_t w = ::write(fd->get(), bytes.data(), bytes.size());
            if (w < 0 && errno == EINTR) continue;
            if (w < 0) RaiseErrno(errno, drive, "write " + path, dosName);
            if (w == 0) RaiseErrno(ENOSPC, drive, "write " + path, dosName);
            bytes.remove_prefix(static_cast<size_t>(w));
          }
        },
        [fd, drive, path, dosName] {
          if (fd->Close() != 0 && errno != EINTR)
            RaiseErrno(errno, drive, "close " + path, dosName);
        },
        kWriteBuffer);
  }

  int64_t ModifiedTime(std::string_view name) override {
    DosName n;
    if (CheckDosName(name, defaultDrive_, n) != 0) return 0;
    const std::string dir = DriveDir(n.drive);
    const auto host = FindEntry(dir, n);
    struct stat st {};
    if (!host || ::stat((dir + "/" + *host).c_str(), &st) != 0) return 0;
    return static_cast<int64_t>(st.st_mtime);
  }

  bool Exists(std::string_view name) override {
    DosName n;
    if (CheckDosName(name, defaultDrive_, n) != 0) return false;
    std::string dir = DriveDir(n.drive);
    auto host = FindEntry(dir, n);
    if (host) return IsRegular(dir + "/" + *host) && !IsProgramHost(dir, n, *host);
    return IsProgramFile(dir, n);
  }

  void Delete(std::string_view name) override {
    DosName n = ParseDosName(name, defaultDrive_);
    std::string dir = DriveDir(n.drive);
    auto host = FindFile(dir, n);
    if (!host) RaiseOnFile(kFileNotFound, kPlace, Show(n), "file not found " + Show(n));
    std::string path = dir + "/" + *host;
    if (!IsRegular(path)) RaiseOnFile(kPathFileAccess, kPlace, Show(n), "not a file: " + path);
    if (::unlink(path.c_str()) != 0) RaiseErrno(errno, n.drive, "delete " + path, Show(n));
  }

  // The file a rename or replace moves: its host name in `dir`, checked to
  // be a regular file on the same drive as the target.
  std::string MovedFile(const DosName& a, const DosName& b, const std::string& dir,
                        const char* what) {
    if (a.drive != b.drive)
      RaiseOnFile(kPathFileAccess, kPlace, Show(a), std::string(what) + " across drives");
    auto hostA = FindFile(dir, a);
    if (!hostA) RaiseOnFile(kFileNotFound, kPlace, Show(a), "file not found " + Show(a));
    if (!IsRegular(dir + "/" + *hostA))
      RaiseOnFile(kPathFileAccess, kPlace, Show(a), "not a file: " + dir + "/" + *hostA);
    return *hostA;
  }

  void Rename(std::string_view from, std::string_view to) override {
    DosName a = ParseDosName(from, defaultDrive_);
    DosName b = ParseDosName(to, defaultDrive_);
    std::string dir = DriveDir(a.drive);
    const std::optional<std::string> hostA = MovedFile(a, b, dir, "rename");
    std::string pathA = dir + "/" + *hostA;
    std::string target = b.FileName();
    if (*hostA == target) return;
    auto hostB = FindFile(dir, b);
    // Renaming to the same name in other letters only changes the spelling.
    if (hostB && *hostB != *hostA)
      RaiseOnFile(kPathFileAccess, kPlace, Show(b), "rename onto existing " + Show(b));
    std::string pathB = dir + "/" + target;
    if (::renameat2(AT_FDCWD, pathA.c_str(), AT_FDCWD, pathB.c_str(), RENAME_NOREPLACE) != 0) {
      if (errno != EINVAL && errno != ENOSYS)
        RaiseErrno(errno, a.drive, "rename " + pathA, Show(a));
      // No RENAME_NOREPLACE on this file system: link and unlink never replace either.
      if (::link(pathA.c_str(), pathB.c_str()) != 0)
        RaiseErrno(errno, a.drive, "rename " + pathA, Show(a));
      if (::unlink(pathA.c_str()) != 0) RaiseErrno(errno, a.drive, "rename " + pathA, Show(a));
    }
  }

  void Replace(std::string_view from, std::string_view to) override {
    DosName a = ParseDosName(from, defaultDrive_);
    DosName b = ParseDosName(to, defaultDrive_);
    std::string dir = DriveDir(a.drive);
    const std::optional<std::string> hostA = MovedFile(a, b, dir, "replace");
    std::string pathA = dir + "/" + *hostA;
    auto hostB = FindFile(dir, b);
    if (hostB && *hostB == *hostA) return;
    // The existing entry keeps its spelling; a link or anything else that
    // is no regular file is not replaced.
    std::string pathB = dir + "/" + (hostB ? *hostB : b.FileName());
    struct stat st {};
    if (hostB && (::lstat(pathB.c_str(), &st) != 0 || !S_ISREG(st.st_mode)))
      RaiseOnFile(kPathFileAccess, kPlace, Show(b), "not a file: " + pathB);
    {
      // The new file takes the permissions of the one it replaces, which a
      // work file created under the user's umask may not have.
      Fd fd(OpenRegular(pathA, O_RDONLY, a.drive, Show(a)));
      if (hostB && ::fchmod(fd.get(), st.st_mode & 07777) != 0)
        RaiseErrno(errno, a.drive, "keep the mode of " + pathB, Show(b));
      if (::fsync(fd.get()) != 0) RaiseErrno(errno, a.drive, "sync " + pathA, Show(a));
    }
    if (::rename(pathA.c_str(), pathB.c_str()) != 0)
      RaiseErrno(errno, a.drive, "replace " + pathB, Show(b));
    SyncDirectory(dir, a.drive, Show(b));
  }

  // Pushes the entries of `dir` to the disk, after a rename: until then a
  // crash may bring the old file back. A failure is a device error on the
  // file renamed; a file system that cannot sync a directory has nothing
  // to push.
  static void SyncDirectory(const std::string& dir, char drive, const std::string& file) {
    Fd d(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (d.get() < 0) RaiseErrno(errno, drive, "open " + dir, file);
    if (::fsync(d.get()) != 0 && errno != EINVAL && errno != EROFS)
      RaiseErrno(errno, drive, "sync " + dir, file);
  }

  std::vector<std::string> List(std::string_view pattern) override {
    DosPattern p = ParseDosPattern(pattern, defaultDrive_);
    std::string dir = DriveDir(p.drive);
    std::set<std::string> names;
    ForEachEntry(dir, p.drive, [&](const char* entry) {
      if (p.drive == defaultDrive_ && !std::strchr(entry, '.') && DosFormOf(entry)) {
        std::string program = *DosFormOf(entry) + ".EXE";
        if (ResolveProgram(dir, program) == dir + "/" + entry) {
          if (p.Matches(program)) names.insert(program);
          return true;
        }
      }
      if (p.Matches(entry) && IsRegular(dir + "/" + entry)) names.insert(*DosFormOf(entry));
      return true;
    });
    return {names.begin(), names.end()};
  }

  int FreeSpace(std::string_view drive) override {
    char d = ParseDrive(drive, defaultDrive_);
    std::string dir = DriveDir(d);
    struct statvfs sv {};
    if (::statvfs(dir.c_str(), &sv) != 0) RaiseErrno(errno, d, "free space " + dir);
    unsigned long long kb = static_cast<unsigned long long>(sv.f_bavail) * sv.f_frsize / 1024ULL;
    return static_cast<int>(std::min<unsigned long long>(kb, 32767));
  }

  std::unique_ptr<FileLock> LockDatabase(std::string_view base) override {
    DosName n = ParseDosName(base, defaultDrive_);
    if (!n.ext.empty()) Raise(kBadFileName, kPlace, "database name with an extension");
    n.ext = "DEF";
    std::string dir = DriveDir(n.drive);
    auto host = FindEntry(dir, n);
    if (!host) return std::make_unique<FileLock>();
    std::string path = dir + "/" + *host;
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) RaiseErrno(errno, n.drive, "open " + path, Show(n));
    auto lock = std::make_unique<PosixLock>(fd);
    int r;
    do {
      r = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (r != 0 && errno == EINTR);
    if (r != 0) {
      if (errno == EWOULDBLOCK) return nullptr;
      return std::make_unique<FileLock>();  // no locking here (ENOLCK, ...)
    }
    return lock;
  }

  std::string defaultDrive() const override { return std::string(1, defaultDrive_) + ":"; }

  std::string DirectoryOf(std::string_view drive) const override {
    if (drive.empty()) return {};
    auto it = drives_.find(static_cast<char>(std::toupper(static_cast<unsigned char>(drive[0]))));
    return it == drives_.end() ? std::string() : it->second.dir;
  }

 private:
  struct Drive {
    std::string dir;
    bool presentAtStart = false;
  };

  static std::string Show(const DosName& n) { return std::string(1, n.drive) + ":" + n.FileName(); }

  // The drive's directory; raises 72 for an unmapped drive, 71 or 76 when
  // its directory is missing.
  std::string DriveDir(char drive) {
    auto it = drives_.find(drive);
    if (it == drives_.end())
      Raise(kDeviceError, kPlace, std::string("no directory for drive ") + drive, drive - 'A');
    struct stat st {};
    if (::stat(it->second.dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
      if (errno == EACCES) RaiseErrno(EACCES, drive, "drive " + it->second.dir);
      // The directory travels with the error, so that the user is told it.
      throw RunTimeError{it->second.presentAtStart ? kPathNotFound : kDiskNotReady,
                         kPlace,
                         drive - 'A',
                         "drive directory missing: " + it->second.dir,
                         {},
                         it->second.dir};
    }
    return it->second.dir;
  }

  template <typename F>
  void ForEachEntry(const std::string& dir, char drive, F&& f) {
    DIR* d = ::opendir(dir.c_str());
    if (!d) {
      if (errno == ENOENT || errno == ENOTDIR)
        throw RunTimeError{
            kDiskNotReady, kPlace, drive - 'A', "drive directory missing: " + dir, {}, dir};
      RaiseErrno(errno, drive, "list " + dir);
    }
    while (dirent* e = ::readdir(d))
      if (!f(e->d_name)) break;
    ::closedir(d);
  }

  // On the program drive an executable without extension ("vkoquick") is the
  // program file "VKOQUICK.EXE": it is listed and exists under that name, but
  // it is no data file, so nothing opens, replaces, deletes or renames it.
  bool IsProgramFile(const std::string& dir, const DosName& n) const {
    return n.drive == defaultDrive_ && n.ext == "EXE" && ResolveProgram(dir, n.FileName());
  }

  // Whether a host entry found for `n` is such a program, seen under its bare name.
  bool IsProgramHost(const std::string& dir, const DosName& n, const std::string& host) const {
    if (n.drive != defaultDrive_ || host.find('.') != std::string::npos) return false;
    std::string path = dir + "/" + host;
    return IsRegular(path) && ::access(path.c_str(), X_OK) == 0;
  }

  // FindEntry for the operations that open or change a file.
  std::optional<std::string> FindFile(const std::string& dir, const DosName& n,
                                      bool* isLink = nullptr) {
    auto host = FindEntry(dir, n, isLink);
    if (host ? IsProgramHost(dir, n, *host) : IsProgramFile(dir, n))
      RaiseOnFile(kPermissionDenied, kPlace, Show(n), "program file " + Show(n));
    return host;
  }

  // The host name of an entry whose DOS form is `n`'s name, if any; with
  // `isLink`, whether that entry is a symbolic link.
  std::optional<std::string> FindEntry(const std::string& dir, const DosName& n,
                                       bool* isLink = nullptr) {
    std::string want = n.FileName();
    struct stat st {};
    std::string exact = dir + "/" + want;
    if (::lstat(exact.c_str(), &st) == 0) {
      if (isLink) *isLink = S_ISLNK(st.st_mode);
      return want;
    }
    if (errno != ENOENT) RaiseErrno(errno, n.drive, "look up " + exact, Show(n));
    std::optional<std::string> found;
    ForEachEntry(dir, n.drive, [&](const char* entry) {
      auto form = DosFormOf(entry);
      if (form && *form == want) {
        found = entry;
        return false;
      }
      return true;
    });
    if (found && isLink) *isLink = IsLink(dir + "/" + *found);
    return found;
  }

  static bool IsLink(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
  }

  static bool IsRegular(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
  }

  // Opens an existing entry; only regular files are accepted. O_NONBLOCK
  // keeps a named pipe from stalling the open; it means nothing for files.
  // An entry opened for writing must not be a symbolic link: writing through
  // it would change a file outside the drive's directory.
  // `name` is the file's DOS name, for the errors; `size`, if given, is set
  // to the file's size.
  static int OpenRegular(const std::string& path, int flags, char drive, const std::string& name,
                         int64_t* size = nullptr) {
    const bool writing = (flags & O_ACCMODE) != O_RDONLY;
    int fd = ::open(path.c_str(), flags | O_CLOEXEC | O_NONBLOCK | (writing ? O_NOFOLLOW : 0));
    if (fd < 0 && writing && errno == ELOOP)
      RaiseOnFile(kPathFileAccess, kPlace, name, "a symbolic link, not written through: " + path);
    if (fd < 0) RaiseErrno(errno, drive, "open " + path, name);
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
      int err = errno;
      ::close(fd);
      RaiseErrno(err, drive, "stat " + path, name);
    }
    if (!S_ISREG(st.st_mode)) {
      ::close(fd);
      RaiseOnFile(kPathFileAccess, kPlace, name, "not a file: " + path);
    }
    if (size) *size = static_cast<int64_t>(st.st_size);
    // Of the flags F_SETFL sets, the open asked only for these and O_NONBLOCK.
    ::fcntl(fd, F_SETFL, flags & O_APPEND);
    return fd;
  }

  static int Create(const std::string& path, int flags, char drive, const std::string& name) {
    int fd = ::open(path.c_str(), flags | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) RaiseErrno(errno, drive, "create " + path, name);
    return fd;
  }

  std::unique_ptr<RecordFile> Records(std::string_view name, int recordLength, bool create) {
    if (recordLength < 1) Raise(kBadFileNumber, kPlace, "record length");
    DosName n = ParseDosName(name, defaultDrive_);
    std::string dir = DriveDir(n.drive);
    bool link = false;
    auto host = FindFile(dir, n, &link);
    const std::string dosName = Show(n);
    if (!host) {
      if (!create) RaiseOnFile(kFileNotFound, kPlace, dosName, "file not found " + dosName);
      std::string path = dir + "/" + n.FileName();
      return std::make_unique<PosixRecords>(Create(path, O_RDWR, n.drive, dosName), recordLength,
                                            n.drive, path, dosName, false);
    }
    std::string path = dir + "/" + *host;
    int fd = -1;
    bool readOnly = false;
    // A database file that is a symbolic link is refused outright, also for
    // reading: the engine opens data files to write them.
    if (link) RaiseOnFile(kPathFileAccess, kPlace, dosName, "a symbolic link, not opened: " + path);
    int64_t size = 0;
    try {
      fd = OpenRegular(path, O_RDWR, n.drive, dosName, &size);
    } catch (const RunTimeError& e) {
      // A file the user may only read can still be read; writing it raises 70.
      if (e.number != kPermissionDenied) throw;
      fd = OpenRegular(path, O_RDONLY, n.drive, dosName, &size);
      readOnly = true;
    }
    return std::make_unique<PosixRecords>(fd, recordLength, n.drive, path, dosName, readOnly, size);
  }

  char defaultDrive_;
  std::map<char, Drive> drives_;
};

}  // namespace

std::unique_ptr<Dos> MakePosixDos(const DriveConfig& config) {
  return std::make_unique<PosixDos>(config);
}

}  // namespace vko
