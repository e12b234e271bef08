#include "modules/quick/quick_ui.h"

#include "frame/field_select.h"

namespace vko::quick {

void UpperCaseInPlace(std::string& text) {
  for (char& c : text) {
    const auto b = static_cast<unsigned char>(c);
    if (b >= 0x61 && b <= 0xE0) c = static_cast<char>(b & 0x5F);
  }
}

void QuickUi::Show(int n) { kernel_.ShowText(Get(n).first); }

void QuickUi::ShowTitle(std::string_view text) {
  kernel_.SetCursor(0, 0);
  kernel_.HighlightOn();
  kernel_.ShowText(text);
  kernel_.HighlightOff();
  kernel_.ClearToEndOfLine();
  kernel_.SetCursor(1, 0);
}

void QuickUi::TitleLine(int n) {
  kernel_.ClearScreen();
  ShowTitle(Get(n).first);
}

void QuickUi::ClearPromptArea() {
  const int row = common_.screenRows - 2;
  kernel_.SetCursor(row, 0);
  kernel_.ClearToEndOfLine();
  kernel_.NewLine();
  kernel_.ClearToEndOfLine();
  kernel_.SetCursor(row, 0);
}

int QuickUi::ChooseKeyPrompt(std::string_view keys) {
  const bool highlight = kernel_.sharedArea().automaticVisible();
  if (highlight) kernel_.HighlightOn();
  const int pos = kernel_.ChooseKey(keys);
  if (highlight) kernel_.HighlightOff();
  return pos;
}

int QuickUi::WaitEscOrLetters(std::string_view letters) {
  return ChooseKeyPrompt(common_.escapeMarker + std::string(letters));
}

void QuickUi::WaitSpace() {
  kernel_.ShowText(Get(2).first);
  ChooseKeyPrompt(" ");
}

int QuickUi::WaitSpaceOrEsc() {
  const MessageParts m = Get(2);
  kernel_.ShowText(m.first);
  kernel_.ShowText(m.second);
  return ChooseKeyPrompt(common_.escapeMarker + " ");
}

bool QuickUi::AskYesNo() {
  const MessageParts m = Get(1);
  kernel_.ShowText(m.first);
  return ChooseKeyPrompt(m.second) == 0;
}

std::string QuickUi::InputLine(int width, char mode) {
  const bool highlight = kernel_.sharedArea().automaticVisible();
  if (highlight) kernel_.HighlightOn();
  kernel_.ShowText(">");
  if (highlight) kernel_.HighlightOff();
  std::string entry(static_cast<size_t>(width > 0 ? width : 1), ' ');
  kernel_.EditField(entry, mode);
  const size_t cr = entry.find('\r');
  if (cr != std::string::npos) entry.resize(cr);
  return entry;
}

int QuickUi::SelectField(int filter, std::string& entry) {
  const FieldChoice choice = vko::SelectField(*this, filter);
  entry = choice.entry;
  return choice.field;
}

int QuickUi::ChooseDetailFile() { return vko::ChooseDetailFile(*this); }

DateEntry QuickUi::AskDate() { return vko::AskDate(*this); }

}  // namespace vko::quick
