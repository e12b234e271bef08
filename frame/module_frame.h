// The frame every module program runs in: its description, its page of the
// message file, the texts it keeps ready, and the shared prompt routines.
//
// Prompt conventions: rows count from 0, the title is row 0, the two bottom
// rows (screenRows-2 and screenRows-1) are the prompt area. In an automatic
// visible run (run mode flags AND 5 = 1) the prompt mark and every
// single-key wait are shown highlighted. An entry equal to the escape
// marker means the user cancelled; an empty entry means nothing was typed.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "frame/module_context.h"
#include "frame/prompter.h"
#include "platform/message_file.h"

namespace vko {

enum class TransferVariant { kFull, kShort };
enum class ErrorForm { kStandard, kOlder };

struct ModuleSpec {
  std::string moduleName;   // name in the module list, e.g. "QUICK"
  std::string programFile;  // e.g. "VKOQUICK.EXE"
  int pageBase = 0;         // first message number of the module's page; 0 for none
  TransferVariant transfer = TransferVariant::kShort;
  bool restarts = false;  // honours restartFlag at start
  ErrorForm errorForm = ErrorForm::kStandard;
  bool directMessages = false;  // reads index entries from the file at every lookup
  bool highMessages = false;    // also loads messages 1001-1128 (the menu program's page)
  // The menu program: it starts a run when no session is handed down, and
  // signs what it says on standard error as the command "vko".
  bool startsRun = false;
};

// The name a program signs its words on standard error with.
inline std::string SignatureOf(const ModuleSpec& spec) {
  return spec.startsRun ? "vko" : spec.programFile;
}

// What AttachKernel stores in the saved-handler field (30h-33h) when it is
// still zero: there is no interrupt vector to save here, only the fact that
// a module attached during this kernel's lifetime.
inline constexpr uint8_t kAttachedMarker[4] = {0x24, 0x00, 0x01, 0x00};

class ModuleFrame : public Prompter {
 public:
  ModuleFrame(ModuleContext& context, ModuleSpec spec);

  // Start-up after the error handling is in place: attaches to the kernel,
  // runs the restart check and loads the messages. Returns false when the
  // module restarted itself (its program was started again) and must end.
  bool StartUp();

  // The saved-handler field of the shared area is written once per kernel
  // lifetime: only while it is still zero.
  void AttachKernel();

  // Restart check: when restartFlag is set, clears it and starts the module's
  // own program again. Returns true when that program was started (the
  // running module must then end). When it cannot be started the module goes
  // on as freshly started, which is all a restart would give.
  bool RestartIfAsked();

  bool messagesLoaded() const { return messages_.isOpen(); }
  void CloseMessages() { messages_.Close(); }

  // Closes what the module holds open as at a normal end, then the message
  // file; run when the key script of a scripted run has run out. Modules
  // that hold files open set the hook, which returns false when a database
  // could not be closed cleanly (it stays marked in use). CloseForEnd
  // returns the hook's answer (true without a hook); a run-time error of the
  // hook passes on, after the message file is closed.
  void SetCloseHook(std::function<bool()> close) { closeHook_ = std::move(close); }
  bool CloseForEnd();

  // In an unattended run: clear screen and prompt area, show the banner, freeze.
  void ShowUnattendedBanner();

  ModuleContext& context() { return context_; }
  const ModuleSpec& spec() const { return spec_; }
  Kernel& kernel() override { return context_.kernel; }
  const CommonBlock& common() override { return context_.common; }
  CommonBlock& block() { return context_.common; }
  Dos& dos() { return context_.dos; }
  MessageFile& messages() { return messages_; }

  // Messages. The last fetched parts stay in lastFirst()/lastSecond().
  const MessageParts& GetMessage(int number) override;
  void ShowMessage(int number) override;
  const std::string& lastFirst() const { return last_.first; }
  const std::string& lastSecond() const { return last_.second; }
  void LoadMessages();

  // Kept texts of messages 1 to 4.
  const std::string& yesNoPrompt() const { return yesNo_.first; }
  const std::string& yesNoLetters() const { return yesNo_.second; }
  const std::string& continuePrompt() const { return continue_.first; }
  const std::string& escapeHint() const { return continue_.second; }
  const std::string& typeLetters() const { return typeLetters_; }
  static constexpr const char* kInternalTypeLetters = "CDN";
  const std::string& message4Second() const { return message4_; }

  // The help F1 shows from now on: the message's first part is its heading,
  // its second part the lines, split at further C0h bytes. 0: no help.
  void SetHelp(int message);

  // The module's title, shown by ShowTitle().
  void SetTitle(std::string title) { title_ = std::move(title); }
  const std::string& title() const { return title_; }

  // Prompt routines.
  void ShowTitle() { ShowTitle(title_); }
  void ShowTitle(std::string_view title);
  // A new screen: cleared, then the title line (the module's, or `title`).
  void NewScreen() { NewScreen(title_); }
  void NewScreen(std::string_view title);
  void NewLines(int n);
  void ClearPromptArea() override;
  int ChooseKeyPrompt(std::string_view keys);
  void WaitSpace() override;
  // Esc gives 0, the k-th of `letters` k.
  int WaitEscOrLetters(std::string_view letters) override;
  // The same with the second part of the message fetched last.
  int WaitEscOrLetters() { return WaitEscOrLetters(std::string(last_.second)); }
  // 0 Esc, 1 space.
  int WaitSpaceOrEsc();
  // -1 for yes, 0 for no.
  int AskYesNoAnswer(EscAnswers esc = EscAnswers::kBell);
  bool AskYesNo(EscAnswers esc = EscAnswers::kBell) override { return AskYesNoAnswer(esc) == -1; }
  // The prompt mark, then the field editor over `width` blanks in `mode`.
  std::string InputLine(int width, char mode) override;
  // The same over a preset buffer (its length is the field width).
  std::string InputLinePreset(std::string preset, char mode);
  // A drive letter: Enter gives defaultDrive.
  char AskDrive();
  // The same question with Esc as a way back, which gives nullopt; Enter
  // gives `defaultLetter`.
  std::optional<char> AskDriveOrEscape(char defaultLetter);
  // Both: the drives are listed after the prompt, and a letter that is no
  // drive is refused on the row below, saying so.
  std::optional<char> AskDriveLetter(char defaultLetter, bool escape);

  bool IsEscape(std::string_view entry) const { return entry == context_.common.escapeMarker; }
  bool automaticRun() { return kernel().sharedArea().automaticRun(); }
  bool unattendedRun() { return kernel().sharedArea().unattendedRun(); }

 private:
  ModuleContext& context_;
  ModuleSpec spec_;
  MessageFile messages_;
  MessageParts last_;
  MessageParts yesNo_;
  MessageParts continue_;
  std::string typeLetters_;
  std::string message4_;
  std::string title_;
  std::function<bool()> closeHook_;
};

// Every byte from 61h through E0h loses bits 5 and 7; other bytes stay.
void UpperCaseInPlace(std::string& text);

}  // namespace vko
