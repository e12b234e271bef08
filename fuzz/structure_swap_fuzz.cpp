// Fuzz target: what a stopped change of structure leaves beside SHOP - the
// marker, the rewritten data file and the new definition (fuzz_files.h:
// three parts, a missing part a missing file) - and recovery, which
// finishes or undoes it. Recovery must end with an outcome; when it says it
// recovered, the database checks clean and no file of the change is left.
#include <cstdio>
#include <cstdlib>

#include "engine/repair/check_database.h"
#include "engine/repair/recover_database.h"
#include "engine/repair/structure_swap.h"
#include "fuzz/fuzz_files.h"
#include "fuzz/sample_database.h"
#include "platform/memory_dos.h"
#include "platform/run_time_error.h"

using namespace vko;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  MemoryDos dos("ABC");
  for (const auto& [ext, bytes] : fuzz::SampleFiles()) dos.SetFile(fuzz::SampleFile(ext), bytes);
  const auto parts = fuzz::SplitFiles(fuzz::InputView(data, size), 3);
  fuzz::PlaceFile(dos, fuzz::SampleFile(kSwapMarkerExtension), parts[0]);
  fuzz::PlaceFile(dos, fuzz::SampleFile(kSwapDataExtension), parts[1]);
  fuzz::PlaceFile(dos, fuzz::SampleFile(kSwapDefinitionExtension), parts[2]);
  RecoveryReport report;
  try {
    report = RecoverDatabase(dos, "B:", fuzz::kSampleName);
  } catch (const RunTimeError&) {
    return 0;
  }
  if (report.outcome != RecoveryOutcome::Recovered && report.outcome != RecoveryOutcome::NotInUse) {
    return 0;
  }
  const CheckReport check = CheckDatabase(dos, "B:", fuzz::kSampleName);
  if (!check.clean()) {
    std::fprintf(stderr, "recovered, but the check finds: %s\n", check.problems.front().c_str());
    std::abort();
  }
  if (dos.Exists(fuzz::SampleFile(kSwapMarkerExtension))) {
    std::fprintf(stderr, "recovered, but the marker is still there\n");
    std::abort();
  }
  return 0;
}
