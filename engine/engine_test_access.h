// The engine's own tests look at and bend its key index cursor through
// this, to check the tree a change left and to plant damage; nothing else
// includes it.
#pragma once

#include "engine/engine.h"
#include "engine/engine_state.h"

namespace vko {

struct EngineTestAccess {
  static IndexCursor& Index(Engine& e) { return e.state_.index; }
};

}  // namespace vko
