// A database opened for reading as SQL reads it: read-only and locked (so
// that no module changes it meanwhile), and checked, so that nothing is read
// from one marked in use, open in another program or damaged.
#pragma once

#include "engine/read_only.h"
#include "platform/dos.h"
#include "platform/result.h"
#include "values/database_ref.h"

namespace vko::sql {

// Opens `engine` (made over `dos` and `db`) and checks the database. A
// problem names what was found: that another program has it, or the check's
// findings, one a line; the engine is then closed.
// The check alone, of a database whose lock the caller holds.
Status CheckFindings(Dos& dos, const DatabaseRef& db);

Status OpenChecked(ReadOnlyEngine& engine, Dos& dos, const DatabaseRef& db);

}  // namespace vko::sql
