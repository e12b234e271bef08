// The prompt routines the shared dialogues (field choice, detail file
// choice, date entry, file picker) are written against. A module's prompt
// layer implements it; so does the scripted stand-in of the tests.
//
// Conventions: a message comes back as its two parts, the first with its
// trailing blank; an entry is what was typed before the carriage return,
// or the escape marker when the user pressed Esc.
#pragma once

#include <string>
#include <string_view>

#include "platform/message_file.h"

namespace vko {

class Kernel;
struct CommonBlock;

// What Esc answers at a yes/no question: the answer that leaves things as
// they are (no delete, no replace), or the bell where neither does.
enum class EscAnswers { kBell, kYes, kNo };

class Prompter {
 public:
  virtual ~Prompter() = default;

  virtual Kernel& kernel() = 0;
  virtual const CommonBlock& common() = 0;

  // The reference holds until the messages are loaded again.
  virtual const MessageParts& GetMessage(int number) = 0;
  // Shows the message's first part at the cursor.
  virtual void ShowMessage(int number) = 0;
  virtual void ClearPromptArea() = 0;
  // The prompt mark, then the field editor over `width` blanks in `mode`.
  virtual std::string InputLine(int width, char mode) = 0;
  // True for yes.
  virtual bool AskYesNo(EscAnswers esc = EscAnswers::kBell) = 0;
  virtual void WaitSpace() = 0;
  // 0 for Esc, k for the k-th of `letters`.
  virtual int WaitEscOrLetters(std::string_view letters) = 0;
};

}  // namespace vko
