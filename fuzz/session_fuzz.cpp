// Fuzz target: the session file handed from program to program. The input
// is the file's bytes, decoded as a program decodes them at its start; the
// common block it carries, and the input itself taken as a common block,
// are then decoded and used as a module uses them first: the screen is made
// in the size the block gives, today's date shown in its format, and the
// definition checked before the database is opened. A block that decodes
// must encode to bytes that decode the same.
#include <cstdlib>

#include "engine/definition.h"
#include "frame/common_block.h"
#include "fuzz/fuzz_files.h"
#include "platform/screen.h"
#include "platform/session.h"
#include "values/dates.h"

using namespace vko;

namespace {

void UseBlock(const std::string& bytes) {
  CommonBlock block;
  if (!DeserializeCommonBlock(bytes, block)) return;
  const std::string again = SerializeCommonBlock(block);
  CommonBlock copy;
  if (!DeserializeCommonBlock(again, copy) || SerializeCommonBlock(copy) != again) std::abort();

  Screen screen(block.screenRows, block.screenColumns);
  DateStyle style;
  style.format = block.dateFormat;
  style.monthNames = block.monthNames;
  style.today = block.todayDate;
  (void)FormatDate(block.todayDate, style);
  (void)CheckDefinition(block.definition);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input = fuzz::InputView(data, size);
  if (const std::optional<SessionData> session = DecodeSession(input)) {
    UseBlock(session->commonBlock);
  }
  UseBlock(std::string(input));
  return 0;
}
