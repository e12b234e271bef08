// Fuzz target: recovery over a whole database of any bytes
// (database_input.h), marked in use. It must end with an outcome, whatever
// the files hold; a database it says it recovered must check clean, be
// sound to the engine and need no second recovery.
#include <cstdio>
#include <cstdlib>

#include "engine/definition.h"
#include "engine/repair/check_database.h"
#include "engine/repair/recover_database.h"
#include "fuzz/database_input.h"
#include "fuzz/fuzz_files.h"
#include "fuzz/sample_database.h"
#include "fuzz/sound_database.h"
#include "platform/memory_dos.h"
#include "platform/run_time_error.h"

using namespace vko;

namespace {

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "recovered, but %s\n", what.c_str());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  MemoryDos dos;
  fuzz::PlaceDatabaseInput(dos, fuzz::InputView(data, size));
  const std::string def = fuzz::SampleFile("DEF");
  if (dos.Exists(def)) {
    std::string bytes = dos.FileBytes(def);
    if (bytes.size() > static_cast<size_t>(kDefModifiedFlag)) bytes[kDefModifiedFlag] = '1';
    dos.SetFile(def, bytes);
  }
  RecoveryReport report;
  try {
    report = RecoverDatabase(dos, "B:", fuzz::kSampleName);
  } catch (const RunTimeError&) {
    return 0;
  }
  if (report.outcome != RecoveryOutcome::Recovered) return 0;
  const CheckReport check = CheckDatabase(dos, "B:", fuzz::kSampleName);
  if (!check.clean()) Fail("the check finds: " + check.problems.front());
  const std::string problem = fuzz::EngineDisagrees(dos, fuzz::kSampleName);
  if (!problem.empty()) Fail("the engine finds: " + problem);
  if (RecoverDatabase(dos, "B:", fuzz::kSampleName).outcome != RecoveryOutcome::NotInUse) {
    Fail("a second recovery finds more to do");
  }
  return 0;
}
