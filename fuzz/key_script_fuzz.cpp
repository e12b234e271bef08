// Fuzz target: key scripts. The input is the script's text; a script that
// parses is played to its end as a program takes its keys.
#include <cstdlib>
#include <stdexcept>

#include "fuzz/fuzz_files.h"
#include "platform/key_script.h"
#include "platform/run_time_error.h"

using namespace vko;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input = fuzz::InputView(data, size);
  std::string error;
  const auto keys = ParseKeyScript(input, error);
  if (keys.has_value() == !error.empty()) std::abort();  // an error, and only then a message
  if (!keys) return 0;
  // A script never yields more keys than it has bytes.
  if (keys->size() > input.size()) std::abort();

  ScriptKeys script = ScriptKeys::FromText(input);
  size_t taken = 0;
  try {
    for (;;) {
      while (script.PollKey()) ++taken;
      script.WaitKey();
      ++taken;
    }
  } catch (const KeysExhausted&) {
  }
  if (taken != keys->size() || script.remaining() != 0) std::abort();
  return 0;
}
