/*
 * Ties one Engine and one Browser to the hooks of RunModule; both are locals that the hooks
 * capture by reference, so they must outlive that call.
 */
#include "modules/browse/browse_module.h"

#include "engine/engine.h"
#include "frame/program.h"
#include "modules/browse/browse_messages.h"
#include "modules/browse/browser.h"
#include "platform/run_time_error.h"

namespace vko::browse {

const ModuleSpec kBrowseSpec{
    .moduleName = "BRWSE",
    .programFile = "VKOBRWSE.EXE",
    .pageBase = browse_messages::kPageBase,
    .transfer = TransferVariant::kFull,
    .restarts = true,
};

int RunBrowse(ModuleFrame& frame) {
  Engine engine(frame.dos(), frame.block());
  browse::Browser browser(frame, engine);
  ModuleHooks hooks;
  hooks.work = [&] { return browser.Run(); };
  hooks.exitPath = [&] {
    frame.kernel().PrinterOff();
    try {
      // The database may not be open yet when the error comes, hence the test before closing.
      if (engine.isOpen()) engine.CloseDatabase();
    } catch (const RunTimeError&) {
      // The first error is the one reported; the engine releases the files.
    }
    return browser.Closing(false);
  };
  hooks.close = [&] {
    if (engine.isOpen()) engine.CloseDatabase();
    // Read after the close, which may still change the flag; the result is false when the engine
    // has failed and the definition is still marked modified.
    return !(engine.failed() && frame.block().definition.modifiedFlag == "1");
  };
  return RunModule(frame, hooks);
}

}  // namespace vko::browse
