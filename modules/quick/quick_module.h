// The quick module program: one-record-at-a-time maintenance of the current
// database (the record dialogue) and the printed quick list, offered from
// one small main menu. The database stays open from start to end; leaving
// the record dialogue closes and reopens it so that every change is on disk
// before the main menu returns. The module ends through the full transfer
// step; after a run-time error it reports it, closes the database and ends
// the same way. When a key script runs out the database is closed as at a
// normal end and the module ends without chaining.
#pragma once

#include "frame/module_frame.h"

namespace vko::quick {

// Module "QUICK", program "VKOQUICK.EXE", message page 290, full transfer
// step, restarts on request.
extern const ModuleSpec kQuickSpec;

// The module's life in `frame` (built for kQuickSpec), from start-up to the
// transfer step; returns the exit status.
int RunQuick(ModuleFrame& frame);

}  // namespace vko::quick
