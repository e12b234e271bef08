#include "frame/transfer.h"

#include <algorithm>
#include <iostream>
#include <vector>

#include "platform/message_numbers.h"
#include "values/text.h"
#include "values/value_codec.h"

namespace vko {

std::string ProgramOfModule(std::string_view name) {
  std::string program = "VKO";
  for (char c : name) {
    if (c != ' ') program.push_back(c);
  }
  return program + ".EXE";
}

std::optional<ModuleChoice> ModuleFromEntry(std::string_view typed, bool automaticRun) {
  std::string entry(typed.substr(0, 8));
  UpperCaseInPlace(entry);
  entry.resize(8, ' ');
  if (entry.compare(0, 3, "VKO") != 0) return std::nullopt;
  const std::string name = entry.substr(3, 5);
  if (name == "     ") return ModuleChoice{kMenuProgram, 1};
  const size_t found = kModuleList.find(name);
  if (found == std::string_view::npos) return std::nullopt;
  const int place = static_cast<int>(found) + 1;
  if (place % 5 != 1) return std::nullopt;
  if (automaticRun && place < kFirstAutomaticPlace) return std::nullopt;
  if (name == "LAB2 ") return ModuleChoice{ProgramOfModule("LAB1 "), 2};
  return ModuleChoice{ProgramOfModule(name), 1};
}

namespace {

struct TransferTexts {
  std::string question;
  MessageParts notAProgram;   // the second part: what follows the names
  MessageParts notInstalled;  // leads the entry typed; the second part the names
  std::string starting;
  std::string notStarted;  // kNotStarted and kProgramDisk joined
};

// Steps 8 and 9: start the program; after a failure the space bar tries
// again and Esc turns to the menu program. Returns the exit status.
int StartProgram(ModuleFrame& frame, std::string program, const TransferTexts& texts) {
  Kernel& k = frame.kernel();
  for (;;) {
    k.NewLine();
    k.HighlightOn();
    k.ShowText(texts.starting + program);
    k.HighlightOff();
    k.UnfreezeScreen();
    if (frame.context().chainer.Start(program)) return 0;

    k.PrinterOff();
    k.NewLine();
    k.ShowText(texts.notStarted);
    k.NewLine();
    k.ShowText(frame.continuePrompt());
    k.ShowText(frame.escapeHint());
    k.NewLine();
    k.ToggleInputMode();
    const int answer = frame.WaitEscOrLetters(" ");
    k.ToggleInputMode();
    k.NewLine();
    k.UnfreezeScreen();
    frame.ShowUnattendedBanner();
    if (answer == 0) {
      if (program == kMenuProgram) {
        std::cerr << "vko: the menu program " << kMenuProgram
                  << " cannot be started; check that it is in the program directory.\n";
        return kStatusMenuNotStarted;
      }
      program = kMenuProgram;
    }
  }
}

// After an entry that names no program: the entries the question takes in
// this run, as many to a row as fit, and that Esc goes to the menu.
void ShowProgramNames(ModuleFrame& frame, const MessageParts& texts) {
  Kernel& k = frame.kernel();
  const size_t width = static_cast<size_t>(k.screenColumns() - 1);
  k.NewLine();
  k.ShowText(texts.first);
  std::string row = " ";
  for (size_t at = 0; at + 5 <= kModuleList.size(); at += 5) {
    const std::string entry = "VKO" + std::string(TrimRight(kModuleList.substr(at, 5)));
    const std::optional<ModuleChoice> choice = ModuleFromEntry(entry, frame.automaticRun());
    if (!choice || !frame.context().chainer.Installed(choice->program)) continue;
    if (row.size() + 1 + entry.size() > width) {
      k.NewLine();
      k.ShowText(row);
      row = " ";
    }
    row += " " + entry;
  }
  k.NewLine();
  k.ShowText(row);
  k.NewLine();
  k.ShowText(texts.second);
}

}  // namespace

int TransferStep(ModuleFrame& frame, TransferVariant variant) {
  Kernel& k = frame.kernel();
  CommonBlock& c = frame.block();
  k.ClearScreen();
  k.EndPrintJob();
  frame.SetHelp(0);  // the module's help is not this question's
  frame.ShowUnattendedBanner();

  TransferTexts texts;
  if (variant == TransferVariant::kFull) {
    texts.question = frame.GetMessage(msg::kNextProgram).first;
    // Message 54's second part: the end of the names, then (after C0h bytes)
    // the two texts of a module that is not installed.
    const MessageParts& refused = frame.GetMessage(msg::kNotAProgram);
    std::vector<std::string> pieces;
    for (size_t from = 0; from <= refused.second.size();) {
      const size_t to = std::min(refused.second.find('\xC0', from), refused.second.size());
      pieces.push_back(refused.second.substr(from, to - from));
      from = to + 1;
    }
    pieces.resize(3);
    texts.notAProgram = {refused.first, pieces[0]};
    texts.notInstalled = {pieces[1].empty() ? std::string() : pieces[1] + " ",
                          pieces[2].empty() ? refused.first : pieces[2] + " "};
  }
  texts.starting = frame.GetMessage(msg::kStarting).first;
  const std::string cannot = frame.GetMessage(msg::kNotStarted).first;
  texts.notStarted =
      std::string(TrimRight(cannot)) + ". " + frame.GetMessage(msg::kProgramDisk).first;
  frame.CloseMessages();

  if (variant == TransferVariant::kShort) return StartProgram(frame, kMenuProgram, texts);
  for (;;) {
    k.NewLine();
    k.NewLine();
    k.ShowText(texts.question);
    std::string entry = frame.InputLine(8, 'F');
    if (entry.empty()) {
      // Restart. Raising restartFlag here would only have the restart check
      // clear it again and start this module's program, so that is done at
      // once; the restarted module finds the flag cleared.
      c.restartFlag = 0;
      return StartProgram(frame, frame.spec().programFile, texts);
    }
    if (frame.IsEscape(entry)) return StartProgram(frame, kMenuProgram, texts);
    const std::optional<ModuleChoice> choice = ModuleFromEntry(entry, frame.automaticRun());
    if (!choice) {
      ShowProgramNames(frame, texts.notAProgram);
      continue;
    }
    if (choice->program != kMenuProgram && !frame.context().chainer.Installed(choice->program)) {
      k.NewLine();
      std::string typed = std::string(TrimRight(entry));
      UpperCaseInPlace(typed);
      k.ShowText(texts.notInstalled.first + typed);
      ShowProgramNames(frame, {texts.notInstalled.second, texts.notAProgram.second});
      continue;
    }
    c.moduleEntry = choice->moduleEntry;
    return StartProgram(frame, choice->program, texts);
  }
}

}  // namespace vko
