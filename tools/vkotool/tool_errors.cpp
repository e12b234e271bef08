/*
 * Turns a run-time error into one line of text, with drive letters replaced by the directories
 * registered for them. NameToolDrive fills a process-wide table that WithToolPaths reads, and
 * DescribeRunTimeError joins the converted detail with words chosen by error number. A drive has
 * to be named before an error is described, or its letter stays in the text.
 */
#include "tools/vkotool/tool_errors.h"

#include <array>

namespace vko {
namespace {

std::array<std::string, 26>& DriveDirectories() {
  static std::array<std::string, 26> directories;
  return directories;
}

bool IsDriveLetter(char c) { return c >= 'A' && c <= 'Z'; }

}  // namespace

void NameToolDrive(char drive, std::string directory) {
  if (!IsDriveLetter(drive)) return;
  while (directory.size() > 1 && directory.back() == '/') directory.pop_back();
  // Stored without a trailing slash, since WithToolPaths adds its own; a later call for the same
  // drive replaces the directory.
  DriveDirectories()[static_cast<size_t>(drive - 'A')] = std::move(directory);
}

std::string WithToolPaths(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    // "X:" at the start of a word, followed by a name.
    const bool wordStart = i == 0 || text[i - 1] == ' ' || text[i - 1] == '(';
    if (wordStart && i + 2 < text.size() && IsDriveLetter(text[i]) && text[i + 1] == ':' &&
        text[i + 2] != ' ') {
      const std::string& directory = DriveDirectories()[static_cast<size_t>(text[i] - 'A')];
      if (!directory.empty()) {
        // With B named "demo", "B:CUSTOMER.DEF" becomes "demo/CUSTOMER.DEF"; the root gets no
        // second slash. The ++i skips the letter, the loop's own step the colon.
        out += directory == "/" ? "/" : directory + "/";
        ++i;
        continue;
      }
    }
    out += text[i];
  }
  return out;
}

std::string DescribeRunTimeError(const RunTimeError& e) {
  const char* what = nullptr;
  switch (e.number) {
    case kBadFileNumber: what = "bad file name"; break;
    case kFileNotFound: what = "file not found"; break;
    case kDeviceIo: what = "device I/O error"; break;
    case kDiskFull: what = "disk full"; break;
    case kInputPastEnd: what = "input past end of file"; break;
    case kBadFileName: what = "bad file name"; break;
    case kPermissionDenied: what = "permission denied"; break;
    case kDiskNotReady: what = "disk not ready"; break;
    case kDeviceError: what = "device error"; break;
    case kPathFileAccess: what = "path/file access error"; break;
    case kPathNotFound: what = "path not found"; break;
    default: break;
  }
  // Only an error without words of its own is given its number.
  const std::string kind =
      what != nullptr ? std::string(what) : "run-time error " + std::to_string(e.number);
  if (e.detail.empty()) return kind;
  // The blank is looked for in e.detail, because a directory such as "my data" would make a bare
  // name look like words.
  const std::string detail = WithToolPaths(e.detail);
  // A detail of several words says what happened; a bare name needs the kind.
  if (e.detail.find(' ') != std::string::npos) return detail;
  return detail + ": " + kind;
}

}  // namespace vko
