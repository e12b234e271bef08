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

// Parses a script; on a syntax error returns nullopt and sets `error` to a
// sentence naming the problem and its place.
std::optional<std::deque<ScriptKey>> ParseKeyScript(std::string_view script, std::string& error);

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

}  // namespace vko
