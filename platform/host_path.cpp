/*
 * Wraps std::filesystem and stat so that a file system error comes back as a value, not an
 * exception: the error_code overloads leave it in `ec`, which ends as false, a fallback path, a
 * shorter list or a Problem, or is dropped. No state is kept between calls.
 */
#include "platform/host_path.h"

#include <sys/stat.h>

#include <filesystem>
#include <system_error>

namespace vko {

namespace fs = std::filesystem;

bool IsHostDirectory(const std::string& path) {
  std::error_code ec;
  return fs::is_directory(path, ec);
}

bool HostPathExists(const std::string& path) {
  std::error_code ec;
  return fs::exists(path, ec);
}

std::string AbsoluteHostPath(const std::string& path) {
  std::error_code ec;
  // An empty path becomes "." first: with /w as the working directory that gives "/w/.",
  // normalized below to "/w/".
  const fs::path absolute = fs::absolute(path.empty() ? fs::path(".") : fs::path(path), ec);
  // Normalizing works on the text alone, so "link/.." vanishes without the link being followed.
  return (ec ? fs::path(path) : absolute).lexically_normal().string();
}

std::optional<HostFileStamp> HostFileStampOf(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  return HostFileStamp{static_cast<int64_t>(st.st_size), static_cast<int64_t>(st.st_mtime)};
}

Status MakeHostDirectories(const std::string& path) {
  std::error_code ec;
  // A false result can mean the directory was already there, so only `ec` tells a failure.
  fs::create_directories(path, ec);
  if (ec) return Problem{ec.message()};
  return Status::Done();
}

std::vector<std::string> HostDirectoryNames(const std::string& dir) {
  std::vector<std::string> names;
  std::error_code ec;
  // ++ could throw; increment(ec) ends the loop on an error, keeping the names read so far.
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    names.push_back(it->path().filename().string());
  }
  return names;
}

void RemoveHostFile(const std::string& path) {
  std::error_code ec;
  fs::remove(path, ec);
}

Status RenameHostFile(const std::string& from, const std::string& to) {
  std::error_code ec;
  fs::rename(from, to, ec);
  if (ec) return Problem{ec.message()};
  return Status::Done();
}

std::string HostParent(const std::string& path) { return fs::path(path).parent_path().string(); }
std::string HostStem(const std::string& path) { return fs::path(path).stem().string(); }
std::string HostExtension(const std::string& path) { return fs::path(path).extension().string(); }

std::string JoinHostPath(const std::string& dir, const std::string& name) {
  // A `name` that starts with "/" replaces `dir`.
  return (fs::path(dir) / name).string();
}

}  // namespace vko
