// Where the kernel's screen is shown: a terminal, a screen file.
//
// The virtual screen is the truth; a display only ever copies it. The kernel
// hands it the screen after output and before every key wait.
#pragma once

namespace vko {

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
