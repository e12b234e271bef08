/*
 * Collects accepted keys until there are eight, echoing an X for each; the escape marker ends the
 * entry at once and drops what was typed.
 */
#include "frame/password.h"

namespace vko {

bool IsPasswordKey(unsigned char key) { return key == ' ' || (key >= 65 && key <= 122); }

std::optional<std::string> ReadPassword(Kernel& kernel, std::string_view escapeMarker) {
  std::string typed;
  while (typed.size() < static_cast<size_t>(kPasswordLength)) {
    const std::string key = kernel.ReadKey();
    if (key == escapeMarker) return std::nullopt;
    if (key.size() != 1 || !IsPasswordKey(static_cast<unsigned char>(key[0]))) {
      // A refused key adds nothing to the text, so the loop waits for the same position again.
      kernel.ShowText("\a");
      continue;
    }
    typed += key;
    kernel.ShowText("X");
  }
  return typed;
}

}  // namespace vko
