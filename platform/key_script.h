// A key script: the keys of a scripted run, written as text.
//
// Syntax: characters stand for themselves (UTF-8, converted to the PC
// character set); named keys in braces: {Enter} {Esc} {Up} {Down} {Left}
// {Right} {Home} {End} {Ins} {Del} {Backspace} {Tab} {BackTab} {PgUp} {PgDn}
// {CtrlLeft} {CtrlRight} {Space}; "{{" is a literal "{". Line ends are
// ignored, so a long script can be spread over lines. {Poll} marks the next
// key as typed ahead: only such keys answer PollKey (an unmarked key is
// waiting for a prompt, not interrupting a run). Key waits take every key in
// order, marked or not.
#pragma once

#include <cstdio>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

#include "platform/key_source.h"
#include "platform/result.h"

namespace vko {

struct ScriptKey {
  char code;
  bool typedAhead;
};

// The text of a key script, read forward a window at a time: a script read
// from a file costs a window of memory, not its size, however long it is.
class ScriptText {
 public:
  // The whole text, held in memory.
  explicit ScriptText(std::string text);
  // The file `path`, read as it is needed, `chunk` bytes at a time; nullopt
  // when it cannot be opened.
  static std::optional<ScriptText> Open(const std::string& path, size_t chunk = 64 * 1024);
  ScriptText(ScriptText&& other) noexcept;
  ScriptText& operator=(ScriptText&& other) noexcept;
  ScriptText(const ScriptText&) = delete;
  ScriptText& operator=(const ScriptText&) = delete;
  ~ScriptText();

  struct Window {
    std::string_view text;  // from the byte asked for on
    bool toEnd = false;     // it runs to the end of the script
  };
  // The text from byte `at` on, at least `want` bytes of it unless the
  // script ends sooner. The view holds until the next call; bytes before
  // `at` may be let go.
  Window From(size_t at, size_t want);
  // The script's length in bytes (a file's, as it was opened).
  size_t size() const { return size_; }
  // The bytes a read from the file asks for at least.
  size_t chunk() const { return chunk_; }
  // The bytes held from `at` on (empty when `at` is not held): the quick
  // look at the keys, without reading or letting go of anything.
  std::string_view HeldFrom(size_t at) const {
    if (at < start_ || at - start_ >= buffer_.size()) return {};
    return std::string_view(buffer_).substr(at - start_);
  }

 private:
  std::string buffer_;  // bytes start_ .. start_ + buffer_.size() of the script
  size_t start_ = 0;
  size_t size_ = 0;
  size_t chunk_ = 0;
  int fd_ = -1;        // -1: buffer_ is the whole text
  bool ended_ = true;  // the buffer reaches the end of the script
};

// The number of keys of `text` from byte `from` on, or the first syntax
// error: a sentence naming the problem and its place (counted from the
// script's first byte).
Result<size_t> CountScriptKeys(ScriptText& text, size_t from);

// The keys of a script, or its first syntax error as CountScriptKeys says it.
Result<std::deque<ScriptKey>> ParseKeyScript(std::string_view script);
// The number of keys of a script, or its first syntax error.
Result<size_t> CountScriptKeys(std::string_view script);

class ScriptKeys : public KeySource {
 public:
  explicit ScriptKeys(std::deque<ScriptKey> keys) : keys_(std::move(keys)) {}
  // Parses `script`; throws std::invalid_argument with the parse error.
  static ScriptKeys FromText(std::string_view script);

  char WaitKey() override;
  std::optional<char> PollKey() override;
  // Script keys are never typed ahead of a prompt by accident, so nothing
  // is dropped: a script says exactly what the user types.
  void DiscardPending() override {}
  size_t TakeCharacters(char* out, size_t max) override;

  size_t remaining() const { return keys_.size(); }

 private:
  std::deque<ScriptKey> keys_;
};

// The keys of a script that was checked (CountScriptKeys), decoded from its
// text one at a time as they are taken: a long script read from a file costs
// a window of its text and no more.
class ScriptTextKeys : public KeySource {
 public:
  ScriptTextKeys(std::string script, size_t count);
  // The `count` keys of `text` from byte `at` on (a key's first byte).
  ScriptTextKeys(ScriptText text, size_t count, size_t at);

  char WaitKey() override;
  std::optional<char> PollKey() override;
  void DiscardPending() override {}  // as ScriptKeys: nothing is dropped
  // Plain ASCII characters come straight from the held text, without a
  // decoding each.
  size_t TakeCharacters(char* out, size_t max) override;

  // Takes `count` keys without answering any wait (those a predecessor used).
  void Skip(size_t count);
  size_t remaining() const { return remaining_; }
  // The byte where the next key starts (the script's size after the last).
  size_t offset() const { return nextAt_; }
  size_t size() const { return text_.size(); }

 private:
  void Decode();
  char Take();

  ScriptText text_;
  size_t at_ = 0;
  size_t nextAt_ = 0;
  size_t remaining_;
  std::optional<ScriptKey> next_;  // the key the next wait or poll takes
};

}  // namespace vko
