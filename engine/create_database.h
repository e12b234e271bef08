// Making a new, consistent, empty database: the definition file, an empty
// master file, empty detail files and an empty key index (one empty node,
// rootNode = lastNode = 2).
#pragma once

#include <string>
#include <string_view>

#include "platform/dos.h"
#include "values/database_definition.h"

namespace vko {

// Names the first file of database `base` found on `drive`, or "" when there
// is none: a new database is never written over an existing one.
std::string ExistingDatabaseFile(Dos& dos, std::string_view drive, std::string_view base);

// Writes the files of database `name` on `drive` ("B:") with the definition
// `def`, whose counts and lengths must agree with its field table. On a
// run-time error the files written so far are removed again and the error
// travels on.
void CreateDatabase(Dos& dos, std::string_view drive, std::string_view name,
                    const DatabaseDefinition& def);

// Today as a stored date, from the host clock.
std::string TodayStoredDate();

}  // namespace vko
