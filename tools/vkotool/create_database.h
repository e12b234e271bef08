// Making a new, consistent, empty database from a parsed description: the
// definition file, an empty master file, empty detail files and an empty key
// index (one empty node, rootNode = lastNode = 2).
#pragma once

#include <string>
#include <string_view>

#include "platform/dos.h"
#include "tools/vkotool/description.h"

namespace vko {

// Names the first file of database `base` found on `drive`, or "" when there
// is none: the tool never writes over an existing database.
std::string ExistingDatabaseFile(Dos& dos, std::string_view drive, std::string_view base);

// Writes the files. On a run-time error the files written so far are
// removed again and the error travels on.
void CreateDatabase(Dos& dos, std::string_view drive, const Description& description);

// Today as a stored date, from the host clock.
std::string TodayStoredDate();

}  // namespace vko
