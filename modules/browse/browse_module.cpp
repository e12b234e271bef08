#include "modules/browse/browse_module.h"

#include "engine/engine.h"
#include "frame/program.h"
#include "modules/browse/browse_messages.h"
#include "modules/browse/browser.h"
#include "platform/run_time_error.h"

namespace vko::browse {

ModuleSpec BrowseSpec() {
  ModuleSpec spec;
  spec.moduleName = "BRWSE";
  spec.programFile = "VKOBRWSE.EXE";
  spec.pageBase = browse_messages::kPageBase;
  spec.transfer = TransferVariant::kFull;
  spec.restarts = true;
  return spec;
}

int RunBrowse(ModuleFrame& frame) {
  Engine engine(frame.dos(), frame.block());
  browse::Browser browser(frame, engine);
  ModuleHooks hooks;
  hooks.work = [&] { return browser.Run(); };
  hooks.exitPath = [&] {
    frame.kernel().PrinterOff();
    try {
      if (engine.isOpen()) engine.CloseDatabase();
    } catch (const RunTimeError&) {
      // The first error is the one reported; the engine releases the files.
    }
    return browser.Closing(false);
  };
  hooks.close = [&] {
    if (engine.isOpen()) engine.CloseDatabase();
    return !(engine.failed() && frame.block().definition.modifiedFlag == "1");
  };
  return RunModule(frame, hooks);
}

}  // namespace vko::browse
