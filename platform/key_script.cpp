#include "platform/key_script.h"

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

}  // namespace

std::optional<std::deque<ScriptKey>> ParseKeyScript(std::string_view script, std::string& error) {
  std::deque<ScriptKey> keys;
  bool ahead = false;
  auto add = [&](char code) {
    keys.push_back({code, ahead});
    ahead = false;
  };
  size_t i = 0;
  while (i < script.size()) {
    unsigned char c = static_cast<unsigned char>(script[i]);
    if (c == '\n' || c == '\r') {
      ++i;
    } else if (c == '{') {
      if (i + 1 < script.size() && script[i + 1] == '{') {
        add('{');
        i += 2;
        continue;
      }
      size_t close = script.find('}', i);
      if (close == std::string_view::npos) {
        error = "unclosed key name" + Place(i);
        return std::nullopt;
      }
      std::string_view name = script.substr(i + 1, close - i - 1);
      if (name == "Poll") {
        ahead = true;
      } else {
        bool found = false;
        for (const auto& [keyName, code] : kNamedKeys) {
          if (keyName == name) {
            add(code);
            found = true;
            break;
          }
        }
        if (!found) {
          error = "unknown key {" + std::string(name) + "}" + Place(i);
          return std::nullopt;
        }
      }
      i = close + 1;
    } else {
      int len = Utf8SequenceLength(c);
      std::optional<unsigned char> byte;
      if (len > 0 && i + len <= script.size()) byte = Utf8CharToPc(script.substr(i, len));
      if (!byte || *byte < 32) {
        // Control codes are the special keys; the script names them instead.
        error = "character without a printable PC code" + Place(i);
        return std::nullopt;
      }
      add(static_cast<char>(*byte));
      i += len;
    }
  }
  if (ahead) {
    error = "{Poll} at the end of the script marks no key";
    return std::nullopt;
  }
  return keys;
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
