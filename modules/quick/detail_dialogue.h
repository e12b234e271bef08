// The detail dialogue for detail file k of the master record in hand: find,
// add, first, last, next, previous, change a field, delete. A full detail
// file refuses the add before anything is entered. Returns to the master
// menu after showing the master record again.
#pragma once

#include "engine/engine.h"
#include "frame/module_frame.h"
#include "platform/space_budget.h"

namespace vko::quick {

// `space` is the free space budget of the module's adds (space_budget.h).
void RunDetailDialogue(ModuleFrame& frame, Engine& engine, int k, SpaceBudget& space);

}  // namespace vko::quick
