// The quick module program: one-record-at-a-time maintenance of the current
// database (the record dialogue) and the printed quick list, offered from
// one small main menu. The database stays open from start to end; leaving
// the record dialogue closes and reopens it so that every change is on disk
// before the main menu returns. The module ends through the full transfer
// step; after a run-time error it reports it and ends the same way.
#pragma once

#include <functional>

#include "frame/module_context.h"
#include "modules/quick/quick_ui.h"
#include "platform/run_time_error.h"

namespace vko {

// What the module needs from the frame of the program it runs in.
struct QuickFrame {
  quick::MessageLookup messages;
  std::function<void(const RunTimeError&)> errorHandler;
  // The full transfer step: asks for the next module and chains to it.
  std::function<void()> transferStep;
};

int RunQuick(ModuleContext& context, const QuickFrame& frame);

}  // namespace vko
