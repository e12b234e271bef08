// Test support: a module frame over an in-memory drive pair (A: program
// drive holding the built message file, B: data drive), a scripted kernel
// and a recording chainer; and the same for a module run several times.
//
//   FrameFixture f("ABC{Enter}");
//   f.frame.StartUp();
//   ... f.kernel->ScreenText() ... f.chainer.started ...
#pragma once

#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>

#include "frame/common_block.h"
#include "frame/module_frame.h"
#include "frame/program.h"
#include "frame/recording_chainer.h"
#include "platform/hand_down.h"
#include "platform/memory_dos.h"
#include "platform/run_time_error.h"
#include "platform/script_kernel.h"
#include "tests/support/fault_dos.h"
#include "values/dates.h"

namespace vko {

// The message file the build made, or empty when it cannot be read.
inline std::string BuiltMessageFile() {
  const std::string dir = EnvironmentSetting("VKO_PROGRAM_DIR").value_or("bin");
  std::ifstream in(dir + "/VKOMESS.DAM", std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// A common block as the menu program fills it, for tests.
inline CommonBlock TestCommonBlock() {
  CommonBlock c;
  c.monthNames = MonthNamesFromText(kDefaultMonthNames);
  c.todayDate = std::string("\x7A\x0C\x16", 3);  // 22 Dec 2022
  c.driveLetters = "AB";
  c.defaultDrive = "B";
  c.dataDrive = "B:";
  c.unattendedBanner = "Unattended run";
  return c;
}

struct FrameFixture {
  explicit FrameFixture(std::string_view keys, ModuleSpec spec = DefaultSpec(),
                        CommonBlock block = TestCommonBlock(), int rows = 25)
      : dos(std::make_unique<MemoryDos>("AB", 'A')),
        faults(std::make_unique<testing::FaultDos>(*dos)),
        kernel(MakeScriptKernel(*faults, keys, rows)),
        common(std::move(block)),
        context{*kernel, *faults, common, chainer},
        frame(context, std::move(spec)) {
    dos->SetFile("A:VKOMESS.DAM", BuiltMessageFile());
  }

  static ModuleSpec DefaultSpec() {
    ModuleSpec s;
    s.moduleName = "QUICK";
    s.programFile = "VKOQUICK.EXE";
    s.pageBase = 290;
    s.transfer = TransferVariant::kFull;
    s.restarts = true;
    return s;
  }

  void SetRunMode(uint8_t flags) { kernel->sharedArea().bytes[SharedArea::kRunModeFlags] = flags; }
  std::string Screen() const { return kernel->ScreenText(); }
  // Whether the screen shows `text`; trailing blanks are not compared, as
  // the screen text drops them at the end of each row.
  bool Shows(std::string text) const {
    text.erase(text.find_last_not_of(' ') + 1);
    return Screen().find(text) != std::string::npos;
  }

  std::unique_ptr<MemoryDos> dos;
  std::unique_ptr<testing::FaultDos> faults;  // over `dos`: the kernel's and the module's files
  std::unique_ptr<ScriptKernel> kernel;
  CommonBlock common;
  RecordingChainer chainer;
  ModuleContext context;
  ModuleFrame frame;
};

// A module run again and again over one in-memory drive pair (the built
// message file on A:) and one common block; each run has a fresh kernel with
// its own keys, a fresh chainer and a fresh frame, which stay to be looked at.
class ModuleRunFixture {
 public:
  explicit ModuleRunFixture(CommonBlock block = TestCommonBlock())
      : dos("AB", 'A'), common(std::move(block)) {
    dos.SetFile("A:VKOMESS.DAM", BuiltMessageFile());
  }

  // Runs `module` in a frame for `spec` with `keys` (and the run mode flags
  // `runMode`); false when the keys ran out before the module left (it ended
  // with kStatusKeysExhausted).
  bool RunModuleWith(std::string_view keys, ModuleSpec spec,
                     const std::function<int(ModuleFrame&)>& module, uint8_t runMode = 0) {
    frame.reset();
    kernel = MakeScriptKernel(faults, keys);
    kernel->sharedArea().bytes[SharedArea::kRunModeFlags] = runMode;
    chainer = std::make_unique<RecordingChainer>();
    context = std::make_unique<ModuleContext>(ModuleContext{*kernel, faults, common, *chainer});
    frame = std::make_unique<ModuleFrame>(*context, std::move(spec));
    return module(*frame) != kStatusKeysExhausted;
  }

  MemoryDos dos;
  testing::FaultDos faults{dos};  // the kernel's and the module's files
  CommonBlock common;
  std::unique_ptr<ScriptKernel> kernel;
  std::unique_ptr<RecordingChainer> chainer;
  std::unique_ptr<ModuleContext> context;
  std::unique_ptr<ModuleFrame> frame;
};

}  // namespace vko
