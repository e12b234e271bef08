#include "modules/quick/quick_module.h"

#include "engine/records.h"
#include "modules/quick/quick_list.h"
#include "modules/quick/record_dialogue.h"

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

void ShowUnattended(QuickUi& ui) {
  Kernel& k = ui.kernel();
  k.ClearScreen();
  ui.ClearPromptArea();
  k.ShowText(ui.common().unattendedBanner);
  k.FreezeScreen();
}

// 0 leave, 1 the record dialogue, 2 the quick list.
int MainMenu(QuickUi& ui) {
  Kernel& k = ui.kernel();
  if (k.sharedArea().unattendedRun()) ShowUnattended(ui);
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

}  // namespace

int RunQuick(ModuleContext& context, const QuickFrame& frame) {
  CommonBlock& common = context.common;
  Engine engine(context.dos, common);
  QuickUi ui(context.kernel, common, frame.messages);
  Kernel& k = context.kernel;
  try {
    if (engine.OpenDatabase() == OpenStatus::InUse) {
      k.ClearScreen();
      ui.Show(321);
      k.NewLine();
      ui.WaitSpace();
      frame.transferStep();
      return 0;
    }
    for (;;) {
      if (common.restartFlag != 0) {
        common.restartFlag = 0;
        engine.CloseDatabase();
        if (context.chainer.Start("VKOQUICK.EXE")) return 0;
        frame.transferStep();
        return 0;
      }
      switch (MainMenu(ui)) {
        case 0:
          engine.CloseDatabase();
          frame.transferStep();
          return 0;
        case 1:
          k.PrinterOff();
          k.ToggleInputMode();
          quick::RunRecordDialogue(ui, engine);
          k.ToggleInputMode();
          engine.CloseDatabase();
          if (engine.OpenDatabase() == OpenStatus::InUse) {
            k.ClearScreen();
            ui.Show(321);
            k.NewLine();
            ui.WaitSpace();
            frame.transferStep();
            return 0;
          }
          break;
        default:
          quick::RunQuickList(ui, engine);
          break;
      }
    }
  } catch (const RunTimeError& error) {
    k.PrinterOff();
    if (frame.errorHandler) frame.errorHandler(error);
    CloseAfterFailure(engine);
    frame.transferStep();
    return 0;
  } catch (const KeysExhausted&) {
    CloseAfterFailure(engine);
    throw;
  }
}

}  // namespace vko
