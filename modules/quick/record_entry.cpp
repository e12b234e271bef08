/*
 * Puts each accepted value into the engine's field buffers at once, so an interruption at field f
 * finds the earlier fields already set.
 */
#include "modules/quick/record_entry.h"

#include "modules/quick/quick_messages.h"
#include "modules/quick/record_view.h"

namespace vko::quick {

using namespace quick_messages;

EntryEnd EnterFields(ModuleFrame& frame, Engine& engine, int first, int last,
                     const std::string& title, const std::function<void(int)>& showSoFar) {
  for (int f = first; f <= last; ++f) {
    for (;;) {
      frame.kernel().ClearScreen();
      frame.ShowTitle(title);
      const FieldInput in = InputFieldValue(frame, f);
      if (!in.escape) {
        engine.SetFieldBytes(f, in.value);
        break;
      }
      frame.ClearPromptArea();
      frame.ShowMessage(kEntryInterrupted);
      const int answer = frame.WaitEscOrLetters(frame.GetMessage(kEntryInterrupted).second);
      if (answer == 0) return EntryEnd::Abandon;
      // Fields f..last are not touched here; they keep what the buffers held before.
      if (answer == 2) return EntryEnd::Store;
      // Going on does not advance f: the inner loop asks the same field again.
      showSoFar(f);
      frame.ClearPromptArea();
      frame.WaitSpace();
    }
  }
  return EntryEnd::Store;
}

}  // namespace vko::quick
