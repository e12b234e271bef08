// Reading and writing the session file (layout in session.h). Integers are
// little-endian; the version is 2. A file whose magic, version or length does
// not add up exactly is treated as no session at all.
#include "platform/session.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string_view>

#include "platform/hand_down.h"

namespace vko {
namespace {

constexpr char kMagic[4] = {'V', 'K', 'O', 'S'};
constexpr uint16_t kVersion = 2;
constexpr size_t kTokenLength = 32;  // hexadecimal digits of 16 random bytes
constexpr size_t kShared = 4 + 2 + kTokenLength;
constexpr size_t kHeader = kShared + SharedArea::kSize + 4;
constexpr std::string_view kNamePrefix = "vko-session-";
constexpr size_t kUniqueLength = 6;  // the X's of mkostemp

bool IsUniquePart(std::string_view part) {
  if (part.size() != kUniqueLength) return false;
  for (char c : part) {
    const bool letterOrDigit =
        (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
    if (!letterOrDigit) return false;
  }
  return true;
}

// The process named by a session file's name, or nullopt when the name is
// not of the session pattern.
std::optional<pid_t> OwnerOf(std::string_view name) {
  if (name.substr(0, kNamePrefix.size()) != kNamePrefix) return std::nullopt;
  name.remove_prefix(kNamePrefix.size());
  size_t digits = 0;
  long long pid = 0;
  while (digits < name.size() && name[digits] >= '0' && name[digits] <= '9' && digits < 10) {
    pid = pid * 10 + (name[digits] - '0');
    ++digits;
  }
  if (digits == 0 || name[0] == '0' || digits >= name.size() || name[digits] != '-')
    return std::nullopt;
  if (pid > 0x7FFFFFFF) return std::nullopt;
  name.remove_prefix(digits + 1);
  if (!IsUniquePart(name.substr(0, kUniqueLength))) return std::nullopt;
  name.remove_prefix(kUniqueLength);
  if (!name.empty() && (name[0] != '.' || !IsUniquePart(name.substr(1)))) return std::nullopt;
  return static_cast<pid_t>(pid);
}

bool IsToken(std::string_view token) {
  if (token.size() != kTokenLength) return false;
  for (char c : token) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

// 16 random bytes in hexadecimal; empty when the system has no randomness to give.
std::string NewToken() {
  unsigned char bytes[kTokenLength / 2];
  size_t done = 0;
  while (done < sizeof bytes) {
    const ssize_t n = ::getrandom(bytes + done, sizeof bytes - done, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return {};
    done += static_cast<size_t>(n);
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string token;
  for (unsigned char b : bytes) {
    token += kHex[b >> 4];
    token += kHex[b & 0xF];
  }
  return token;
}

bool ProcessEnded(pid_t pid) { return ::kill(pid, 0) != 0 && errno == ESRCH; }

// Removes the session files in `dir` that runs which have ended left behind.
// Whatever is not a regular file of this user's, named by the pattern, stays.
void RemoveSessionsOfEndedRuns(const std::string& dir) {
  DIR* d = ::opendir(dir.c_str());
  if (d == nullptr) return;
  const uid_t user = ::geteuid();
  while (dirent* e = ::readdir(d)) {
    const std::optional<pid_t> owner = OwnerOf(e->d_name);
    if (!owner || *owner == ::getpid()) continue;
    struct stat st {};
    if (::fstatat(::dirfd(d), e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (!S_ISREG(st.st_mode) || st.st_uid != user || !ProcessEnded(*owner)) continue;
    ::unlinkat(::dirfd(d), e->d_name, 0);
  }
  ::closedir(d);
}

bool WriteAll(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t w = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    done += static_cast<size_t>(w);
  }
  return true;
}

}  // namespace

std::optional<SessionData> DecodeSession(std::string_view bytes) {
  if (bytes.size() < kHeader || std::memcmp(bytes.data(), kMagic, 4) != 0) return std::nullopt;
  auto byte = [&](size_t i) { return static_cast<uint32_t>(static_cast<unsigned char>(bytes[i])); };
  if ((byte(4) | byte(5) << 8) != kVersion) return std::nullopt;
  const std::string_view token = bytes.substr(6, kTokenLength);
  if (!IsToken(token)) return std::nullopt;
  size_t at = kShared + SharedArea::kSize;
  uint32_t length = byte(at) | byte(at + 1) << 8 | byte(at + 2) << 16 | byte(at + 3) << 24;
  if (length != bytes.size() - kHeader) return std::nullopt;
  SessionData data;
  std::memcpy(data.shared.bytes.data(), bytes.data() + kShared, SharedArea::kSize);
  data.commonBlock = std::string(bytes.substr(kHeader));
  data.runToken = std::string(token);
  return data;
}

Result<SessionData> LoadSession(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return Problem{"the session file " + path + " cannot be read"};
  struct stat st {};
  std::string bytes;
  bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
            st.st_size >= static_cast<off_t>(kHeader) && st.st_size < (off_t{1} << 30);
  if (ok) {
    bytes.resize(static_cast<size_t>(st.st_size));
    size_t done = 0;
    while (done < bytes.size()) {
      ssize_t r = ::read(fd, bytes.data() + done, bytes.size() - done);
      if (r < 0 && errno == EINTR) continue;
      if (r <= 0) break;
      done += static_cast<size_t>(r);
    }
    ok = done == bytes.size();
  }
  ::close(fd);
  std::optional<SessionData> data;
  if (ok) data = DecodeSession(bytes);
  if (!data) return Problem{path + " is no session file of this system"};
  const std::optional<std::string> token = HandedDownValue(HandedDown::kSessionToken);
  if (!token || *token != data->runToken)
    return Problem{"the session file " + path + " belongs to another run, one that has ended"};
  return std::move(*data);
}

std::string HandedDownSessionPath() { return HandedDownValue(HandedDown::kSession).value_or(""); }

std::string NewSessionForThisRun() {
  std::string dir;
  if (auto run = EnvironmentSetting("XDG_RUNTIME_DIR"); run && run->front() == '/') dir = *run;
  std::error_code ec;
  if (dir.empty() || !std::filesystem::is_directory(dir, ec))
    dir = std::filesystem::temp_directory_path(ec).string();
  if (dir.empty()) dir = "/tmp";
  RemoveSessionsOfEndedRuns(dir);
  std::string path = dir + "/" + std::string(kNamePrefix) + std::to_string(::getpid()) + "-XXXXXX";
  int fd = ::mkostemp(path.data(), O_CLOEXEC);  // mode 0600, a name nobody else holds
  if (fd < 0) return {};
  ::close(fd);
  const std::string token = NewToken();
  if (token.empty() || !HandDown(HandedDown::kSessionToken, token) ||
      !HandDown(HandedDown::kSession, path)) {
    StopHandingDown(HandedDown::kSessionToken);
    ::unlink(path.c_str());
    return {};
  }
  return path;
}

bool SaveSession(const std::string& path, const SessionData& data) {
  if (data.commonBlock.size() > 0xFFFFFFFFu) return false;
  std::string bytes(kMagic, 4);
  bytes += static_cast<char>(kVersion & 0xFF);
  bytes += static_cast<char>(kVersion >> 8);
  const std::optional<std::string> token = HandedDownValue(HandedDown::kSessionToken);
  bytes += token && IsToken(*token) ? *token : std::string(kTokenLength, '0');
  bytes.append(reinterpret_cast<const char*>(data.shared.bytes.data()), SharedArea::kSize);
  uint32_t length = static_cast<uint32_t>(data.commonBlock.size());
  for (int i = 0; i < 4; ++i) bytes += static_cast<char>((length >> (8 * i)) & 0xFF);
  bytes += data.commonBlock;

  // A complete new file replaces the old one in one step, so that a program
  // that stops half-way never leaves a torn session behind.
  // The temporary name is new and exclusive (mode 0600), so that nothing
  // placed beside the session in a shared directory is written through.
  // It is not synced to the disk: a session serves only the run that
  // writes it, and a run the machine's stop ended is gone with it (its file
  // is removed when the next run starts).
  std::string temp = path + ".XXXXXX";
  int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) return false;
  bool ok = WriteAll(fd, bytes);
  ok = ::close(fd) == 0 && ok;
  if (ok) ok = ::rename(temp.c_str(), path.c_str()) == 0;
  if (!ok) ::unlink(temp.c_str());
  return ok;
}

}  // namespace vko
