/*
 * Runs the statistics menu as a loop: Work turns away a database marked as modified, then collects
 * the report, its detail files and its output in a ReportChoice and passes that to RunReport. Each
 * pass starts with a fresh ReportChoice, so no answer carries over to the next report. Esc at the
 * menu leaves the loop through the transfer step.
 */
#include "modules/statistics/statistics_module.h"

#include <optional>

#include "engine/definition.h"
#include "frame/program.h"
#include "frame/transfer.h"
#include "modules/statistics/report_dialogue.h"
#include "modules/statistics/statistics_messages.h"
#include "platform/message_numbers.h"

namespace vko::statistics {
namespace {

using namespace statistics_messages;
using statistics::Report;
using statistics::ReportChoice;
using statistics::ReportEnd;

// 0 Esc, 1 A, 2 B, 3 C.
int MainMenu(ModuleFrame& frame) {
  Kernel& k = frame.kernel();
  k.ClearScreen();
  frame.ShowTitle();
  frame.NewLines(2);
  frame.ShowMessage(msg::kChooseOne);
  frame.NewLines(2);
  for (const int m : {kMenuDefinition, kMenuEntries, kMenuDump}) {
    frame.ShowMessage(m);
    k.NewLine();
  }
  k.NewLine();
  frame.ShowMessage(msg::kYourChoice);
  k.ShowText(frame.escapeHint());
  frame.SetHelp(kHelpMenu);
  const int choice = frame.WaitEscOrLetters("ABC");
  frame.SetHelp(0);
  return choice;
}

// True for the printer, nullopt on Esc.
std::optional<bool> AskOutput(ModuleFrame& frame) {
  frame.ShowMessage(msg::kScreenOrPrinter);
  const int answer = frame.WaitEscOrLetters();
  if (answer == 0) return std::nullopt;
  // The second letter means the printer. The screen comes back as a false value, which the caller
  // must keep apart from the empty result of Esc.
  return answer == 2;
}

void TitleScreen(ModuleFrame& frame) {
  frame.kernel().ClearScreen();
  frame.ShowTitle();
  frame.NewLines(2);
}

// The include table of the entry listing.
void AskIncludes(ModuleFrame& frame, ReportChoice& choice) {
  const int files = frame.common().definition.detailFileCount;
  if (files == 0) return;
  TitleScreen(frame);
  frame.ShowMessage(kIncludeAll);
  if (frame.AskYesNo()) return;
  for (int d = 1; d <= files; ++d) {
    frame.kernel().NewLine();
    frame.ShowMessage(kIncludeFile);
    frame.kernel().ShowText(std::to_string(d) + " ? ");
    // Files count from 1 and so does the index. Answering no, no, yes with two files leaves out
    // file 1 and keeps file 2.
    choice.include[static_cast<size_t>(d)] = frame.AskYesNo();
  }
}

void Say(ModuleFrame& frame, int message) {
  frame.kernel().ClearScreen();
  frame.ShowMessage(message);
  frame.kernel().NewLine();
  frame.WaitSpace();
}

int Work(ModuleFrame& frame) {
  frame.SetTitle(frame.GetMessage(kTitle).first);
  // The flag in memory is tested first; the definition file is looked at only when that flag is
  // not set.
  if (frame.common().definition.modifiedFlag == "1" ||
      DefinitionFileSaysModified(frame.dos(), frame.block())) {
    Say(frame, msg::kMarkedInUse);
    return EndToMenu(frame);
  }
  for (;;) {
    ReportChoice choice;
    switch (MainMenu(frame)) {
      case 0: frame.kernel().PrinterOff(); return TransferStep(frame, TransferVariant::kShort);
      case 1: choice.report = Report::kDefinition; break;
      case 2:
        choice.report = Report::kEntries;
        AskIncludes(frame, choice);
        break;
      default: choice.report = Report::kDump; break;
    }
    // The dump skips this question because it goes to the printer in any case.
    if (choice.report != Report::kDump) {
      TitleScreen(frame);
      const std::optional<bool> printer = AskOutput(frame);
      // Esc here drops the whole choice and shows the menu again, not the include questions.
      if (!printer) continue;
      choice.printer = *printer;
    }
    // Only a refusal gets a message; after any other end the menu simply comes back.
    const ReportEnd end = statistics::RunReport(frame, choice);
    // An Esc that ended a report comes back to this menu, one step back.
    if (end == ReportEnd::kRefused) Say(frame, kOpenElsewhere);
  }
}

}  // namespace

const ModuleSpec kStatisticsSpec{
    .moduleName = "DUMP ",
    .programFile = "VKODUMP.EXE",
    .pageBase = kPageBase,
    .transfer = TransferVariant::kShort,
};

int RunStatistics(ModuleFrame& frame) {
  return RunModule(frame, {.work = [&] { return Work(frame); },
                           .beforeExit = [&] { frame.kernel().PrinterOff(); }});
}

}  // namespace vko::statistics
