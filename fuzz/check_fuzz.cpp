// Fuzz target: the integrity check over a whole database of any bytes
// (database_input.h). It must end with a report, whatever the files hold;
// a database it calls clean must also be sound to the engine.
#include <cstdio>
#include <cstdlib>

#include "engine/repair/check_database.h"
#include "fuzz/database_input.h"
#include "fuzz/fuzz_files.h"
#include "fuzz/sample_database.h"
#include "fuzz/sound_database.h"
#include "platform/memory_dos.h"

using namespace vko;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  MemoryDos dos;
  fuzz::PlaceDatabaseInput(dos, fuzz::InputView(data, size));
  const CheckReport marked =
      CheckDatabase(dos, "B:", fuzz::kSampleName, {.modifiedExpected = true});
  const CheckReport report = CheckDatabase(dos, "B:", fuzz::kSampleName);
  if (report.problemCount() < marked.problemCount()) std::abort();
  if (report.clean()) {
    const std::string problem = fuzz::EngineDisagrees(dos, fuzz::kSampleName);
    if (!problem.empty()) {
      std::fprintf(stderr, "checked clean, but the engine finds: %s\n", problem.c_str());
      std::abort();
    }
  }
  return 0;
}
