// A minimal module program, built only for the end-to-end tests. It starts
// up like a real module (restart check, messages), shows what it found in
// the common block and leaves through the full transfer step. Its program
// file is whatever name it was started under, so a test can install it in
// place of any module.
#include <cctype>
#include <filesystem>
#include <string>

#include "frame/program.h"
#include "frame/transfer.h"

namespace {

int ShowWhatCameAlong(vko::ModuleFrame& frame) {
  vko::Kernel& k = frame.kernel();
  const vko::CommonBlock& c = frame.common();
  k.ClearScreen();
  frame.ShowTitle("Test module " + frame.spec().programFile);
  k.NewLine();
  k.ShowText("database=" + c.databaseName + " drive=" + c.dataDrive +
             " rows=" + std::to_string(c.screenRows) + " entry=" + std::to_string(c.moduleEntry) +
             " masters=" + std::to_string(c.definition.masterCount) +
             " restart=" + std::to_string(c.restartFlag));
  k.NewLine();
  k.ShowText("screen=" + std::to_string(k.screenRows()) + "x" + std::to_string(k.screenColumns()) +
             " pc=\x8E\x99\x9A\x84\x94\x81 \xB0\xB1\xB2 \xC9\xCD\xBB");
  k.NewLine();
  frame.WaitSpace();
  return vko::TransferStep(frame, vko::TransferVariant::kFull);
}

int RunTestModule(vko::ModuleFrame& frame) {
  vko::ModuleHooks hooks;
  hooks.work = [&frame] { return ShowWhatCameAlong(frame); };
  return vko::RunModule(frame, hooks);
}

}  // namespace

int main(int argc, char** argv) {
  (void)argc;
  std::string program = std::filesystem::path(argv[0]).filename().string();
  for (char& c : program) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  vko::ModuleSpec spec;
  spec.moduleName = "PROC1";
  spec.programFile = program + ".EXE";
  spec.pageBase = 290;
  spec.transfer = vko::TransferVariant::kFull;
  spec.restarts = true;
  return vko::RunProgram(spec, RunTestModule);
}
