// Typing a database password, for the menu program when a protected
// database is chosen and for the utility before it shows or changes one:
// eight keys, each shown as "X". A blank and the keys with codes 65 to 122
// are taken; Esc gives up; any other key sounds the bell and is taken again.
// The typed keys are never shown, printed or kept anywhere but in the
// returned text.
//
// The stored password kNoPassword (values/database_definition.h) means the
// database has none.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/kernel.h"
#include "values/database_definition.h"

namespace vko {

inline constexpr int kPasswordLength = 8;

bool IsPasswordKey(unsigned char key);

// The eight keys typed, or nothing when `escapeMarker` came first.
std::optional<std::string> ReadPassword(Kernel& kernel, std::string_view escapeMarker);

}  // namespace vko
