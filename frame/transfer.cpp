#include "frame/transfer.h"

#include <iostream>

namespace vko {

std::string ProgramOfModule(std::string_view name) {
  std::string program = "VKO";
  for (char c : name) {
    if (c != ' ') program.push_back(c);
  }
  return program + ".EXE";
}

std::optional<ModuleChoice> ModuleFromEntry(std::string_view entry, bool automaticRun) {
  if (entry.size() != 8 || entry.substr(0, 3) != "VKO") return std::nullopt;
  if (entry.substr(3) == "     ") return ModuleChoice{kMenuProgram, 1};
  const std::string_view name = entry.substr(3, 5);
  const size_t found = kModuleList.find(name);
  if (found == std::string_view::npos) return std::nullopt;
  const size_t place = found + 1;
  if (place % 5 != 1) return std::nullopt;
  if (automaticRun && place < 70) return std::nullopt;
  if (name == "LAB2 ") return ModuleChoice{ProgramOfModule("LAB1 "), 2};
  return ModuleChoice{ProgramOfModule(name), 1};
}

namespace {

// Step 8 and 9: start the program; on failure offer a retry (space) or the
// menu program (Esc). Returns the exit status.
int StartProgram(ModuleFrame& frame, std::string program, const MessageParts& starting,
                 const std::string& notStarted) {
  Kernel& k = frame.kernel();
  while (true) {
    k.NewLine();
    k.HighlightOn();
    k.ShowText(starting.first + program);
    k.HighlightOff();
    k.UnfreezeScreen();
    if (frame.context().chainer.Start(program)) return 0;
    k.PrinterOff();
    k.NewLine();
    k.ShowText(notStarted);
    k.NewLine();
    k.ShowText(frame.continuePrompt());
    k.ShowText(frame.escapeHint());
    k.NewLine();
    k.ToggleInputMode();
    const int answer = frame.WaitEscOrLetters(" ");
    k.ToggleInputMode();
    k.NewLine();
    k.UnfreezeScreen();
    if (frame.unattendedRun()) frame.ShowUnattendedBanner();
    if (answer == 0) {
      if (program == kMenuProgram) {
        std::cerr << "vko: the menu program " << kMenuProgram
                  << " could not be started; check the program directory.\n";
        return 4;
      }
      program = kMenuProgram;
    }
  }
}

}  // namespace

int TransferStep(ModuleFrame& frame, TransferVariant variant) {
  Kernel& k = frame.kernel();
  CommonBlock& c = frame.block();
  k.ClearScreen();
  k.EndPrintJob();
  frame.ShowUnattendedBanner();

  const MessageParts question = frame.GetMessage(27);
  const MessageParts starting = frame.GetMessage(47);
  const MessageParts cannot = frame.GetMessage(49);
  const MessageParts diskette = frame.GetMessage(39);
  std::string notStarted = cannot.first;
  while (!notStarted.empty() && notStarted.back() == ' ') notStarted.pop_back();
  notStarted += ". " + diskette.first;
  frame.messages().Close();

  if (variant == TransferVariant::kShort) {
    return StartProgram(frame, kMenuProgram, starting, notStarted);
  }
  while (true) {
    k.NewLine();
    k.NewLine();
    k.ShowText(question.first);
    std::string entry = frame.InputLine(8, 'F');
    if (entry.empty()) {
      // Restart: the flag is raised and at once honoured by the restart
      // check, which clears it and starts this module's program afresh.
      c.restartFlag = 0;
      return StartProgram(frame, frame.spec().programFile, starting, notStarted);
    }
    if (frame.IsEscape(entry)) return StartProgram(frame, kMenuProgram, starting, notStarted);
    UpperCaseInPlace(entry);
    entry.resize(8, ' ');
    const std::optional<ModuleChoice> choice = ModuleFromEntry(entry, frame.automaticRun());
    if (!choice) continue;
    c.moduleEntry = choice->moduleEntry;
    return StartProgram(frame, choice->program, starting, notStarted);
  }
}

}  // namespace vko
