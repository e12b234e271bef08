// Test support: the prompt routines over a scripted kernel, with messages
// from a table. Behaves as the module prompt layer does: the prompt mark
// ">" before entries, kYesNo for yes/no, kSpaceBar for the space bar.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "frame/common_block.h"
#include "frame/prompter.h"
#include "platform/message_numbers.h"
#include "platform/script_kernel.h"

namespace vko {

// Lets the dialogues be tested without a module frame or a message file: keys come from a script
// and texts from a table held in the object. Each prompt that waits for a key first stores the
// whole screen, then asks the kernel, so a test can later look for texts that have since been
// overwritten. The common block is a copy owned here; a test changes it through block(), while the
// dialogues see it as const.
class TestPrompter : public Prompter {
 public:
  TestPrompter(Dos& dos, std::string_view script, CommonBlock common = {},
               std::map<int, MessageParts> messages = DefaultMessages())
      : kernel_(dos, script), common_(std::move(common)), messages_(std::move(messages)) {}

  // The file kinds keep the layout the dialogues cut names from: 8 characters a name, six names
  // and a closing blank in the first part (49 characters), seven names in the second (56). Blanks
  // in these strings must be kept.
  static std::map<int, MessageParts> DefaultMessages() {
    return {
        {msg::kYesNo, {"Yes or no? ", "YN"}},
        {msg::kSpaceBar, {"Press the space bar. ", "(Esc to stop) "}},
        {msg::kFileName, {"Name of the file: ", ""}},
        {msg::kNoFiles, {"There are no such files. ", ""}},
        {msg::kMasterOrDetailFile, {"Master record or detail file? ", ""}},
        {msg::kDoYouMeanField, {"Is the field ", ""}},
        {msg::kNoSuchField, {"No such field. ", ""}},
        {msg::kFileKinds,
         {"ExtractsCells   Labels  Reports Letters Browse   ",
          "ProcedurTables  Masks   Links   Copies  User    Indexes "}},
        {msg::kFieldNotInFile, {"That field is not in this file. ", ""}},
        {msg::kFilesOnDrive, {"files on the data drive: ", ""}},
    };
  }

  ScriptKernel& script() { return kernel_; }
  // The screen as it was at every key wait of the prompts, in order.
  const std::vector<std::string>& screensAtWaits() const { return screens_; }
  // Looks through the stored screens first and then the present one, which may hold text shown
  // after the last wait.
  bool EverShowed(std::string_view text) const {
    for (const auto& s : screens_) {
      if (s.find(text) != std::string::npos) return true;
    }
    return kernel_.ScreenText().find(text) != std::string::npos;
  }
  CommonBlock& block() { return common_; }

  Kernel& kernel() override { return kernel_; }
  const CommonBlock& common() override { return common_; }
  const MessageParts& GetMessage(int number) override {
    // Static because a reference to it is returned. A number not in the table thus shows as an
    // empty text and does not fail the test.
    static const MessageParts kNone;
    const auto it = messages_.find(number);
    return it == messages_.end() ? kNone : it->second;
  }
  void ShowMessage(int number) override { kernel_.ShowText(GetMessage(number).first); }
  void ClearPromptArea() override {
    // The prompt area is the last two rows: on a screen of 24 these are rows 22 and 23, counted
    // from 0. The cursor ends at the start of the upper one.
    const int row = kernel_.screenRows() - 2;
    kernel_.SetCursor(row, 0);
    kernel_.ClearToEndOfLine();
    kernel_.NewLine();
    kernel_.ClearToEndOfLine();
    kernel_.SetCursor(row, 0);
  }
  std::string InputLine(int width, char mode) override {
    kernel_.ShowText(">");
    std::string entry(static_cast<size_t>(width), ' ');
    // Stored before the editor runs, so the prompt is kept even when the script has no keys left
    // and the wait throws.
    screens_.push_back(kernel_.ScreenText());
    kernel_.EditField(entry, mode);
    const size_t cr = entry.find('\r');
    // An entry of "ABC", a carriage return and leftover blanks becomes "ABC". The escape marker
    // comes without a carriage return and is passed on whole.
    if (cr != std::string::npos) entry.resize(cr);
    return entry;
  }
  bool AskYesNo(EscAnswers esc = EscAnswers::kBell) override {
    const MessageParts m = GetMessage(msg::kYesNo);
    kernel_.ShowText(m.first);
    screens_.push_back(kernel_.ScreenText());
    std::string keys = m.second.substr(0, 2);
    // For kBell the marker is left out of the accepted keys, so Esc is no answer and the question
    // stays open.
    if (esc != EscAnswers::kBell) keys += common_.escapeMarker;
    const int position = kernel_.ChooseKey(keys);
    // With "YN" and the marker, Y is 0, N is 1 and Esc is 2. Esc therefore gives true for kYes and
    // false for kNo.
    return position == 2 ? esc == EscAnswers::kYes : position == 0;
  }
  void WaitSpace() override {
    kernel_.ShowText(GetMessage(msg::kSpaceBar).first);
    screens_.push_back(kernel_.ScreenText());
    kernel_.ChooseKey(" ");
  }
  int WaitEscOrLetters(std::string_view letters) override {
    screens_.push_back(kernel_.ScreenText());
    // The marker stands first, so Esc gives 0 and the letters count from 1: with "ABC", B gives 2.
    return kernel_.ChooseKey(common_.escapeMarker + std::string(letters));
  }

 private:
  ScriptKernel kernel_;
  CommonBlock common_;
  std::map<int, MessageParts> messages_;
  std::vector<std::string> screens_;
};

}  // namespace vko
