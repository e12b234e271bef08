// Writing a default screen mask into a database's directory, for
// `vkotool mask` and the demo database.
#pragma once

#include <string>
#include <vector>

#include "platform/dos.h"
#include "platform/result.h"
#include "values/database_definition.h"

namespace vko::mask {

// Writes the default mask of `databaseName` to `file` (a DOS name); returns
// the fields left out as too wide for the screen, or why no mask was made.
Result<std::vector<int>> WriteDefaultMask(Dos& dos, const std::string& file,
                                          const DatabaseDefinition& def,
                                          const std::string& databaseName, int columns, int rows,
                                          const std::string& password);

}  // namespace vko::mask
