// The link module program: chooses a link specification of the current
// database, the record order, consolidation and the output file, then runs
// the export (export_job.h) with a progress screen that S interrupts. The
// output file is always complete: an interruption or the row limit only
// shortens its rows. A run-time error is reported in the older form (a
// full disk names the output drive) and ends the module; the file keeps the
// rows written before it. The module ends through the full transfer step.
#pragma once

#include "frame/module_frame.h"

namespace vko::link {

// Module "LINK2", program "VKOLINK2.EXE", message page 641, full transfer
// step, older error form.
extern const ModuleSpec kLinkModuleSpec;

int RunLink(ModuleFrame& frame);

}  // namespace vko::link
