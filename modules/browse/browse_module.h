// The browse module program: an extract of the current database shown
// through a screen mask, moved through, searched and edited in place (the
// dialogue is browser.h). After a run-time error the error handler reports
// it, the database is closed and the module ends through its closing
// dialogue; when a key script runs out the database is closed as at a
// normal end.
#pragma once

#include "frame/module_frame.h"

namespace vko::browse {

// Module "BRWSE", program "VKOBRWSE.EXE", message page 385, full transfer
// step, restarts on request.
extern const ModuleSpec kBrowseSpec;

// The module's life in `frame` (built for kBrowseSpec); the exit status.
int RunBrowse(ModuleFrame& frame);

}  // namespace vko::browse
