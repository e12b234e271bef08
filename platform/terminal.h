// The terminal backend: keys from a terminal in raw mode, the virtual screen
// drawn on its alternate screen.
//
// Invariant: while a Terminal exists the terminal is in raw mode on the
// alternate screen, and on every way out (destruction, exit, an uncaught
// exception, a fatal signal or SIGQUIT, SIGINT/SIGTERM/SIGHUP, SIGTSTP) it is given
// back in the state it was found, even when a parent process stopped first
// and the shell has taken the terminal; on resume after SIGTSTP raw mode
// comes back and the screen is drawn again, once the program is in the
// foreground. The state found is handed down to
// chained programs (environment variable VKO_TERMIOS), so that the last
// program of a chain restores the shell's settings, not a predecessor's raw
// mode. Keys already read and not yet taken are handed down the same way
// (VKO_TYPEAHEAD), with the bytes of a key sequence not finished yet (an Esc
// not yet known to stand alone), so that keys typed ahead survive the start
// of the next program.
//
// A terminal made smaller than the screen (or smaller from the start) shows a
// request to enlarge it until it is large enough again. Each key typed
// meanwhile is thrown away with a bell: it would answer a question the user
// cannot see. Keys read before the request appeared, typed ahead or handed
// down by the program before, are kept and taken once the screen is back.
//
// The first SIGINT, SIGTERM or SIGHUP asks the program to stop: the next key
// wait ends the program as a script that ran out of keys does, closing its
// files. A second one ends it at once.
//
// What the program writes to std::cerr while a Terminal exists is held and
// written after the terminal is given back, so that a last word of the
// program is not lost with the alternate screen.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "platform/display.h"
#include "platform/key_source.h"
#include "platform/result.h"
#include "platform/terminal_keys.h"
#include "platform/terminal_render.h"

namespace vko {

struct TerminalSize {
  int rows = 0;
  int columns = 0;
};

// The size of the terminal on `fd`; nullopt when it is not a terminal.
std::optional<TerminalSize> QueryTerminalSize(int fd);

class Terminal : public KeySource, public Display {
 public:
  // Takes over the terminal on the two descriptors. A problem when they
  // are not a terminal or its modes cannot be set. Only one Terminal exists
  // at a time.
  static Result<std::unique_ptr<Terminal>> Open(int inFd, int outFd);
  ~Terminal() override;
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  char WaitKey() override;
  std::optional<char> PollKey() override;
  void DiscardPending() override;

  void Show(const Screen& screen, bool atKeyWait) override;
  void Bell() override;

 private:
  Terminal(int inFd, int outFd);
  enum class Input { kData, kTimeout, kSignal, kEnd };
  // Reads what the terminal sent; waits up to `timeoutMs` (-1: for ever).
  Input ReadInput(int timeoutMs);
  void HandleSignalsSeen();
  void WriteAll(const std::string& bytes);
  // Keeps VKO_TYPEAHEAD equal to the keys and bytes read and not taken yet.
  void HandDownTypeAhead();
  // While the screen is hidden: the keys decoded beyond the first `kept`
  // are thrown away, a bell for each.
  void RefuseKeysWhileHidden(size_t kept);

  int inFd_;
  int outFd_;
  KeyDecoder decoder_;
  TerminalRenderer renderer_;
  const Screen* lastScreen_ = nullptr;
  std::chrono::steady_clock::time_point lastDrawn_{};   // the last Show that drew
  std::chrono::steady_clock::time_point lastPolled_{};  // the last PollKey that read
  int refusedSeen_ = 0;
  bool tooSmall_ = false;    // the terminal shrank below the screen
  bool handedDown_ = false;  // VKO_TYPEAHEAD is set
};

}  // namespace vko
