// Run-time errors of the system, numbered as the classic BASIC run-time did.
//
// A failure of the operating system (or a damaged file found by the engine)
// travels as one exception type carrying the error number, the place it was
// raised, for device errors the drive and, when the error concerns one file,
// that file's DOS name. Each module program catches it in exactly one place
// and runs its error handler. Ordinary results and statuses are return
// values, never exceptions.
#pragma once

#include <string>

namespace vko {

enum ErrorNumber : int {
  kBadFileNumber = 52,  // bad file name or number: a name that could leave its drive
  kFileNotFound = 53,
  kDeviceIo = 57,  // I/O error on a printer or pipe
  kDiskFull = 61,
  kInputPastEnd = 62,
  kBadFileName = 64,   // a malformed DOS name
  kTooManyFiles = 67,  // no file handle left
  kPermissionDenied = 70,
  kDiskNotReady = 71,  // a drive mapped to a missing directory
  kDeviceError = 72,   // disk-media error; also an unmapped drive letter
  kPathFileAccess = 75,
  kPathNotFound = 76,
};

struct RunTimeError {
  int number = 0;
  int place = 0;          // location number shown by the error handler
  int drive = -1;         // 0 = A:, for device errors; -1 when none applies
  std::string detail;     // plain words for logs and tests; never shown as is
  std::string file = {};  // the DOS name of the file concerned ("B:SHOP.DA1"), or empty
  // Where on this machine: a printer's destination (57), a drive's
  // directory (71); empty when none applies.
  std::string where = {};
};

// Raises a run-time error. `place` is any stable location number.
[[noreturn]] inline void Raise(int number, int place, std::string detail = {}, int drive = -1) {
  throw RunTimeError{number, place, drive, std::move(detail), {}};
}

// Raises a run-time error that concerns the file `file`, given by its DOS name.
[[noreturn]] inline void RaiseOnFile(int number, int place, std::string file,
                                     std::string detail = {}, int drive = -1) {
  throw RunTimeError{number, place, drive, std::move(detail), std::move(file)};
}

// Thrown by a key wait when no key will come: the key script has run out,
// the user interrupted the program (Ctrl+C) or the terminal went away. Every
// key wait is a safe point, so the program closes what it has open and ends
// with status 3 without chaining; `reason` says which, for standard error.
struct KeysExhausted {
  const char* reason = "the key script has run out";
};

}  // namespace vko
