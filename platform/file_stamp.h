// What tells whether a file changed, read with one look at it: its size,
// modification time and file number, as a text that differs when one of
// them does. For readers that keep what they read between uses.
#pragma once

#include <optional>
#include <string>

namespace vko {

// nullopt when the file cannot be looked at (gone, no permission).
std::optional<std::string> FileStamp(const std::string& path);

}  // namespace vko
