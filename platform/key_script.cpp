#include "platform/key_script.h"

#include <algorithm>
#include <array>
#include <stdexcept>
#include <utility>

#include "platform/keys.h"
#include "platform/pc_charset.h"
#include "platform/run_time_error.h"

namespace vko {
namespace {

constexpr std::array<std::pair<std::string_view, char>, 18> kNamedKeys = {{
    {"Enter", keys::kEnter},         {"Esc", keys::kEsc},
    {"Up", keys::kUp},               {"Down", keys::kDown},
    {"Left", keys::kLeft},           {"Right", keys::kRight},
    {"Home", keys::kHome},           {"End", keys::kEnd},
    {"Ins", keys::kIns},             {"Del", keys::kDel},
    {"Backspace", keys::kBackspace}, {"Tab", keys::kTab},
    {"BackTab", keys::kBackTab},     {"PgUp", keys::kPageUp},
    {"PgDn", keys::kPageDown},       {"CtrlLeft", keys::kCtrlLeft},
    {"CtrlRight", keys::kCtrlRight}, {"Space", ' '},
}};

std::string Place(size_t offset) { return " at byte " + std::to_string(offset + 1); }

// The PC code of each ASCII character, -1 where there is none or where the
// character is not a key by itself (controls, the line ends, "{").
struct AsciiKeys {
  std::array<int, 128> code{};
  AsciiKeys() {
    for (int c = 0; c < 128; ++c) {
      const char ch = static_cast<char>(c);
      const std::optional<unsigned char> byte = Utf8CharToPc(std::string_view(&ch, 1));
      code[static_cast<size_t>(c)] = c != '{' && byte && *byte >= 32 ? *byte : -1;
    }
  }
};

// Made at start-up: every key taken reads it.
const AsciiKeys kAsciiKeys;

const AsciiKeys& Ascii() { return kAsciiKeys; }

// Everything but a plain character, which NextScriptKey takes itself.
std::optional<ScriptKey> NextOtherKey(std::string_view script, size_t& at, std::string& error) {
  const AsciiKeys& ascii = Ascii();
  bool ahead = false;
  while (at < script.size()) {
    const unsigned char c = static_cast<unsigned char>(script[at]);
    if (c < 128 && ascii.code[c] >= 0) {
      ++at;
      return ScriptKey{static_cast<char>(ascii.code[c]), ahead};
    }
    if (c == '\n' || c == '\r') {
      ++at;
    } else if (c == '{') {
      if (at + 1 < script.size() && script[at + 1] == '{') {
        at += 2;
        return ScriptKey{'{', ahead};
      }
      const size_t close = script.find('}', at);
      if (close == std::string_view::npos) {
        error = "unclosed key name" + Place(at);
        return std::nullopt;
      }
      const std::string_view name = script.substr(at + 1, close - at - 1);
      if (name == "Poll") {
        ahead = true;
        at = close + 1;
        continue;
      }
      for (const auto& [keyName, code] : kNamedKeys) {
        if (keyName == name) {
          at = close + 1;
          return ScriptKey{code, ahead};
        }
      }
      error = "unknown key {" + std::string(name) + "}" + Place(at);
      return std::nullopt;
    } else {
      const int len = Utf8SequenceLength(c);
      std::optional<unsigned char> byte;
      if (len > 0 && at + static_cast<size_t>(len) <= script.size()) {
        byte = Utf8CharToPc(script.substr(at, static_cast<size_t>(len)));
      }
      if (!byte || *byte < 32) {
        // Control codes are the special keys; the script names them instead.
        error = "character without a printable PC code" + Place(at);
        return std::nullopt;
      }
      at += static_cast<size_t>(len);
      return ScriptKey{static_cast<char>(*byte), ahead};
    }
  }
  if (ahead) error = "{Poll} at the end of the script marks no key";
  return std::nullopt;
}

}  // namespace

std::optional<ScriptKey> NextScriptKey(std::string_view script, size_t& at, std::string& error) {
  // Most of a script is plain characters: one table lookup each.
  if (at < script.size()) {
    const unsigned char c = static_cast<unsigned char>(script[at]);
    if (c < 128) {
      const int code = Ascii().code[c];
      if (code >= 0) {
        ++at;
        return ScriptKey{static_cast<char>(code), false};
      }
    }
  }
  return NextOtherKey(script, at, error);
}

std::optional<std::deque<ScriptKey>> ParseKeyScript(std::string_view script, std::string& error) {
  std::deque<ScriptKey> keys;
  size_t at = 0;
  error.clear();
  while (const std::optional<ScriptKey> key = NextScriptKey(script, at, error)) {
    keys.push_back(*key);
  }
  if (!error.empty()) return std::nullopt;
  return keys;
}

std::optional<size_t> CountScriptKeys(std::string_view script, std::string& error) {
  size_t count = 0;
  size_t at = 0;
  error.clear();
  while (NextScriptKey(script, at, error)) ++count;
  if (!error.empty()) return std::nullopt;
  return count;
}

ScriptTextKeys::ScriptTextKeys(std::string script, size_t count)
    : ScriptTextKeys(std::move(script), count, 0) {}

ScriptTextKeys::ScriptTextKeys(std::string script, size_t count, size_t at)
    : script_(std::move(script)), at_(std::min(at, script_.size())), remaining_(count) {
  Decode();
}

void ScriptTextKeys::Decode() {
  nextAt_ = at_;
  std::string error;
  next_ = remaining_ > 0 ? NextScriptKey(script_, at_, error) : std::nullopt;
  if (!next_) remaining_ = 0;
}

void ScriptTextKeys::Skip(size_t count) {
  for (size_t i = 0; i < count && next_; ++i) Take();
}

char ScriptTextKeys::Take() {
  const char code = next_->code;
  --remaining_;
  Decode();
  return code;
}

char ScriptTextKeys::WaitKey() {
  if (!next_) throw KeysExhausted{};
  return Take();
}

std::optional<char> ScriptTextKeys::PollKey() {
  if (!next_ || !next_->typedAhead) return std::nullopt;
  return Take();
}

ScriptKeys ScriptKeys::FromText(std::string_view script) {
  std::string error;
  auto keys = ParseKeyScript(script, error);
  if (!keys) throw std::invalid_argument("key script: " + error);
  return ScriptKeys(std::move(*keys));
}

char ScriptKeys::WaitKey() {
  if (keys_.empty()) throw KeysExhausted{};
  char code = keys_.front().code;
  keys_.pop_front();
  return code;
}

std::optional<char> ScriptKeys::PollKey() {
  if (keys_.empty() || !keys_.front().typedAhead) return std::nullopt;
  char code = keys_.front().code;
  keys_.pop_front();
  return code;
}

}  // namespace vko
