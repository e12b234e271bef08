// The index rebuild module (module name "INX"): after the user confirms, the
// key index of the current database is rebuilt from its master file (see
// engine/repair/index_rebuild.h) with a progress line per master record, and
// the module returns to the menu program. Esc at the start leaves with nothing changed;
// a database open in another program is refused with nothing changed.
//
// The module reads its messages directly from the message file (it has no
// page of its own): 444 (second part: the title), 445-447 (the steps), 448
// (the progress text), 449 (the database is open in another program).
#pragma once

#include "frame/module_frame.h"

namespace vko::indexrebuild {

// The index rebuild module's frame: messages read directly, short transfer.
extern const ModuleSpec kIndexRebuildSpec;

// The whole module, from start-up to the transfer step; returns the exit
// status of the program.
int RunIndexRebuild(ModuleFrame& frame);

}  // namespace vko::indexrebuild
