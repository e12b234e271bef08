// Decoding of the bytes a terminal sends into the kernel's key codes.
//
// Escape sequences in both the CSI ("ESC [") and the SS3 ("ESC O") form
// become the special keys of platform/keys.h; function keys and sequences
// without a key code are dropped whole. A lone Esc is only known as such
// when no further byte follows within a short time: the reader then calls
// Timeout(). UTF-8 characters become their PC character byte; characters
// outside the PC set are dropped and counted as refused. Control bytes pass
// as they are (the key codes are the classic control-key diamond), except
// that DEL and BS are Backspace and LF is Enter.
#pragma once

#include <cstddef>
#include <deque>
#include <optional>
#include <string>

namespace vko {

class KeyDecoder {
 public:
  void Feed(unsigned char byte);
  // No byte came for a while: an unfinished sequence ends here.
  void Timeout();
  // The next decoded key, if any.
  std::optional<char> Next();
  // True while bytes of an unfinished sequence are held.
  bool incomplete() const { return !pending_.empty(); }
  // Characters the PC character set has no byte for.
  int refused() const { return refused_; }
  // The bytes of the sequence not finished yet (empty when none).
  const std::string& Unfinished() const { return pending_; }
  // Keys decoded and not taken yet, oldest first.
  std::string Queued() const { return std::string(keys_.begin(), keys_.end()); }
  // Puts `key` behind the keys decoded so far.
  void Push(char key) { keys_.push_back(key); }
  // How many keys are decoded and not taken yet.
  size_t queuedCount() const { return keys_.size(); }
  // Throws away the newest keys until `count` are left.
  void KeepOldest(size_t count) {
    while (keys_.size() > count) keys_.pop_back();
  }
  void Clear() {
    pending_.clear();
    keys_.clear();
  }

 private:
  void FinishEscape();
  void FinishUtf8();

  std::string pending_;
  std::deque<char> keys_;
  int refused_ = 0;
};

}  // namespace vko
