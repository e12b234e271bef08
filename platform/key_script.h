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

#include <deque>
#include <optional>
#include <string>
#include <string_view>

#include "platform/key_source.h"

namespace vko {

struct ScriptKey {
  char code;
  bool typedAhead;
};

// The key of `script` at byte `at`, with `at` moved past it (and past the
// line ends and {Poll} marks before it); nullopt at the end of the script,
// and on a syntax error, which sets `error` to a sentence naming the problem
// and its place.
std::optional<ScriptKey> NextScriptKey(std::string_view script, size_t& at, std::string& error);

// Parses a script; on a syntax error returns nullopt and sets `error` as
// NextScriptKey does.
std::optional<std::deque<ScriptKey>> ParseKeyScript(std::string_view script, std::string& error);
// The number of keys of a script, or nullopt with `error` set.
std::optional<size_t> CountScriptKeys(std::string_view script, std::string& error);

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

  size_t remaining() const { return keys_.size(); }

 private:
  std::deque<ScriptKey> keys_;
};

// The keys of a script that was checked whole (CountScriptKeys), decoded
// from its text one at a time as they are taken: a long script costs its
// text and no more.
class ScriptTextKeys : public KeySource {
 public:
  ScriptTextKeys(std::string script, size_t count);
  // The `count` keys of `script` from byte `at` on (a key's first byte).
  ScriptTextKeys(std::string script, size_t count, size_t at);

  char WaitKey() override;
  std::optional<char> PollKey() override;
  void DiscardPending() override {}  // as ScriptKeys: nothing is dropped

  // Takes `count` keys without answering any wait (those a predecessor used).
  void Skip(size_t count);
  size_t remaining() const { return remaining_; }
  // The byte where the next key starts (the script's size after the last).
  size_t offset() const { return nextAt_; }

 private:
  void Decode();
  char Take();

  std::string script_;
  size_t at_ = 0;
  size_t nextAt_ = 0;
  size_t remaining_;
  std::optional<ScriptKey> next_;  // the key the next wait or poll takes
};

}  // namespace vko
