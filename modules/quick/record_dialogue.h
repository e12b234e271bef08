// The record dialogue: master records found by key (a "*" ends the compared
// prefix), stepped through in key order, added, changed field by field and
// deleted; from a shown master record the detail dialogue of any of its
// detail files.
//
// The master menu has two forms: without a current record it offers find,
// first and add; with one also change, next, delete and the detail files
// (their digits follow the letters). Runs until the user leaves the master
// menu with Esc.
#pragma once

#include "engine/engine.h"
#include "frame/module_frame.h"

namespace vko::quick {

void RunRecordDialogue(ModuleFrame& frame, Engine& engine);

}  // namespace vko::quick
