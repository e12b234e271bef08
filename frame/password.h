// Typing a database password, for the menu program when a protected
// database is chosen and for the utility before it shows or changes one:
// eight keys, each shown as "X". A blank and the keys with codes 65 to 122
// are taken; Esc gives up; any other key sounds the bell and is taken again.
// The typed keys are never shown, printed or kept anywhere but in the
// returned text.
//
// The stored password kNoPassword (values/database_definition.h) means the
// database has none. AskPassword is the one prompt with its tries: the
// module's wrong-password note above the entry line after each failure, and
// after kPasswordTries failures the refusal, which the caller shows once it
// has let go of what the protected database gave it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "frame/module_frame.h"
#include "platform/kernel.h"
#include "values/database_definition.h"

namespace vko {

inline constexpr int kPasswordLength = 8;

bool IsPasswordKey(unsigned char key);

// The eight keys typed, or nothing when `escapeMarker` came first.
std::optional<std::string> ReadPassword(Kernel& kernel, std::string_view escapeMarker);

inline constexpr int kPasswordTries = 3;

// The asking module's own message numbers.
struct PasswordMessages {
  int entry = 0;  // asks for the password
  int wrong = 0;  // says the last one was wrong
};

enum class PasswordAnswer { Given, GaveUp, Refused };

// Asks in the prompt area until `password` is typed (Given), Esc gives up
// (GaveUp) or kPasswordTries wrong ones were typed (Refused, nothing shown
// yet: see ShowPasswordRefused).
PasswordAnswer AskPassword(ModuleFrame& frame, std::string_view password,
                           PasswordMessages messages);

// Where the wait for the space bar stands after the refusal.
enum class RefusalWait { SameLine, NextLine };
// The refusal after the last wrong password, then the wait for the space bar.
void ShowPasswordRefused(ModuleFrame& frame, RefusalWait wait);

}  // namespace vko
