// Fuzz target: a copy input imported into the sample database SHOP. The
// first byte of the input chooses the format (0 to 5), the second the four
// actions (two bits each); the rest is the input file. The import copies
// every column into KEY, NAME, BALANCE (adding), SINCE and an ORDERS
// record (ODATE, ITEM, QTY). Whatever the input, the import must end and
// leave a database that checks clean.
#include <cstdio>
#include <cstdlib>

#include "engine/definition.h"
#include "engine/repair/check_database.h"
#include "fuzz/fuzz_files.h"
#include "fuzz/sample_database.h"
#include "jobs/import/copy_job.h"
#include "platform/memory_dos.h"
#include "platform/run_time_error.h"

using namespace vko;
using namespace vko::importing;

namespace {

struct Quiet : CopyObserver {
  void Log(const CopyLogLine&) override {}
  int FreeSpace() override { return 1000; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const std::string_view input = fuzz::InputView(data, size);
  CopySpec spec;
  spec.databaseName = fuzz::kSampleName;
  spec.format = static_cast<unsigned char>(input[0]) % 6;
  const auto actions = static_cast<unsigned char>(input[1]);
  spec.masterFound = (actions & 3) + 1;
  spec.masterNotFound = ((actions >> 2) & 3) + 1;
  spec.detailFound = ((actions >> 4) & 3) + 1;
  spec.detailNotFound = ((actions >> 6) & 3) + 1;
  spec.detailFile = 1;
  spec.dateFormat = 5;
  const int widths[] = {6, 12, 8, 10, 10, 8, 4};
  for (int f = 1; f <= 7; ++f) {
    spec.columns.push_back({f, f == 3 ? '+' : '=', spec.format == 0 ? widths[f - 1] : 0});
  }

  MemoryDos dos;
  for (const auto& [ext, bytes] : fuzz::SampleFiles()) dos.SetFile(fuzz::SampleFile(ext), bytes);
  DatabaseValues db = fuzz::EmptySampleDatabase();
  db.definition = LoadDefinition(dos, fuzz::SampleFile("DEF"));
  std::string file(input.substr(2));
  dos.SetFile("B:IN.MRG", file);
  const std::unique_ptr<CopyInput> in = OpenCopyInput(dos, "B:IN.MRG", spec);
  DateStyle style;
  style.today = std::string("\x7E\x0C\x18", 3);
  Quiet quiet;
  const Result<CopyOutcome> outcome = RunCopy(dos, db, spec, *in, style, quiet);
  if (!outcome) std::abort();
  const CheckReport check = CheckDatabase(dos, "B:", fuzz::kSampleName);
  if (!check.clean()) {
    std::fprintf(stderr, "the import left damage: %s\n", check.problems.front().c_str());
    std::abort();
  }
  return 0;
}
