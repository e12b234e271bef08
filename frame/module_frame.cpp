/*
 * Gives a module program its start-up, its message texts and its screen prompts. StartUp attaches
 * to the kernel, then honours a pending restart, and loads the messages only when the module goes
 * on. The yes/no and space bar prompts show texts that LoadMessages keeps, so it has to run before
 * them. Single-key questions go through ChooseKeyPrompt and line entries through InputLinePreset,
 * and both highlight in an automatic visible run. The context is held by reference, so it must
 * outlive the frame, and changes to the common block are seen by its owner.
 */
#include "frame/module_frame.h"

#include <algorithm>
#include <vector>

#include "platform/keys.h"
#include "platform/message_numbers.h"
#include "values/text.h"

namespace vko {

ModuleFrame::ModuleFrame(ModuleContext& context, ModuleSpec spec)
    : context_(context), spec_(std::move(spec)) {}

bool ModuleFrame::StartUp() {
  AttachKernel();
  if (spec_.restarts && RestartIfAsked()) return false;
  LoadMessages();
  return true;
}

void ModuleFrame::AttachKernel() {
  uint8_t* saved = &kernel().sharedArea().bytes[SharedArea::kSavedHandler];
  // One byte that is not zero is enough to keep the whole field: 11h 0 0 22h stays as it is.
  if (saved[0] == 0 && saved[1] == 0 && saved[2] == 0 && saved[3] == 0) {
    for (int i = 0; i < 4; ++i) saved[i] = kAttachedMarker[i];
  }
}

bool ModuleFrame::RestartIfAsked() {
  if (context_.common.restartFlag == 0) return false;
  // The flag is cleared before the start, or the program started again would find it set and
  // restart once more.
  context_.common.restartFlag = 0;
  kernel().UnfreezeScreen();
  return context_.chainer.Start(spec_.programFile);
}

bool ModuleFrame::CloseForEnd() {
  bool clean = true;
  if (closeHook_) {
    // The hook is taken out before it runs, so it runs at most once; a second CloseForEnd only
    // closes the messages and returns true.
    std::function<bool()> close = std::move(closeHook_);
    closeHook_ = nullptr;
    try {
      clean = close();
    } catch (...) {
      messages_.Close();
      throw;
    }
  }
  messages_.Close();
  return clean;
}

void ModuleFrame::ShowUnattendedBanner() {
  if (!unattendedRun()) return;
  kernel().ClearScreen();
  ClearPromptArea();
  kernel().ShowText(context_.common.unattendedBanner);
  kernel().FreezeScreen();
}

void ModuleFrame::LoadMessages() {
  if (spec_.directMessages) {
    messages_.OpenDirect(context_.dos);
  } else {
    messages_.Load(context_.dos, spec_.pageBase, spec_.highMessages);
  }
  yesNo_ = messages_.Get(msg::kYesNo);
  continue_ = messages_.Get(msg::kSpaceBar);
  typeLetters_ = messages_.Get(msg::kInKeyOrder).second;
  message4_ = messages_.Get(msg::kChooseOne).second;
}

const MessageParts& ModuleFrame::GetMessage(int number) {
  const MessageParts& parts = messages_.Get(number);
  // This copy is what WaitEscOrLetters without an argument takes its letters from.
  last_ = parts;
  return parts;
}

void ModuleFrame::ShowMessage(int number) {
  last_ = messages_.Get(number);
  kernel().ShowText(last_.first);
}

void ModuleFrame::SetHelp(int message) {
  if (message == 0) {
    kernel().SetHelp({}, {});
    return;
  }
  const MessageParts& parts = messages_.Get(message);
  std::vector<std::string> lines;
  // A C0h byte ends a line, and without a further one min() takes the end of the text. "A", C0h,
  // "B" gives two lines; a C0h at the very end adds no empty line.
  for (size_t from = 0; from < parts.second.size();) {
    const size_t to = std::min(parts.second.find('\xC0', from), parts.second.size());
    lines.push_back(parts.second.substr(from, to - from));
    from = to + 1;
  }
  kernel().SetHelp(std::string(TrimRight(parts.first)), std::move(lines));
}

void ModuleFrame::ShowTitle(std::string_view title) {
  Kernel& k = kernel();
  k.SetCursor(0, 0);
  k.HighlightOn();
  k.ShowText(title);
  k.HighlightOff();
  k.ClearToEndOfLine();
  k.SetCursor(1, 0);
}

void ModuleFrame::NewScreen(std::string_view title) {
  kernel().ClearScreen();
  ShowTitle(title);
}

void ModuleFrame::NewLines(int n) {
  for (int i = 0; i < n; ++i) kernel().NewLine();
}

void ModuleFrame::ClearPromptArea() {
  Kernel& k = kernel();
  const int row = k.screenRows() - 2;
  k.SetCursor(row, 0);
  k.ClearToEndOfLine();
  k.NewLine();
  k.ClearToEndOfLine();
  k.SetCursor(row, 0);
}

// Returns the place of the pressed key in `keys`, counted from 0, so the order in which a caller
// lists its keys fixes what each answer means.
int ModuleFrame::ChooseKeyPrompt(std::string_view keys) {
  const bool highlight = kernel().sharedArea().automaticVisible();
  if (highlight) kernel().HighlightOn();
  const int position = kernel().ChooseKey(keys);
  if (highlight) kernel().HighlightOff();
  return position;
}

void ModuleFrame::WaitSpace() {
  kernel().ShowText(continue_.first);
  ChooseKeyPrompt(" ");
}

int ModuleFrame::WaitEscOrLetters(std::string_view letters) {
  // The marker takes position 0 and the letters follow from 1: with "CDN", D gives 2. This counts
  // on a marker of one character.
  std::string keys = context_.common.escapeMarker;
  keys += letters;
  return ChooseKeyPrompt(keys);
}

int ModuleFrame::WaitSpaceOrEsc() {
  kernel().ShowText(continue_.first);
  kernel().ShowText(continue_.second);
  return ChooseKeyPrompt(context_.common.escapeMarker + " ");
}

int ModuleFrame::AskYesNoAnswer(EscAnswers esc) {
  kernel().ShowText(yesNo_.first);
  // Without its two letters the question could not be answered at all.
  std::string letters = yesNo_.second.size() >= 2 ? yesNo_.second.substr(0, 2) : "YN";
  // Esc is offered only when the caller gave it a meaning. It comes after the two letters, so
  // position 2 can only be Esc.
  if (esc != EscAnswers::kBell) letters += context_.common.escapeMarker;
  const int position = ChooseKeyPrompt(letters);
  if (position >= 2) return esc == EscAnswers::kYes ? -1 : 0;
  return position == 0 ? -1 : 0;
}

std::string ModuleFrame::InputLine(int width, char mode) {
  // The length of the preset is the field width, so a width of 0 or less becomes one blank.
  return InputLinePreset(std::string(static_cast<size_t>(width > 0 ? width : 1), ' '), mode);
}

std::string ModuleFrame::InputLinePreset(std::string preset, char mode) {
  const bool highlight = kernel().sharedArea().automaticVisible();
  if (highlight) kernel().HighlightOn();
  kernel().ShowText(">");
  if (highlight) kernel().HighlightOff();
  kernel().EditField(preset, mode);
  // What follows Enter in the buffer is not part of the entry. Enter pressed at once leaves an
  // empty string.
  const size_t cr = preset.find(keys::kEnter);
  if (cr != std::string::npos) preset.resize(cr);
  return preset;
}

char ModuleFrame::AskDrive() {
  const CommonBlock& c = context_.common;
  // Without `escape` the question cannot end in nullopt, so the result may be dereferenced.
  return *AskDriveLetter(c.defaultDrive.empty() ? 'A' : c.defaultDrive[0], false);
}

std::optional<char> ModuleFrame::AskDriveOrEscape(char defaultLetter) {
  return AskDriveLetter(defaultLetter, true);
}

std::optional<char> ModuleFrame::AskDriveLetter(char defaultLetter, bool escape) {
  Kernel& k = kernel();
  const std::string drives = context_.common.driveLetters;
  // Message 30's second part, split at C0h bytes: what leads the list of
  // drives, what leads the default letter, and what follows a letter that
  // is no drive. With a single part it leads the default letter alone.
  std::vector<std::string> pieces(3);
  {
    const std::string& second = GetMessage(msg::kDrive).second;
    size_t from = 0;
    for (size_t i = 0; i < pieces.size() && from <= second.size(); ++i) {
      const size_t to = i + 1 < pieces.size() ? std::min(second.find('\xC0', from), second.size())
                                              : second.size();
      pieces[i] = second.substr(from, to - from);
      from = to + 1;
    }
  }
  if (pieces[1].empty()) {
    k.ShowText(pieces[0] + std::string(1, defaultLetter) + "') ");
  } else {
    std::string list;
    for (const char d : drives) list += std::string(list.empty() ? "" : " ") + d;
    k.ShowText(pieces[0] + list + pieces[1] + std::string(1, defaultLetter) + "') ");
  }
  if (escape) k.ShowText(escapeHint());
  const int row = k.cursorRow();
  const int column = k.cursorColumn();
  // Every other letter is taken too, to be refused in words.
  std::string keys = escape ? context_.common.escapeMarker : std::string();
  // With Esc allowed and drives "AC", Esc is 0, Enter 1, A 2, C 3, and the letters to be refused
  // start at 4 with B.
  const size_t enterAt = keys.size();
  keys += '\r';
  keys += drives;
  const size_t othersAt = keys.size();
  for (char l = 'A'; l <= 'Z'; ++l) {
    if (drives.find(l) == std::string::npos &&
        drives.find(static_cast<char>(l + 32)) == std::string::npos) {
      keys += l;
    }
  }
  for (;;) {
    const size_t answer = static_cast<size_t>(ChooseKeyPrompt(keys));
    if (escape && answer == 0) return std::nullopt;
    if (answer == enterAt) return defaultLetter;
    // Taking the letter from the list gives it as listed, whatever case was typed: answer 3 above
    // is drives[3 - 1 - 1], C.
    if (answer < othersAt) return drives[answer - enterAt - 1];
    k.ShowText("\a");
    if (row + 1 < k.screenRows()) {
      k.SetCursor(row + 1, 0);
      k.ClearToEndOfLine();
      k.ShowText(std::string(1, keys[answer]) + " " + pieces[2]);
    }
    k.SetCursor(row, column);
  }
}

void UpperCaseInPlace(std::string& text) {
  for (char& c : text) {
    // Where char is signed, bytes above 7Fh would be negative and miss the range test, hence the
    // cast.
    const auto b = static_cast<unsigned char>(c);
    if (b >= 0x61 && b <= 0xE0) c = static_cast<char>(b & 0x5F);
  }
}

}  // namespace vko
