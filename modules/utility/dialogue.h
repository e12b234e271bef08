// The dialogue of a module program with the short transfer step: messages by
// number, the title line, the two-row prompt area at the bottom, one-line
// entries, single-key waits, the drive prompt, the file picker, the error
// handler and the way back to the menu program. The file picker is the
// shared one, run over this dialogue.
//
// Key waits are highlighted in an automatic visible run (runModeFlags AND 5
// = 1). Esc comes back from every input as the common block's escapeMarker.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "frame/file_picker.h"
#include "frame/module_context.h"
#include "frame/prompter.h"
#include "platform/run_time_error.h"

namespace vko::utility {

// Message number -> its two parts (the first with its trailing blank).
using MessageSource = std::function<MessageParts(int)>;

class Dialogue : public Prompter {
 public:
  Dialogue(ModuleContext& context, MessageSource messages)
      : ctx_(context), messages_(std::move(messages)) {}

  Kernel& kernel() override { return ctx_.kernel; }
  const CommonBlock& common() override { return ctx_.common; }
  MessageParts GetMessage(int n) override { return messages_(n); }
  void ShowMessage(int n) override { Show(n); }

  MessageParts Get(int n) const { return messages_(n); }
  // Shows the first part of message n at the cursor.
  void Show(int n) { ctx_.kernel.ShowText(Get(n).first); }
  void Text(std::string_view text) { ctx_.kernel.ShowText(text); }
  void NewLines(int n);
  bool IsEscape(std::string_view entry) const { return entry == ctx_.common.escapeMarker; }

  void ShowTitle(std::string_view title);
  // ClearScreen, then the title line.
  void NewScreen(std::string_view title);
  void ClearPromptArea() override;

  int ChooseKeyPrompt(std::string_view keys);
  // 0 for Esc, k for the k-th of `letters`.
  int WaitEscOrLetters(std::string_view letters) override;
  void WaitSpace() override;
  // 0 for Esc, 1 for the space bar.
  int WaitSpaceOrEsc();
  // True for the yes letter of message 1, false for its no letter.
  bool AskYesNo() override;
  // The prompt mark and the kernel's field editor over `width` blanks; what
  // precedes the carriage return, or escapeMarker.
  std::string InputLine(int width, char mode) override;
  // The drive question of message 30; Enter gives `defaultLetter`.
  char AskDrive(char defaultLetter);

  // The file picker over a pattern of dataDrive + "*." + extension.
  PickResult PickFile(std::string_view pattern) { return vko::PickFile(*this, pattern); }
  PickResult ListFilesOnly(std::string_view pattern) { return vko::ListFilesOnly(*this, pattern); }

  // Reports a run-time error the way every module does; the caller then
  // leaves by TransferToMenu.
  void ErrorHandler(const RunTimeError& error);
  // The short transfer step: back to the menu program, "VKO.EXE". Returns
  // only where the chainer does (tests); a program that cannot be started is
  // offered again until it starts.
  void TransferToMenu();

 private:
  ModuleContext& ctx_;
  MessageSource messages_;
};

// Bytes 61h..E0h lose bits 5 and 7 (letters to upper case); others stay.
void UpperCaseInPlace(std::string& text);

// A number as the system writes it: a blank before a positive value, "-"
// before a negative one.
std::string NumberText(int n);

}  // namespace vko::utility
