#include "frame/program.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "frame/error_handler.h"
#include "frame/transfer.h"
#include "platform/config.h"
#include "platform/exec_chainer.h"
#include "platform/kernel_factory.h"
#include "platform/posix_dos.h"
#include "platform/session.h"

namespace vko {

namespace {

std::string Described(const RunTimeError& error) {
  std::string text = "run-time error " + std::to_string(error.number);
  if (!error.detail.empty()) text += " (" + error.detail + ")";
  return text;
}

// The error handler, guarded: a second run-time error while reporting the
// first (a printer that fails again) is told on standard error.
void Report(ModuleFrame& frame, const RunTimeError& error) {
  try {
    ErrorHandler(frame, error);
  } catch (const RunTimeError& again) {
    std::cerr << frame.spec().programFile << ": " << Described(again) << " while reporting "
              << Described(error) << "\n";
  }
}

int Leave(ModuleFrame& frame, const ModuleHooks& hooks) {
  if (hooks.exitPath) {
    try {
      return hooks.exitPath();
    } catch (const RunTimeError& error) {
      Report(frame, error);
    }
  }
  try {
    return TransferStep(frame, hooks.exitPath ? TransferVariant::kShort : frame.spec().transfer);
  } catch (const RunTimeError& error) {
    std::cerr << frame.spec().programFile << ": " << Described(error) << " on the way out\n";
    return kStatusFailed;
  }
}

void CloseAfterKeysRanOut(ModuleFrame& frame, const KeysExhausted& why) {
  try {
    frame.CloseForEnd();
  } catch (const RunTimeError& error) {
    std::cerr << frame.spec().programFile << ": " << Described(error) << " while closing\n";
  }
  std::cerr << frame.spec().programFile << ": " << why.reason
            << "; ending without starting another program.\n";
}

}  // namespace

int RunModule(ModuleFrame& frame, const ModuleHooks& hooks) {
  if (hooks.close) frame.SetCloseHook(hooks.close);
  try {
    frame.AttachKernel();
    try {
      if (hooks.setUp) hooks.setUp();
      if (frame.spec().restarts && frame.RestartIfAsked()) return 0;
      frame.LoadMessages();
      return hooks.work ? hooks.work() : TransferStep(frame, frame.spec().transfer);
    } catch (const RunTimeError& error) {
      if (!frame.messagesLoaded()) {
        std::cerr << frame.spec().programFile << ": the message file " << kMessageFileName
                  << " cannot be read (" << Described(error) << "); check the program directory.\n";
        frame.CloseForEnd();
        return kStatusFailed;
      }
      Report(frame, error);
      return Leave(frame, hooks);
    }
  } catch (const KeysExhausted& why) {
    CloseAfterKeysRanOut(frame, why);
    return kStatusKeysExhausted;
  }
}

int RunWithErrorHandler(ModuleFrame& frame, const std::function<int()>& work,
                        const std::function<int()>& exitPath) {
  try {
    return work();
  } catch (const RunTimeError& error) {
    try {
      ErrorHandler(frame, error);
    } catch (const RunTimeError& again) {
      std::cerr << "vko: error " << again.number << " while reporting error " << error.number
                << (error.detail.empty() ? "" : " (" + error.detail + ")") << "\n";
    }
  }
  try {
    return exitPath();
  } catch (const RunTimeError& error) {
    std::cerr << "vko: error " << error.number << " on the way out"
              << (error.detail.empty() ? "" : " (" + error.detail + ")") << "\n";
    return 1;
  }
}

int RunProgram(const ModuleSpec& spec, const std::function<int(ModuleFrame&)>& body) {
  const char* name = spec.programFile.c_str();
  DriveConfig config = LoadConfig();
  if (!config.error.empty()) {
    std::cerr << name << ": " << config.error << "\n";
    return 2;
  }
  const char* sessionPath = std::getenv(kSessionVariable);
  std::optional<SessionData> session;
  if (sessionPath != nullptr) session = LoadSession(sessionPath);
  CommonBlock common;
  if (!session || !DeserializeCommonBlock(session->commonBlock, common)) {
    std::cerr << name << ": this program is started from the menu program; run vko.\n";
    return kStatusNoSession;
  }
  // Chaining replaces this process; every return from here leaves the
  // system, and the session ends with it.
  const std::string path = sessionPath;
  struct SessionEnd {
    const std::string& path;
    ~SessionEnd() { std::remove(path.c_str()); }
  } sessionEnd{path};
  std::unique_ptr<Dos> dos = MakePosixDos(config);
  // The screen keeps the size the menu program gave the system at its
  // start, even when the terminal has been resized since.
  config.screenRows = common.screenRows;
  config.screenColumns = common.screenColumns;
  std::string error;
  std::unique_ptr<Kernel> kernel = MakeKernelFromEnvironment(*dos, config, &error, true);
  if (!kernel) {
    std::cerr << name << ": " << error << "\n";
    return 2;
  }
  // The shared area lives on in the session; the edit key codes at its end
  // are this kernel's own.
  std::copy(session->shared.bytes.begin(), session->shared.bytes.begin() + SharedArea::kEditKeys,
            kernel->sharedArea().bytes.begin());
  Kernel* k = kernel.get();
  std::unique_ptr<Chainer> chainer =
      MakeExecChainer(config.ProgramDirectory(), [&common, k, &path]() {
        SessionData data;
        data.shared = k->sharedArea();
        data.commonBlock = SerializeCommonBlock(common);
        return SaveSession(path, data);
      });
  ModuleContext context{*kernel, *dos, common, *chainer};
  ModuleFrame frame(context, spec);
  try {
    return body(frame);
  } catch (const KeysExhausted& why) {
    CloseAfterKeysRanOut(frame, why);
    return kStatusKeysExhausted;
  } catch (const RunTimeError& e) {
    // Outside any error handler (a start-up without RunModule): said plainly
    // instead of ending in an uncaught exception.
    std::cerr << name << ": " << Described(e) << "\n";
    return kStatusFailed;
  }
}

}  // namespace vko
