// Where the kernel's keys come from: a script or the terminal.
//
// Keys are one-byte codes (platform/keys.h): printable keys as their PC
// character byte, special keys as the control codes defined there.
#pragma once

#include <optional>

namespace vko {

class KeySource {
 public:
  virtual ~KeySource() = default;
  // Waits for the next key. Throws KeysExhausted when no key will ever come.
  virtual char WaitKey() = 0;
  // A key already waiting, if any; never blocks.
  virtual std::optional<char> PollKey() = 0;
  // Drops keys typed ahead.
  virtual void DiscardPending() = 0;
};

// Where the kernel's screen is shown: a terminal, a screen file.
class Screen;
class Display {
 public:
  virtual ~Display() = default;
  // Brings the display up to date with `screen`. `atKeyWait` is true when
  // the program is about to wait for a key.
  virtual void Show(const Screen& screen, bool atKeyWait) = 0;
  virtual void Bell() = 0;
  // Whether FreezeScreen holds this display back (a terminal yes; a record
  // of the screens for a script run no).
  virtual bool honoursFreeze() const { return true; }
};

}  // namespace vko
