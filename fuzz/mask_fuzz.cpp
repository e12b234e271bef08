// Fuzz target: the screen mask file. The input is the file's bytes, read
// for a 25 x 80 screen and the sample database SHOP. A mask the reader
// accepts is then drawn whole: both pages, their master fields and every
// window filled from a chain of three records. Nothing may be written
// outside the page (the prompt rows stay blank, the screen never scrolls),
// and showing values must never wait for a key.
#include <cstdlib>

#include "frame/test_prompter.h"
#include "fuzz/fuzz_files.h"
#include "modules/browse/browse_test_support.h"
#include "modules/browse/mask_screen.h"
#include "platform/memory_dos.h"
#include "platform/run_time_error.h"
#include "values/dates.h"
#include "values/mbf.h"

using namespace vko;
using namespace vko::browse;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const DatabaseDefinition def = browse::testing::SampleDefinition();
  auto in = browse::testing::ReaderOf(std::string(fuzz::InputView(data, size)));
  Mask mask;
  try {
    const Result<MaskHead> head = ReadMaskHead(*in, 25, 80, "SHOP");
    if (!head || head.value().fit != MaskHead::kFits) return 0;
    if (!ReadMaskBody(*in, head.value(), def, mask)) return 0;
  } catch (const RunTimeError&) {
    return 0;
  }
  ProtectOrderFields(mask, def, 1);
  browse::testing::FakeRecords records;
  const std::string zero = *EncodeMbf(0);
  records.master = {{1, "K1      "}, {2, std::string(12, 'n')}, {3, zero}, {4, EmptyDate()}};
  for (int i = 0; i < 3; ++i) {
    records.chains[1].push_back({{5, std::string(10, 'i')}, {6, zero}});
    records.chains[2].push_back({{7, std::string(20, 'o')}});
  }
  MemoryDos dos;
  TestPrompter prompter(dos, "");
  FieldEditor editor(prompter, EditKeysOf(prompter.kernel().sharedArea()), "help");
  MaskScreen screen(prompter, editor, mask, def, records);
  try {
    for (int page = 0; page <= 1; ++page) {
      screen.DrawPage(page);
      screen.ShowMasterFields(page);
      for (int w = 1; w <= kWindows; ++w) screen.ShowWindow(w, page, 1);
      const ScriptKernel& k = prompter.script();
      if (k.screen().scrollCount() != 0 || !k.Row(23).empty() || !k.Row(24).empty()) std::abort();
    }
  } catch (const KeysExhausted&) {
    std::abort();
  }
  return 0;
}
