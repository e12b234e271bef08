// Making way for a database that `--replace` writes over an existing one of
// the same name: every file of the old one is removed first, so that no
// detail file of the old structure is left beside the new one.
#pragma once

#include <string_view>

#include "platform/dos.h"
#include "platform/result.h"

namespace vko {

// Removes the files of database `base` on `drive` ("B:"), under its lock;
// refused, with nothing removed, while another program has it open.
Status RemoveDatabaseFiles(Dos& dos, std::string_view drive, std::string_view base);

}  // namespace vko
