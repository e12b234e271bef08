/*
 * Hands RunModule the hooks that make up a menu run; `start.newRun` decides whether the run mode
 * and the common block are set here or kept as they were handed in.
 */
#include "menu/menu_program.h"

#include <ctime>
#include <iostream>

#include "menu/menu.h"
#include "menu/menu_setup.h"
#include "platform/exec_chainer.h"

namespace vko {

const ModuleSpec kMenuSpec{
    .moduleName = "",
    .programFile = "VKO.EXE",
    .highMessages = true,
    .startsRun = true,
};

int RunMenuProgram(ModuleFrame& frame, const ProgramStart& start, const MenuArguments& arguments) {
  const std::string programDir = start.config.ProgramDirectory();
  MenuOptions options;
  // The lambda holds its own copy of the directory, so `options` does not depend on this local.
  options.installed = [programDir](std::string_view program) {
    return ResolveProgram(programDir, program).has_value();
  };
  ModuleHooks hooks;
  hooks.setUp = [&] {
    if (start.newRun) {
      frame.kernel().sharedArea().bytes[SharedArea::kRunModeFlags] = arguments.runMode;
    }
  };
  hooks.work = [&] {
    // This comes before StartMenu because it sets the data drive and the date that the menu's
    // dialogues read.
    if (start.newRun) FillCommonBlock(frame, start.config, std::time(nullptr));
    return StartMenu(frame, options, !start.newRun, arguments.database);
  };
  hooks.exitPath = [&] { return RunMenu(frame, options); };
  hooks.withoutMessages = [&programDir](const RunTimeError& e) {
    std::cerr << "vko: the message file " << kMessageFileName << " cannot be read (error "
              << e.number << "); check the program directory " << programDir << "\n";
    return 2;
  };
  return RunModule(frame, hooks);
}

}  // namespace vko
