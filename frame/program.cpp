#include "frame/program.h"

#include <algorithm>
#include <cstdlib>
#include <iostream>

#include "frame/error_handler.h"
#include "platform/config.h"
#include "platform/exec_chainer.h"
#include "platform/kernel_factory.h"
#include "platform/posix_dos.h"
#include "platform/session.h"

namespace vko {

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
  std::unique_ptr<Dos> dos = MakePosixDos(config);
  std::string error;
  std::unique_ptr<Kernel> kernel = MakeKernelFromEnvironment(*dos, config, &error);
  if (!kernel) {
    std::cerr << name << ": " << error << "\n";
    return 2;
  }
  // The shared area lives on in the session; the edit key codes at its end
  // are this kernel's own.
  std::copy(session->shared.bytes.begin(), session->shared.bytes.begin() + SharedArea::kEditKeys,
            kernel->sharedArea().bytes.begin());
  const std::string path = sessionPath;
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
  } catch (const KeysExhausted&) {
    std::cerr << name << ": the key script has run out; ending without starting another program.\n";
    return kStatusKeysExhausted;
  }
}

}  // namespace vko
