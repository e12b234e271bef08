// The kernel's shared area: bytes every module reads in place.
//
//   18h      runModeFlags: bit 0 automatic run, bits 0 and 2 unattended run
//   2Ch      drive of the last device error (0 = A:)
//   2Dh      error flags byte of that device error
//   2Eh-2Fh  device error code word
//   30h-33h  device-error handler saved by the first module that attached
//            (offset word, segment word; 0 = none saved yet)
//   151h-15Fh the key codes ReadKey returns for the 15 special editing keys
//
// It lives in the session file so that it survives chaining, as the
// resident kernel's memory did.
#pragma once

#include <array>
#include <cstdint>

namespace vko {

struct SharedArea {
  static constexpr int kSize = 0x160;
  static constexpr int kRunModeFlags = 0x18;
  static constexpr int kErrorDrive = 0x2C;
  static constexpr int kErrorFlags = 0x2D;
  static constexpr int kErrorCode = 0x2E;
  static constexpr int kSavedHandler = 0x30;
  static constexpr int kEditKeys = 0x151;

  std::array<uint8_t, kSize> bytes{};

  uint8_t runModeFlags() const { return bytes[kRunModeFlags]; }
  bool automaticRun() const { return (bytes[kRunModeFlags] & 1) != 0; }
  bool unattendedRun() const { return (bytes[kRunModeFlags] & 5) == 5; }
  bool automaticVisible() const { return (bytes[kRunModeFlags] & 5) == 1; }
};

}  // namespace vko
