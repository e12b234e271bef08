// vko: the menu program, the system's front door.
//
//   vko [--database NAME] [--keys FILE] [--automatic | --unattended]
//
// Started by the user, it starts a new run (the common block and the
// kernel's shared area that every module program finds) and shows the menu;
// started again by a module at its end, it picks up that run's session.
#include <cstring>
#include <iostream>

#include "frame/program.h"
#include "menu/menu_program.h"
#include "platform/host_path.h"
#include "platform/kernel_factory.h"

namespace {

constexpr const char* kUsage =
    "usage: vko [--database NAME] [--keys FILE] [--automatic | --unattended]\n"
    "  --database NAME  start with database NAME of the data drive chosen\n"
    "  --keys FILE      take the keys from the key script FILE (a scripted run)\n"
    "  --automatic      an automatic run: the modules skip their confirmations\n"
    "  --unattended     an automatic run with the screen frozen\n";

bool ParseArguments(int argc, char** argv, vko::MenuArguments& arguments, std::string& keys) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if ((arg == "--database" || arg == "--keys") && i + 1 < argc) {
      (arg == "--database" ? arguments.database : keys) = argv[++i];
    } else if (arg == "--automatic") {
      arguments.runMode = 0x01;
    } else if (arg == "--unattended") {
      arguments.runMode = 0x05;
    } else {
      return false;
    }
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
    std::cout << kUsage;
    return 0;
  }
  vko::MenuArguments arguments;
  std::string keys;
  if (!ParseArguments(argc, argv, arguments, keys)) {
    std::cerr << kUsage;
    return 2;
  }
  if (!keys.empty()) {
    vko::StartKeyScript(vko::AbsoluteHostPath(keys));
  }
  return vko::RunProgram(vko::kMenuSpec,
                         [&arguments](vko::ModuleFrame& frame, const vko::ProgramStart& start) {
                           return vko::RunMenuProgram(frame, start, arguments);
                         });
}
