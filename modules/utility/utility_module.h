// The utility module ("VKOUTIL.EXE", message page 769): lists program files,
// work files and database files, deletes a work file or a whole database,
// checks and sets a database's password, prints a numbered test page.
//
// The database and data drive found on arrival are given back when the
// module is left, so that the next program finds the current database where
// it was; only deleting that very database (action E) leaves none chosen.
// Esc goes back at every question, the password keys included (a password
// given up is no failure). A database marked in use (changed and never
// closed) and the third wrong password end the module; one open in another
// program ends only the action. The module always ends by the short transfer
// step to the menu program.
#pragma once

#include "frame/module_frame.h"

namespace vko::utility {

// The utility module's frame: page 769, the short transfer, restarts.
extern const ModuleSpec kUtilitySpec;

// The whole module, from start-up to the transfer step; returns the exit
// status of the program.
int RunUtility(ModuleFrame& frame);

}  // namespace vko::utility
