#include "modules/quick/quick_ui.h"

#include "frame/field_select.h"

namespace vko::quick {

void UpperCaseInPlace(std::string& text) {
  for (char& c : text) {
    const auto b = static_cast<unsigned char>(c);
    if (b >= 0x61 && b <= 0xE0) c = static_cast<char>(b & 0x5F);
  }
}

void QuickUi::Show(int n) { kernel_.ShowText(Get(n).text); }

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
  ShowTitle(Get(n).text);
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
  kernel_.ShowText(Get(2).text);
  ChooseKeyPrompt(" ");
}

int QuickUi::WaitSpaceOrEsc() {
  const MessageText m = Get(2);
  kernel_.ShowText(m.text);
  kernel_.ShowText(m.keys);
  return ChooseKeyPrompt(common_.escapeMarker + " ");
}

bool QuickUi::AskYesNo() {
  const MessageText m = Get(1);
  kernel_.ShowText(m.text);
  return ChooseKeyPrompt(m.keys) == 0;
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
  const DatabaseDefinition& def = common_.definition;
  entry = InputLine(16, 'L');
  if (IsEscape(entry)) return 0;
  if (!entry.empty() && (entry.substr(0, 1) == common_.wildcardChar ||
                         entry.substr(0, 1) == common_.secondLeadChar)) {
    return 0;
  }
  const int number = FieldNumberOfEntry(entry, def);
  if (number > 0) {
    if (PassesFieldFilter(def.fields[static_cast<size_t>(number)], filter)) return number;
    ClearPromptArea();
    Show(42);
    kernel_.NewLine();
    WaitSpace();
    ClearPromptArea();
    return 0;
  }
  if (number == 0 && !entry.empty()) {
    for (int f : FieldsNamedLike(entry, def, filter)) {
      ClearPromptArea();
      Show(25);
      kernel_.ShowText(def.fields[static_cast<size_t>(f)].name);
      if (AskYesNo()) return f;
    }
  }
  ClearPromptArea();
  kernel_.HighlightOn();
  Show(26);
  kernel_.HighlightOff();
  WaitSpace();
  ClearPromptArea();
  return 0;
}

int QuickUi::ChooseDetailFile() {
  const int count = common_.definition.detailFileCount;
  if (count <= 0) return 0;
  Show(24);
  kernel_.ShowText("0 -" + std::string(" ") + std::to_string(count));
  std::string letters;
  for (int k = 0; k <= count; ++k) letters += static_cast<char>('0' + k);
  letters += '\r';
  const int result = WaitEscOrLetters(letters) - 1;
  return result > count ? 0 : result;
}

DateEntry QuickUi::AskDate() {
  const int width = TypedDateWidth(common_.dateFormat);
  const std::string entry = InputLine(width + 2, 'D');
  if (IsEscape(entry)) {
    DateEntry escape;
    escape.result = kDateEscape;
    return escape;
  }
  std::string typed = entry.substr(0, static_cast<size_t>(width));
  typed.resize(static_cast<size_t>(width), ' ');
  return ParseDate(typed, common_);
}

}  // namespace vko::quick
