// The detail dialogue for detail file k of the master record in hand: find,
// add, first, last, next, previous, change a field, delete. A full detail
// file refuses the add before anything is entered. Returns to the master
// menu after showing the master record again.
#pragma once

#include "engine/records.h"
#include "frame/module_frame.h"

namespace vko::quick {

void RunDetailDialogue(ModuleFrame& frame, Engine& engine, int k);

}  // namespace vko::quick
