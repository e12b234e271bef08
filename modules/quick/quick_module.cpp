#include "modules/quick/quick_module.h"

#include "engine/engine.h"
#include "frame/program.h"
#include "frame/transfer.h"
#include "modules/quick/quick_list.h"
#include "modules/quick/quick_messages.h"
#include "modules/quick/record_dialogue.h"
#include "platform/message_numbers.h"
#include "platform/run_time_error.h"

namespace vko::quick {

using namespace quick_messages;

namespace {

// Closes what is open after a failure; a second failure while closing
// leaves the files to the engine, which releases them without writing.
void CloseAfterFailure(Engine& engine) {
  try {
    engine.CloseDatabase();
  } catch (const RunTimeError&) {
  }
}

// 0 leave, 1 the record dialogue, 2 the quick list.
int MainMenu(ModuleFrame& frame) {
  Kernel& k = frame.kernel();
  if (k.sharedArea().unattendedRun()) frame.ShowUnattendedBanner();
  frame.NewScreen();
  frame.NewLines(2);
  frame.ShowMessage(msg::kChooseOne);
  frame.NewLines(2);
  frame.ShowMessage(kMenuRecords);
  k.NewLine();
  frame.ShowMessage(kMenuList);
  frame.NewLines(2);
  frame.ShowMessage(msg::kYourChoice);
  k.ShowText(frame.GetMessage(msg::kSpaceBar).second);
  frame.SetHelp(kHelpFirstMenu);
  const int choice = frame.WaitEscOrLetters(frame.GetMessage(kMenuList).second);
  frame.SetHelp(0);
  return choice;
}

// The database cannot be opened: another program holds it (321), or it was
// changed and not closed (18, which names the recover action). Say so and go
// back to the menu program, where the user can wait, recover or choose
// another database; asking for a next module here would only puzzle.
int Refused(ModuleFrame& frame, int message) {
  frame.kernel().ClearScreen();
  frame.ShowMessage(message);
  frame.kernel().NewLine();
  frame.WaitSpace();
  return EndToMenu(frame);
}

// The message that refuses `status`, or 0 when the database is open.
int RefusalOf(OpenStatus status) {
  switch (status) {
    case OpenStatus::Opened: return 0;
    case OpenStatus::InUse: return kInUseElsewhere;
    case OpenStatus::Modified: return msg::kMarkedInUse;
  }
  return msg::kMarkedInUse;
}

int Work(ModuleFrame& frame, Engine& engine) {
  frame.SetTitle(frame.GetMessage(kTitle).first);
  Kernel& k = frame.kernel();
  CommonBlock& common = frame.block();
  if (const int refusal = RefusalOf(engine.OpenDatabase())) return Refused(frame, refusal);
  for (;;) {
    if (common.restartFlag != 0) {
      engine.CloseDatabase();
      if (frame.RestartIfAsked()) return 0;
      // The program could not be started again: go on with the database open.
      if (const int refusal = RefusalOf(engine.OpenDatabase())) return Refused(frame, refusal);
    }
    switch (MainMenu(frame)) {
      case 0: engine.CloseDatabase(); return TransferStep(frame, TransferVariant::kFull);
      case 1:
        k.PrinterOff();
        k.ToggleInputMode();
        quick::RunRecordDialogue(frame, engine);
        k.ToggleInputMode();
        engine.CloseDatabase();
        if (const int refusal = RefusalOf(engine.OpenDatabase())) return Refused(frame, refusal);
        break;
      default: quick::RunQuickList(frame, engine); break;
    }
  }
}

}  // namespace

const ModuleSpec kQuickSpec{
    .moduleName = "QUICK",
    .programFile = "VKOQUICK.EXE",
    .pageBase = kPageBase,
    .transfer = TransferVariant::kFull,
    .restarts = true,
};

int RunQuick(ModuleFrame& frame) {
  Engine engine(frame.dos(), frame.block());
  ModuleHooks hooks;
  hooks.work = [&] { return Work(frame, engine); };
  hooks.beforeExit = [&] {
    frame.kernel().PrinterOff();
    CloseAfterFailure(engine);
  };
  // At a key wait nothing is half done: the database closes as at a normal
  // end, and a close that fails (or a database a failure left marked) is
  // told by the frame.
  hooks.close = [&] {
    engine.CloseDatabase();
    // After a change that failed the close writes nothing: the mark stays.
    return !(engine.failed() && frame.block().definition.modifiedFlag == "1");
  };
  return RunModule(frame, hooks);
}

}  // namespace vko::quick
