// Entering the fields of a new record one after another, with the
// interruption menu on Esc: go on entering, or store the record at once with
// the remaining fields left empty; Esc there abandons the record.
#pragma once

#include <functional>
#include <string>

#include "engine/engine.h"
#include "frame/module_frame.h"

namespace vko::quick {

enum class EntryEnd {
  Store,    // every field entered, or the rest left empty on request
  Abandon,  // nothing is to be stored
};

// Asks fields first..last under `title`. `showSoFar(f)` shows the fields
// entered before field f when the user asks to go on.
EntryEnd EnterFields(ModuleFrame& frame, Engine& engine, int first, int last,
                     const std::string& title, const std::function<void(int)>& showSoFar);

}  // namespace vko::quick
