// vko: the menu program, the system's front door.
//
//   vko [--database NAME] [--keys FILE] [--automatic | --unattended]
//
// Started by the user, it makes a new session (the common block and the
// kernel's shared area that every module program finds) and shows the menu;
// started again by a module at its end, it picks up that session.
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <iostream>
#include <optional>

#include "frame/common_block.h"
#include "frame/module_frame.h"
#include "menu/menu.h"
#include "menu/menu_setup.h"
#include "platform/config.h"
#include "platform/exec_chainer.h"
#include "platform/kernel_factory.h"
#include "platform/posix_dos.h"
#include "platform/run_time_error.h"
#include "platform/session.h"

namespace {

constexpr const char* kUsage =
    "usage: vko [--database NAME] [--keys FILE] [--automatic | --unattended]\n"
    "  --database NAME  start with database NAME of the data drive chosen\n"
    "  --keys FILE      take the keys from the key script FILE (a scripted run)\n"
    "  --automatic      an automatic run: the modules skip their confirmations\n"
    "  --unattended     an automatic run with the screen frozen\n";

struct Options {
  std::string database;
  std::string keys;
  uint8_t runMode = 0;
};

bool ParseOptions(int argc, char** argv, Options& options) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if ((arg == "--database" || arg == "--keys") && i + 1 < argc) {
      (arg == "--database" ? options.database : options.keys) = argv[++i];
    } else if (arg == "--automatic") {
      options.runMode = 0x01;
    } else if (arg == "--unattended") {
      options.runMode = 0x05;
    } else {
      return false;
    }
  }
  return true;
}

// A new session file in the user's runtime directory.
std::optional<std::string> NewSessionPath() {
  const char* base = std::getenv("XDG_RUNTIME_DIR");
  std::string dir = base != nullptr && *base != '\0' ? base : std::filesystem::temp_directory_path().string();
  std::string pattern = dir + "/vko-session-XXXXXX";
  const int fd = mkstemp(pattern.data());
  if (fd < 0) return std::nullopt;
  close(fd);
  return pattern;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace vko;
  Options options;
  if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
    std::cout << kUsage;
    return 0;
  }
  if (!ParseOptions(argc, argv, options)) {
    std::cerr << kUsage;
    return 2;
  }
  DriveConfig config = LoadConfig();
  if (!config.error.empty()) {
    std::cerr << "vko: " << config.error << "\n";
    return 2;
  }
  if (!options.keys.empty()) {
    std::error_code ec;
    const std::string keys = std::filesystem::absolute(options.keys, ec).string();
    setenv("VKO_KEYS", keys.c_str(), 1);
    unsetenv("VKO_KEYS_USED");
  }

  // A session handed back by a module, or a new one.
  std::optional<SessionData> session;
  CommonBlock common;
  const char* existing = std::getenv(kSessionVariable);
  if (existing != nullptr) session = LoadSession(existing);
  const bool returning = session && DeserializeCommonBlock(session->commonBlock, common);
  std::string sessionPath;
  if (returning) {
    sessionPath = existing;
  } else {
    std::optional<std::string> path = NewSessionPath();
    if (!path) {
      std::cerr << "vko: cannot create the session file\n";
      return 2;
    }
    sessionPath = *path;
    setenv(kSessionVariable, sessionPath.c_str(), 1);
  }
  // Chaining replaces this process; every return from here leaves the
  // system, and the session ends with it.
  struct SessionEnd {
    const std::string& path;
    ~SessionEnd() {
      std::error_code ec;
      std::filesystem::remove(path, ec);
    }
  } sessionEnd{sessionPath};

  std::unique_ptr<Dos> dos = MakePosixDos(config);
  if (returning) {
    // The screen keeps the size the system started with.
    config.screenRows = common.screenRows;
    config.screenColumns = common.screenColumns;
  }
  std::string error;
  std::unique_ptr<Kernel> kernel = MakeKernelFromEnvironment(*dos, config, &error, returning);
  if (!kernel) {
    std::cerr << "vko: " << error << "\n";
    return 2;
  }
  if (returning) {
    std::copy(session->shared.bytes.begin(), session->shared.bytes.begin() + SharedArea::kEditKeys,
              kernel->sharedArea().bytes.begin());
  } else {
    kernel->sharedArea().bytes[SharedArea::kRunModeFlags] = options.runMode;
  }

  Kernel* k = kernel.get();
  std::unique_ptr<Chainer> chainer =
      MakeExecChainer(config.ProgramDirectory(), [&common, k, &sessionPath]() {
        SessionData data;
        data.shared = k->sharedArea();
        data.commonBlock = SerializeCommonBlock(common);
        return SaveSession(sessionPath, data);
      });
  ModuleContext context{*kernel, *dos, common, *chainer};
  ModuleSpec spec;
  spec.moduleName = "";
  spec.programFile = "VKO.EXE";
  spec.highMessages = true;
  ModuleFrame frame(context, spec);

  const std::string programDir = config.ProgramDirectory();
  MenuOptions menuOptions;
  menuOptions.installed = [programDir](std::string_view program) {
    return ResolveProgram(programDir, program).has_value();
  };

  int status = 0;
  try {
    try {
      frame.StartUp();
    } catch (const RunTimeError& e) {
      std::cerr << "vko: the message file " << kMessageFileName << " cannot be read (error "
                << e.number << "); check the program directory " << programDir << "\n";
      return 2;
    }
    if (!returning) FillCommonBlock(frame, config, std::time(nullptr));
    status = StartMenu(frame, menuOptions, returning, options.database);
  } catch (const KeysExhausted& why) {
    std::cerr << "vko: " << why.reason << "; ending.\n";
    status = 3;
  }
  return status;
}
