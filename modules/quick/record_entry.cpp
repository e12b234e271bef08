#include "modules/quick/record_entry.h"

#include "modules/quick/record_view.h"

namespace vko::quick {

EntryEnd EnterFields(QuickUi& ui, Engine& engine, int first, int last, const std::string& title,
                     const std::function<void(int)>& showSoFar) {
  for (int f = first; f <= last; ++f) {
    for (;;) {
      ui.kernel().ClearScreen();
      ui.ShowTitle(title);
      const FieldInput in = InputFieldValue(ui, f);
      if (!in.escape) {
        engine.SetFieldBytes(f, in.value);
        break;
      }
      ui.ClearPromptArea();
      ui.Show(301);
      const int answer = ui.WaitEscOrLetters(ui.Get(301).second);
      if (answer == 0) return EntryEnd::Abandon;
      if (answer == 2) return EntryEnd::Store;
      showSoFar(f);
      ui.ClearPromptArea();
      ui.WaitSpace();
    }
  }
  return EntryEnd::Store;
}

}  // namespace vko::quick
