// The quick module's prompt layer: messages by number, the title line, the
// prompt area, one-line entries and single-key waits; field choice, detail
// file choice and date entry are the frame's dialogues over it. Every screen
// and keyboard action of the module goes through here and the kernel.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "frame/common_block.h"
#include "frame/dates.h"
#include "frame/prompter.h"
#include "platform/kernel.h"

namespace vko::quick {

using MessageLookup = std::function<MessageParts(int)>;

class QuickUi : public Prompter {
 public:
  QuickUi(Kernel& kernel, CommonBlock& common, MessageLookup messages)
      : kernel_(kernel), common_(common), messages_(std::move(messages)) {}

  Kernel& kernel() override { return kernel_; }
  CommonBlock& common() override { return common_; }
  MessageParts GetMessage(int number) override { return messages_(number); }
  void ShowMessage(int number) override { Show(number); }

  MessageParts Get(int n) const { return messages_(n); }
  void Show(int n);
  void Text(std::string_view text) { kernel_.ShowText(text); }
  void NewLine() { kernel_.NewLine(); }
  void NewLines(int n) {
    for (int i = 0; i < n; ++i) kernel_.NewLine();
  }

  // Cursor to 0,0, the text highlighted, the rest of the row cleared, cursor to 1,0.
  void ShowTitle(std::string_view text);
  // ClearScreen and ShowTitle with message n.
  void TitleLine(int n);
  void ClearPromptArea() override;

  // The common key wait: highlighted in an automatic visible run.
  int ChooseKeyPrompt(std::string_view keys);
  // Esc gives 0, the k-th letter k.
  int WaitEscOrLetters(std::string_view letters) override;
  void WaitSpace() override;
  // 0 Esc, 1 space.
  int WaitSpaceOrEsc();
  bool AskYesNo() override;
  // The prompt mark, then the kernel's field editor over `width` blanks. The
  // entry is what precedes the carriage return, or the escape marker.
  std::string InputLine(int width, char mode) override;
  bool IsEscape(std::string_view entry) const { return entry == common_.escapeMarker; }

  // A field by number or name prefix under `filter`; 0 when none. `entry`
  // receives what was typed.
  int SelectField(int filter, std::string& entry);
  // -1 Esc, 0 the master record, k detail file k.
  int ChooseDetailFile();
  DateEntry AskDate();

 private:
  Kernel& kernel_;
  CommonBlock& common_;
  MessageLookup messages_;
};

// Bytes 61h..E0h lose bits 5 and 7; others stay.
void UpperCaseInPlace(std::string& text);

}  // namespace vko::quick
