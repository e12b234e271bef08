/*
 * Collects a password of exactly kPasswordLength accepted keys, echoing X for each.
 */
#include "modules/utility/password.h"

namespace vko {

bool IsPasswordKey(unsigned char key) { return key == ' ' || (key >= 65 && key <= 122); }

std::string ReadPassword(Kernel& kernel) {
  std::string typed;
  while (typed.size() < static_cast<size_t>(kPasswordLength)) {
    const std::string key = kernel.ReadKey();
    // A rejected key, such as '7' (55), adds nothing, so the loop asks again.
    if (key.size() != 1 || !IsPasswordKey(static_cast<unsigned char>(key[0]))) {
      kernel.ShowText("\a");
      continue;
    }
    typed += key;
    kernel.ShowText("X");
  }
  return typed;
}

}  // namespace vko
