#include "frame/module_frame.h"

#include "platform/message_numbers.h"
#include "platform/keys.h"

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
  if (saved[0] == 0 && saved[1] == 0 && saved[2] == 0 && saved[3] == 0) {
    for (int i = 0; i < 4; ++i) saved[i] = kAttachedMarker[i];
  }
}

bool ModuleFrame::RestartIfAsked() {
  if (context_.common.restartFlag == 0) return false;
  context_.common.restartFlag = 0;
  kernel().UnfreezeScreen();
  return context_.chainer.Start(spec_.programFile);
}

bool ModuleFrame::CloseForEnd() {
  bool clean = true;
  if (closeHook_) {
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
  last_ = parts;
  return parts;
}

void ModuleFrame::ShowMessage(int number) {
  last_ = messages_.Get(number);
  kernel().ShowText(last_.first);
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
  std::string keys = context_.common.escapeMarker;
  keys += letters;
  return ChooseKeyPrompt(keys);
}

int ModuleFrame::WaitSpaceOrEsc() {
  kernel().ShowText(continue_.first);
  kernel().ShowText(continue_.second);
  return ChooseKeyPrompt(context_.common.escapeMarker + " ");
}

int ModuleFrame::AskYesNoAnswer() {
  kernel().ShowText(yesNo_.first);
  // Without its two letters the question could not be answered at all.
  const std::string letters = yesNo_.second.size() >= 2 ? yesNo_.second.substr(0, 2) : "YN";
  return ChooseKeyPrompt(letters) == 0 ? -1 : 0;
}

std::string ModuleFrame::InputLine(int width, char mode) {
  return InputLinePreset(std::string(static_cast<size_t>(width > 0 ? width : 1), ' '), mode);
}

std::string ModuleFrame::InputLinePreset(std::string preset, char mode) {
  const bool highlight = kernel().sharedArea().automaticVisible();
  if (highlight) kernel().HighlightOn();
  kernel().ShowText(">");
  if (highlight) kernel().HighlightOff();
  kernel().EditField(preset, mode);
  const size_t cr = preset.find(keys::kEnter);
  if (cr != std::string::npos) preset.resize(cr);
  return preset;
}

char ModuleFrame::AskDrive() {
  const CommonBlock& c = context_.common;
  GetMessage(msg::kDrive);
  kernel().ShowText(last_.second);
  kernel().ShowText(c.defaultDrive);
  kernel().ShowText("') ");
  std::string keys(1, keys::kEnter);
  keys += c.driveLetters;
  const int position = ChooseKeyPrompt(keys);
  if (position <= 0) return c.defaultDrive.empty() ? 'A' : c.defaultDrive[0];
  return c.driveLetters[static_cast<size_t>(position - 1)];
}

std::optional<char> ModuleFrame::AskDriveOrEscape(char defaultLetter) {
  const CommonBlock& c = context_.common;
  kernel().ShowText(GetMessage(msg::kDrive).second + std::string(1, defaultLetter) + "') ");
  kernel().ShowText(escapeHint());
  const int answer = WaitEscOrLetters("\r" + c.driveLetters);
  if (answer == 0) return std::nullopt;
  if (answer == 1) return defaultLetter;
  return c.driveLetters[static_cast<size_t>(answer - 2)];
}

void UpperCaseInPlace(std::string& text) {
  for (char& c : text) {
    const auto b = static_cast<unsigned char>(c);
    if (b >= 0x61 && b <= 0xE0) c = static_cast<char>(b & 0x5F);
  }
}

}  // namespace vko
