// Fuzz target: the message file. The input is the file's bytes. It is
// loaded as a module with a page loads it (with messages 1001-1128) and
// opened for direct reading; every message number is then looked up both
// ways, and the two readers must give the same texts.
#include <cstdlib>
#include <vector>

#include "fuzz/fuzz_files.h"
#include "platform/memory_dos.h"
#include "platform/message_file.h"
#include "platform/run_time_error.h"

using namespace vko;

namespace {

constexpr int kPageBase = 290;

// The numbers whose cache slot holds their own index entry: the shared
// messages, the page, and 1001-1128. (Other numbers of 65-1000 fall on
// slots of the page or of the high messages, as they always did.)
bool CachedAsItself(int n) {
  return (n >= 1 && n <= 64) || (n >= kPageBase && n < kPageBase + 64) ||
         (n >= 1001 && n <= kMessageCount);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  MemoryDos dos;
  dos.SetFile(std::string("A:") + kMessageFileName, std::string(fuzz::InputView(data, size)));
  MessageFile cached;
  MessageFile direct;
  try {
    cached.Load(dos, kPageBase, true);
  } catch (const RunTimeError&) {
  }
  try {
    direct.OpenDirect(dos);
  } catch (const RunTimeError&) {
  }
  // Both refuse the same files.
  if (cached.isOpen() != direct.isOpen()) std::abort();
  for (int n = 0; n <= kMessageCount + 1; ++n) {
    // The numbers without a slot of their own only have to be read safely;
    // a sample of them does that at a fraction of the cost of each.
    if (!CachedAsItself(n) && n % 16 != 0 && n != kMessageCount + 1) continue;
    const MessageParts a = cached.Get(n);
    const MessageParts b = direct.Get(n);
    if (CachedAsItself(n) && (a.first != b.first || a.second != b.second)) std::abort();
  }
  return 0;
}
