// Where the kernel's keys come from: a script or the terminal.
//
// Keys are one-byte codes (platform/keys.h): printable keys as their PC
// character byte, special keys as the control codes defined there.
#pragma once

#include <cstddef>
#include <optional>

namespace vko {

class KeySource {
 public:
  virtual ~KeySource() = default;
  // Waits for the next key. Throws KeysExhausted when no key will ever come.
  virtual char WaitKey() = 0;
  // A key already waiting, if any. Never waits for a key to be typed (at
  // most, briefly, for the rest of a key that has begun to arrive).
  virtual std::optional<char> PollKey() = 0;
  // Drops keys typed ahead.
  virtual void DiscardPending() = 0;
  // Takes at once up to `max` of the keys the next waits would return, as
  // long as they are characters (codes from 32 on), and stores them in
  // `out`; the count taken. Only a source that already holds its keys (a
  // script) has any to give: the others take none.
  virtual size_t TakeCharacters(char* /*out*/, size_t /*max*/) { return 0; }
};

}  // namespace vko
