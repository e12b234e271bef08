// The utility module ("VKOUTIL.EXE", message page 769): lists program files,
// work files and database files, deletes a work file or a whole database,
// checks and sets a database's password, prints a numbered test page.
//
// The data drive found on arrival is given back when the module is left, so
// that the next program finds the current database where it was; only
// deleting a database or handling a password (actions E and F) leave the
// current database cleared, as they read another database's definition into
// the common block (a deletion declined leaves it as it was). A database that is refused (changed and never closed, or
// open in another program) or whose password is typed wrong three times
// leaves the current database as it was. The module always ends by the short
// transfer step to the menu program.
#pragma once

#include "frame/module_frame.h"

namespace vko {

// The utility module's frame: page 769, the short transfer, restarts.
ModuleSpec UtilitySpec();

// The whole module, from start-up to the transfer step; returns the exit
// status of the program.
int RunUtility(ModuleFrame& frame);

}  // namespace vko
