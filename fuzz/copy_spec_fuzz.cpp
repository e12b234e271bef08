// Fuzz target: a copy specification. The input is the file's bytes. It is
// decoded and checked against the sample database SHOP; what decodes must
// encode and decode again to the same items, and a specification that
// passes the check must give column roles that name its own columns.
#include <cstdlib>

#include "fuzz/fuzz_files.h"
#include "fuzz/sample_database.h"
#include "jobs/import/copy_spec.h"
#include "platform/memory_dos.h"
#include "platform/run_time_error.h"

using namespace vko;
using namespace vko::importing;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  MemoryDos dos;
  dos.SetFile("B:IN.CPY", std::string(fuzz::InputView(data, size)));
  Result<CopySpec> spec = LoadCopySpec(dos, "B:IN.CPY");
  if (!spec) return 0;
  const std::string bytes = EncodeCopySpec(spec.value());
  dos.SetFile("B:AGAIN.CPY", bytes);
  const Result<CopySpec> again = LoadCopySpec(dos, "B:AGAIN.CPY");
  if (!again || EncodeCopySpec(again.value()) != bytes) std::abort();
  CopySpec& s = spec.value();
  if (CheckCopySpec(s, fuzz::EmptySampleDatabase().definition)) {
    const int n = static_cast<int>(s.columns.size());
    for (const int role : {s.keyColumn, s.identifyingColumn, s.detailKeyColumn}) {
      if (role < -1 || role >= n) std::abort();
    }
    if (s.keyColumn < 0 || s.columns[static_cast<size_t>(s.keyColumn)].target != 1) std::abort();
  }
  return 0;
}
