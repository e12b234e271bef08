// Files the engine writes as a whole (an extract, a browse index): built
// under a work name on the same drive and put in the place of the old file
// in one step, so that a stop at any moment leaves the old file or the whole
// new one, never a mix.
#pragma once

#include <string_view>

#include "platform/dos.h"

namespace vko {

// Writes `bytes` as the file `name` ("B:BYNAME.EXT"), by way of the work file
// of the same base with `workExtension` ("EX$").
void WriteWholeFile(Dos& dos, std::string_view name, std::string_view workExtension,
                    std::string_view bytes);

}  // namespace vko
