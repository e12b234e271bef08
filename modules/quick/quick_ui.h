// The quick module's view of its frame: messages by number, the title line,
// the prompt area, one-line entries and single-key waits (the frame's prompt
// routines), and the frame's field choice, detail file choice and date
// entry. Every screen and keyboard action of the module goes through here
// and the kernel.
#pragma once

#include <string>
#include <string_view>

#include "frame/common_block.h"
#include "frame/date_entry.h"
#include "frame/module_frame.h"
#include "platform/kernel.h"

namespace vko::quick {

class QuickUi {
 public:
  explicit QuickUi(ModuleFrame& frame) : frame_(frame) {}

  ModuleFrame& frame() { return frame_; }
  Kernel& kernel() { return frame_.kernel(); }
  CommonBlock& common() { return frame_.block(); }

  MessageParts Get(int n) { return frame_.GetMessage(n); }
  void Show(int n) { frame_.ShowMessage(n); }
  void NewLines(int n) {
    for (int i = 0; i < n; ++i) kernel().NewLine();
  }

  // Cursor to 0,0, the text highlighted, the rest of the row cleared, cursor to 1,0.
  void ShowTitle(std::string_view text) { frame_.ShowTitle(text); }
  // ClearScreen and ShowTitle with message n.
  void TitleLine(int n);
  void ClearPromptArea() { frame_.ClearPromptArea(); }

  // Esc gives 0, the k-th letter k.
  int WaitEscOrLetters(std::string_view letters) { return frame_.WaitEscOrLetters(letters); }
  void WaitSpace() { frame_.WaitSpace(); }
  // 0 Esc, 1 space.
  int WaitSpaceOrEsc() { return frame_.WaitSpaceOrEsc(); }
  bool AskYesNo() { return frame_.AskYesNo(); }
  // The entry typed before the carriage return, or the escape marker.
  std::string InputLine(int width, char mode) { return frame_.InputLine(width, mode); }
  bool IsEscape(std::string_view entry) const { return frame_.IsEscape(entry); }

  // A field by number or name prefix under `filter`; 0 when none. `entry`
  // receives what was typed.
  int SelectField(int filter, std::string& entry);
  // -1 Esc, 0 the master record, k detail file k.
  int ChooseDetailFile();
  DateEntry AskDate();
  // Tells that the field chosen (the key field, or a detail file's ordering
  // field) cannot be changed, before the field is asked for again.
  void SayFieldIsFixed();

 private:
  ModuleFrame& frame_;
};

}  // namespace vko::quick
