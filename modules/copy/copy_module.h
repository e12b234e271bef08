// The copy module program: imports records into the current database from a
// file another program wrote, as a copy specification says. The dialogue
// chooses the specification (it must be for this database and fit it), asks
// whether to print the log and on which drive the input is, chooses the
// input, checks the first line of a format-1 input against the columns,
// runs the import (the interrupt key of message 11 asks whether to go on)
// with its log on the screen, and shows the counts. The module ends
// through the full transfer step; after a run-time error the handler
// reports it and the module ends the same way, the database closed.
#pragma once

#include "frame/module_frame.h"

namespace vko::copy {

// Module "COPY2", program "VKOCOPY2.EXE", message page 513, full transfer
// step, restarts on request.
extern const ModuleSpec kCopyModuleSpec;

// The module's life in `frame` (built for kCopyModuleSpec); returns the exit status.
int RunCopyModule(ModuleFrame& frame);

}  // namespace vko::copy
