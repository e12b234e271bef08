/*
 * Carries values to the next program through environment variables, either set at once or computed
 * from registered functions just before the start.
 */
#include "platform/hand_down.h"

#include <cstdlib>
#include <map>

namespace vko {
namespace {

// Created at first use, so it can be called even while other static objects are being initialized.
std::map<HandedDown, std::function<std::string()>>& WhenNextStarts() {
  static std::map<HandedDown, std::function<std::string()>> values;
  return values;
}

}  // namespace

const char* VariableOf(HandedDown what) {
  switch (what) {
    case HandedDown::kSession: return "VKO_SESSION";
    case HandedDown::kSessionToken: return "VKO_SESSION_TOKEN";
    case HandedDown::kKeys: return "VKO_KEYS";
    case HandedDown::kKeysUsed: return "VKO_KEYS_USED";
    case HandedDown::kTypeAhead: return "VKO_TYPEAHEAD";
    case HandedDown::kTermios: return "VKO_TERMIOS";
  }
  return "";
}

std::optional<std::string> HandedDownValue(HandedDown what) {
  return EnvironmentSetting(VariableOf(what));
}

bool HandDown(HandedDown what, const std::string& value) {
  return ::setenv(VariableOf(what), value.c_str(), 1) == 0;
}

void StopHandingDown(HandedDown what) { ::unsetenv(VariableOf(what)); }

// The function runs later, so whatever it refers to must live until it is replaced or removed.
void HandDownWhenNextStarts(HandedDown what, std::function<std::string()> value) {
  WhenNextStarts()[what] = std::move(value);
}

void StopHandingDownWhenNextStarts(HandedDown what) { WhenNextStarts().erase(what); }

bool HandDownBeforeNextProgram() {
  bool ok = true;
  // HandDown stands before "&& ok" so that one failure does not keep the remaining values from
  // being set.
  for (const auto& [what, value] : WhenNextStarts()) ok = HandDown(what, value()) && ok;
  return ok;
}

std::optional<std::string> EnvironmentSetting(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || *value == '\0') return std::nullopt;
  return std::string(value);
}

}  // namespace vko
