// A second opinion on a database the integrity check calls clean: the
// engine must open it and walk it without a run-time error, every chain from
// head to tail holding as many records as its master record counts, and the
// key index leading to each master record exactly once.
#pragma once

#include <string>
#include <string_view>

#include "platform/dos.h"

namespace vko::fuzz {

// What the engine found that contradicts a clean check; empty when nothing.
std::string EngineDisagrees(Dos& dos, std::string_view name);

}  // namespace vko::fuzz
