// The statistics module (module name "DUMP", program "VKODUMP.EXE", page of
// base 513): reports on the current database without changing it (see
// report_dialogue.h). The menu offers A (the definition), B (every entry)
// and C (the dump); A and B ask whether the report goes to the screen or the
// printer, B first which detail files it includes. Esc at the menu, and an
// aborted entry listing, leave the module by the short transfer step. A
// database marked in use or open in another program is refused.
#pragma once

#include "frame/module_frame.h"

namespace vko::statistics {

// The statistics module's frame: page 513, the short transfer.
extern const ModuleSpec kStatisticsSpec;

// The whole module, from start-up to the transfer step; returns the exit
// status of the program.
int RunStatistics(ModuleFrame& frame);

}  // namespace vko::statistics
