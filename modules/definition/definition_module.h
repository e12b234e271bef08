// The definition module (module name "DEF"): changes the structure of the
// current database. The user edits a working copy of the definition in the
// common block (jobs/restructure/working_definition) - the fields of the master record
// or of one detail file, or a new detail file with its fields and ordering -
// with the last changes listed below the menu (ten at most a cycle). Nothing
// on disk changes until the save question is answered yes; the save then
// rewrites the records of the file whose layout changed and puts the new
// definition in place together with them (restructure.h), puts it into the
// common block and returns to the menu program by the short transfer step.
//
// A definition marked in use or damaged is refused before anything is
// asked. A run-time error during the save (a full or missing work drive)
// goes to the error handler with the old definition still in force.
#pragma once

#include "frame/module_frame.h"

namespace vko::definition {

extern const ModuleSpec kDefinitionSpec;

// The whole module, from start-up to the transfer step; returns the exit
// status of the program.
int RunDefinition(ModuleFrame& frame);

}  // namespace vko::definition
