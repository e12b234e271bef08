#include "frame/password.h"

#include "platform/message_numbers.h"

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

PasswordAnswer AskPassword(ModuleFrame& frame, std::string_view password,
                           PasswordMessages messages) {
  for (int failures = 0;;) {
    frame.ClearPromptArea();
    if (failures > 0) {
      frame.ShowMessage(messages.wrong);
      frame.NewLines(1);
    }
    frame.ShowMessage(messages.entry);
    frame.kernel().ShowText(frame.GetMessage(msg::kSpaceBar).second);  // Esc gives up
    const std::optional<std::string> typed =
        ReadPassword(frame.kernel(), frame.common().escapeMarker);
    if (!typed) return PasswordAnswer::GaveUp;
    if (*typed == password) return PasswordAnswer::Given;
    if (++failures == kPasswordTries) return PasswordAnswer::Refused;
  }
}

void ShowPasswordRefused(ModuleFrame& frame, RefusalWait wait) {
  frame.ClearPromptArea();
  frame.ShowMessage(msg::kPasswordRefused);
  if (wait == RefusalWait::NextLine) frame.kernel().NewLine();
  frame.WaitSpace();
}

}  // namespace vko
