// One-byte key codes returned by the kernel's key services.
//
// Printable keys arrive as their PC character set byte. Special keys arrive
// as control codes that no typed character produces. The browse module reads
// the editing keys from the shared area (offsets 151h-15Fh), in the order of
// kEditKeys, whose place gives each key its editing action: left, next
// field, previous field, right, delete left, insert, then the further keys.
#pragma once

#include <array>
#include <cstdint>

namespace vko::keys {

inline constexpr char kEnter = 13;
inline constexpr char kEsc = 27;
inline constexpr char kBackspace = 8;
inline constexpr char kTab = 9;
inline constexpr char kUp = 5;
inline constexpr char kDown = 24;
inline constexpr char kLeft = 19;
inline constexpr char kRight = 4;
inline constexpr char kHome = 1;
inline constexpr char kEnd = 6;
inline constexpr char kIns = 22;
inline constexpr char kDel = 7;
inline constexpr char kPageUp = 18;
inline constexpr char kPageDown = 3;
inline constexpr char kBackTab = 15;
inline constexpr char kCtrlLeft = 26;
inline constexpr char kCtrlRight = 2;
// Ctrl+K: in the field editor, clears the field from the cursor to its end.
inline constexpr char kClearToEnd = 11;
// F1, the help key: a code no typed character gives (the terminal drops the
// control bytes 1Ch-1Fh).
inline constexpr char kF1 = 28;

// The 15 special editing keys, in shared-area order (151h..15Fh).
inline constexpr std::array<char, 15> kEditKeys = {
    kLeft, kDown, kUp,      kRight,  kBackspace, kIns,      kHome,     kEnd,
    kDel,  kTab,  kBackTab, kPageUp, kPageDown,  kCtrlLeft, kCtrlRight};

}  // namespace vko::keys
