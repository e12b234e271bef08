/*
 * Carries out the quick module's title line, choices and fixed-field notice through the frame it
 * was given.
 */
#include "modules/quick/quick_ui.h"

#include "frame/field_select.h"

namespace vko::quick {

void QuickUi::TitleLine(int n) {
  kernel().ClearScreen();
  ShowTitle(Get(n).first);
}

int QuickUi::SelectField(int filter, std::string& entry) {
  // Unqualified, the name would find this member function itself, hence the vko:: prefix.
  const FieldChoice choice = vko::SelectField(frame_, filter);
  entry = choice.entry;
  return choice.field;
}

int QuickUi::ChooseDetailFile() { return vko::ChooseDetailFile(frame_); }

DateEntry QuickUi::AskDate() { return vko::AskDate(frame_); }

void QuickUi::SayFieldIsFixed() {
  ClearPromptArea();
  Show(326);
  WaitSpace();
}

}  // namespace vko::quick
