#include "tools/vkotool/tool_errors.h"

namespace vko {

std::string DescribeRunTimeError(const RunTimeError& e) {
  const char* what = "run-time error";
  switch (e.number) {
    case kBadFileNumber: what = "bad file name"; break;
    case kFileNotFound: what = "file not found"; break;
    case kDeviceIo: what = "device I/O error"; break;
    case kDiskFull: what = "disk full"; break;
    case kInputPastEnd: what = "input past end of file"; break;
    case kBadFileName: what = "bad file name"; break;
    case kPermissionDenied: what = "permission denied"; break;
    case kDiskNotReady: what = "directory not found (disk not ready)"; break;
    case kDeviceError: what = "device error"; break;
    case kPathFileAccess: what = "path/file access error"; break;
    case kPathNotFound: what = "path not found"; break;
    default: break;
  }
  std::string text = std::string(what) + " (error " + std::to_string(e.number) + ")";
  if (!e.detail.empty()) text += ": " + e.detail;
  return text;
}

}  // namespace vko
