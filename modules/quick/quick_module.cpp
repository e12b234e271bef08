#include "modules/quick/quick_module.h"

#include "engine/records.h"
#include "frame/program.h"
#include "frame/transfer.h"
#include "modules/quick/quick_list.h"
#include "modules/quick/quick_ui.h"
#include "modules/quick/record_dialogue.h"
#include "platform/run_time_error.h"

namespace vko {
namespace {

using quick::QuickUi;

// Closes what is open after a failure; a second failure while closing
// leaves the files to the engine, which releases them without writing.
void CloseAfterFailure(Engine& engine) {
  try {
    engine.CloseDatabase();
  } catch (const RunTimeError&) {
  }
}

// 0 leave, 1 the record dialogue, 2 the quick list.
int MainMenu(QuickUi& ui) {
  Kernel& k = ui.kernel();
  if (k.sharedArea().unattendedRun()) ui.frame().ShowUnattendedBanner();
  ui.TitleLine(290);
  ui.NewLines(2);
  ui.Show(4);
  ui.NewLines(2);
  ui.Show(291);
  k.NewLine();
  ui.Show(292);
  ui.NewLines(2);
  ui.Show(5);
  k.ShowText(ui.Get(2).second);
  return ui.WaitEscOrLetters(ui.Get(292).second);
}

// The database cannot be opened: another program holds it (321), or it was
// changed and not closed (18, which names the recover action). Say so and go
// back to the menu program, where the user can wait, recover or choose
// another database; asking for a next module here would only puzzle.
int Refused(QuickUi& ui, int message) {
  ui.kernel().ClearScreen();
  ui.Show(message);
  ui.kernel().NewLine();
  ui.WaitSpace();
  return EndToMenu(ui.frame());
}

// The message that refuses `status`, or 0 when the database is open.
int RefusalOf(OpenStatus status) {
  switch (status) {
    case OpenStatus::Opened:
      return 0;
    case OpenStatus::InUse:
      return 321;
    case OpenStatus::Modified:
      return 18;
  }
  return 18;
}

int Work(ModuleFrame& frame, Engine& engine) {
  QuickUi ui(frame);
  Kernel& k = frame.kernel();
  CommonBlock& common = frame.block();
  if (const int refusal = RefusalOf(engine.OpenDatabase())) return Refused(ui, refusal);
  for (;;) {
    if (common.restartFlag != 0) {
      engine.CloseDatabase();
      if (frame.RestartIfAsked()) return 0;
      // The program could not be started again: go on with the database open.
      if (const int refusal = RefusalOf(engine.OpenDatabase())) return Refused(ui, refusal);
    }
    switch (MainMenu(ui)) {
      case 0:
        engine.CloseDatabase();
        return TransferStep(frame, TransferVariant::kFull);
      case 1:
        k.PrinterOff();
        k.ToggleInputMode();
        quick::RunRecordDialogue(ui, engine);
        k.ToggleInputMode();
        engine.CloseDatabase();
        if (const int refusal = RefusalOf(engine.OpenDatabase())) return Refused(ui, refusal);
        break;
      default:
        quick::RunQuickList(ui, engine);
        break;
    }
  }
}

}  // namespace

ModuleSpec QuickSpec() {
  ModuleSpec spec;
  spec.moduleName = "QUICK";
  spec.programFile = "VKOQUICK.EXE";
  spec.pageBase = 290;
  spec.transfer = TransferVariant::kFull;
  spec.restarts = true;
  return spec;
}

int RunQuick(ModuleFrame& frame) {
  Engine engine(frame.dos(), frame.block());
  ModuleHooks hooks;
  hooks.work = [&] { return Work(frame, engine); };
  hooks.exitPath = [&] {
    frame.kernel().PrinterOff();
    CloseAfterFailure(engine);
    return TransferStep(frame, TransferVariant::kFull);
  };
  hooks.close = [&] { CloseAfterFailure(engine); };
  return RunModule(frame, hooks);
}

}  // namespace vko
