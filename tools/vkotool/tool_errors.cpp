/*
 * Words a run-time error for the user by pairing a phrase chosen from its number with the detail
 * it carries, if there is one.
 */
#include "tools/vkotool/tool_errors.h"

namespace vko {

std::string DescribeRunTimeError(const RunTimeError& e) {
  // Stays for a number with no case below; the number is still printed, so such errors can be told
  // apart.
  const char* what = "run-time error";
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
  const std::string number = "error " + std::to_string(e.number);
  // With no detail the phrase leads, as in "file not found (error 53)".
  if (e.detail.empty()) return std::string(what) + " (" + number + ")";
  return e.detail + " (" + what + ", " + number + ")";
}

}  // namespace vko
