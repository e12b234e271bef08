#include "frame/program.h"

#include <algorithm>
#include <cstdio>
#include <iostream>

#include "frame/error_handler.h"
#include "frame/transfer.h"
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
    std::cerr << SignatureOf(frame.spec()) << ": " << Described(again) << " while reporting "
              << Described(error) << "\n";
  }
}

int Leave(ModuleFrame& frame, const ModuleHooks& hooks) {
  const bool ownWayOut = hooks.exitPath || hooks.beforeExit;
  if (ownWayOut) {
    try {
      if (hooks.exitPath) return hooks.exitPath();
      hooks.beforeExit();
      return TransferStep(frame, frame.spec().transfer);
    } catch (const RunTimeError& error) {
      Report(frame, error);
    }
  }
  try {
    return TransferStep(frame, ownWayOut ? TransferVariant::kShort : frame.spec().transfer);
  } catch (const RunTimeError& error) {
    std::cerr << SignatureOf(frame.spec()) << ": " << Described(error) << " on the way out\n";
    return kStatusFailed;
  }
}

// Closes the program's files as at a normal end and says why the program
// ends; returns the exit status.
int CloseAfterKeysRanOut(ModuleFrame& frame, const KeysExhausted& why) {
  const std::string name = SignatureOf(frame.spec());
  // The menu program is the end of every chain; a module would have
  // started the next program.
  std::cerr << name << ": " << why.reason
            << (frame.spec().startsRun ? "; ending.\n"
                                       : "; ending without starting another program.\n");
  bool clean = false;
  try {
    clean = frame.CloseForEnd();
  } catch (const RunTimeError& error) {
    std::cerr << name << ": " << Described(error) << " while closing.\n";
  }
  if (clean) return kStatusKeysExhausted;
  std::cerr << name
            << ": the database was not closed cleanly and stays marked in use; "
               "R (Recover) in the menu repairs it.\n";
  return kStatusNotClosedCleanly;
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
        frame.CloseForEnd();
        if (hooks.withoutMessages) return hooks.withoutMessages(error);
        const std::string& dir = frame.context().programDirectory;
        std::cerr << SignatureOf(frame.spec()) << ": the message file " << kMessageFileName
                  << (error.number == kFileNotFound ? " is missing" : " cannot be read") << " ("
                  << Described(error) << "); it was looked for in the program directory"
                  << (dir.empty() ? std::string() : " " + dir) << ".\n";
        return kStatusFailed;
      }
      Report(frame, error);
      return Leave(frame, hooks);
    }
  } catch (const KeysExhausted& why) {
    return CloseAfterKeysRanOut(frame, why);
  }
}

int RunProgram(const ModuleSpec& spec,
               const std::function<int(ModuleFrame&, const ProgramStart&)>& body) {
  const std::string name = SignatureOf(spec);
  DriveConfig config = LoadConfig();
  if (!config.error.empty()) {
    std::cerr << name << ": " << config.error << "\n";
    return 2;
  }
  // The session handed down by the program before, or a new run's.
  std::string path = HandedDownSessionPath();
  std::optional<SessionData> session;
  std::string refused;  // why the session handed down is not taken up
  if (!path.empty()) {
    Result<SessionData> loaded = LoadSession(path);
    if (loaded)
      session = std::move(loaded).value();
    else
      refused = loaded.problem();
  }
  CommonBlock common;
  const bool handedDown = session && DeserializeCommonBlock(session->commonBlock, common);
  if (!handedDown) {
    if (!spec.startsRun) {
      if (!refused.empty()) std::cerr << name << ": " << refused << ".\n";
      std::cerr << name << ": this program is started from the menu program; run vko.\n";
      return kStatusNoSession;
    }
    common = CommonBlock{};
    path = NewSessionForThisRun();
    if (path.empty()) {
      std::cerr << name << ": cannot create the session file\n";
      return 2;
    }
  }
  // Chaining replaces this process; every return from here leaves the
  // system, and the session ends with it.
  struct SessionEnd {
    const std::string& path;
    ~SessionEnd() { std::remove(path.c_str()); }
  } sessionEnd{path};
  std::unique_ptr<Dos> dos = MakePosixDos(config);
  if (handedDown) {
    // The screen keeps the size the run started with, even when the
    // terminal has been resized since.
    config.screenRows = common.screenRows;
    config.screenColumns = common.screenColumns;
  }
  Result<std::unique_ptr<Kernel>> made = MakeKernelFromEnvironment(*dos, config, handedDown);
  if (!made) {
    std::cerr << name << ": " << made.problem() << "\n";
    return 2;
  }
  std::unique_ptr<Kernel> kernel = std::move(made).value();
  if (handedDown) {
    // The shared area lives on in the session; the edit key codes at its
    // end are this kernel's own.
    std::copy(session->shared.bytes.begin(), session->shared.bytes.begin() + SharedArea::kEditKeys,
              kernel->sharedArea().bytes.begin());
  }
  Kernel* k = kernel.get();
  std::unique_ptr<Chainer> chainer =
      MakeExecChainer(config.ProgramDirectory(), [&common, k, &path]() {
        SessionData data;
        data.shared = k->sharedArea();
        data.commonBlock = SerializeCommonBlock(common);
        return SaveSession(path, data);
      });
  ModuleContext context{
      *kernel, *dos, common, *chainer, config.ProgramDirectory(), config.exportCharset};
  ModuleFrame frame(context, spec);
  try {
    return body(frame, ProgramStart{config, !handedDown});
  } catch (const KeysExhausted& why) {
    return CloseAfterKeysRanOut(frame, why);
  } catch (const RunTimeError& e) {
    // Outside any error handler (a start-up without RunModule): said plainly
    // instead of ending in an uncaught exception.
    std::cerr << name << ": " << Described(e) << "\n";
    return kStatusFailed;
  }
}

int RunProgram(const ModuleSpec& spec, int (*module)(ModuleFrame&)) {
  return RunProgram(spec,
                    [module](ModuleFrame& frame, const ProgramStart&) { return module(frame); });
}

}  // namespace vko
