// Short names for the dialogue of the utility and index rebuild modules,
// over their module frame: messages by number, the title line, new lines,
// the drive prompt with a chosen default, the shared file picker, the error
// handler and the short transfer step back to the menu program.
#pragma once

#include <string>
#include <string_view>

#include "frame/file_picker.h"
#include "frame/module_frame.h"
#include "platform/run_time_error.h"

namespace vko::utility {

class Dialogue {
 public:
  explicit Dialogue(ModuleFrame& frame) : frame_(frame) {}

  ModuleFrame& frame() { return frame_; }
  Kernel& kernel() { return frame_.kernel(); }
  CommonBlock& common() { return frame_.block(); }
  Dos& dos() { return frame_.dos(); }

  MessageParts Get(int n) { return frame_.GetMessage(n); }
  // Shows the first part of message n at the cursor.
  void Show(int n) { frame_.ShowMessage(n); }
  void Text(std::string_view text) { kernel().ShowText(text); }
  void NewLines(int n);
  bool IsEscape(std::string_view entry) const { return frame_.IsEscape(entry); }

  void ShowTitle(std::string_view title) { frame_.ShowTitle(title); }
  // ClearScreen, then the title line.
  void NewScreen(std::string_view title);
  void ClearPromptArea() { frame_.ClearPromptArea(); }
  int WaitEscOrLetters(std::string_view letters) { return frame_.WaitEscOrLetters(letters); }
  void WaitSpace() { frame_.WaitSpace(); }
  int WaitSpaceOrEsc() { return frame_.WaitSpaceOrEsc(); }
  bool AskYesNo() { return frame_.AskYesNo(); }
  std::string InputLine(int width, char mode) { return frame_.InputLine(width, mode); }
  // The drive question of message 30; Enter gives `defaultLetter`, Esc 0.
  char AskDrive(char defaultLetter);

  PickResult PickFile(std::string_view pattern) { return vko::PickFile(frame_, pattern); }
  PickResult ListFilesOnly(std::string_view pattern) { return vko::ListFilesOnly(frame_, pattern); }

 private:
  ModuleFrame& frame_;
};

// A number as the system writes it: a blank before a positive value, "-"
// before a negative one.
std::string NumberText(int n);

}  // namespace vko::utility
