// A kernel run by a key script, with its printer kept in memory: the one-line
// set-up of dialogue tests.
//
//   auto kernel = MakeScriptKernel(dos, "AB{Enter}{Esc}");
//   RunSomething(*kernel);
//   EXPECT_THAT(kernel->ScreenText(), HasSubstr("..."));
//
// The kernel owns its key script and its printer; the Dos is borrowed.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/key_script.h"
#include "platform/printer.h"
#include "platform/virtual_kernel.h"

namespace vko {

namespace detail {
struct ScriptKernelParts {
  explicit ScriptKernelParts(std::string_view script) : keys(ScriptKeys::FromText(script)) {}
  ScriptKeys keys;
  RecordingPrinter printer;
};
}  // namespace detail

class ScriptKernel : private detail::ScriptKernelParts, public VirtualKernel {
 public:
  // Throws std::invalid_argument when the script has a syntax error.
  ScriptKernel(Dos& dos, std::string_view script, int rows = 25, int columns = 80);

  RecordingPrinter& printer() { return ScriptKernelParts::printer; }
  // Keys of the script not used yet.
  size_t keysLeft() const { return keys.remaining(); }
  // The screen, one line per row without trailing blanks, PC bytes.
  std::string ScreenText() const { return screen().Text(); }
  // The same in UTF-8, as a user sees it.
  std::string ScreenUtf8() const;
  // One row without trailing blanks, PC bytes.
  std::string Row(int row) const;
};

inline std::unique_ptr<ScriptKernel> MakeScriptKernel(Dos& dos, std::string_view script,
                                                      int rows = 25, int columns = 80) {
  return std::make_unique<ScriptKernel>(dos, script, rows, columns);
}

}  // namespace vko
