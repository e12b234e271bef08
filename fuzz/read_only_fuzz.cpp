// Fuzz target: master and detail files through the read-only engine, with
// the input of the records target (sample_database.h). Every master record
// is read with every field and the chains of all detail files are walked
// side by side; then the master records the index leads to.
#include <cstdlib>

#include "engine/read_only.h"
#include "fuzz/fuzz_files.h"
#include "fuzz/sample_database.h"
#include "platform/memory_dos.h"
#include "platform/run_time_error.h"

using namespace vko;

namespace {

void WalkMaster(ReadOnlyEngine& e, const DatabaseDefinition& def, int16_t record) {
  e.ReadMaster(record);
  for (int f = 1; f <= def.masterFieldCount; ++f) (void)e.FieldBytes(f);
  for (int k = 1; k <= def.detailFileCount; ++k) {
    (void)e.ChainCount(k);
    e.FirstDetail(k);
  }
  // One step of every chain at a time, as the statistics lists them.
  for (int step = 0;; ++step) {
    bool moved = false;
    for (int k = 1; k <= def.detailFileCount; ++k) {
      if (!e.detail(k).valid()) continue;
      const DetailFileDef& d = def.detail[k];
      for (int f = d.firstField; f < d.firstField + d.detailFieldCount; ++f) (void)e.FieldBytes(f);
      e.NextDetail(k);
      moved = true;
      if (step > d.highestRecord + 1) std::abort();
    }
    if (!moved) break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  MemoryDos dos;
  DatabaseValues db = fuzz::PlaceRecordsInput(dos, fuzz::InputView(data, size));
  const DatabaseDefinition& def = db.definition;
  ReadOnlyEngine e(dos, db);
  try {
    if (e.Open() != OpenStatus::Opened) return 0;
    for (int r = 1; r <= def.masterCount; ++r) {
      try {
        WalkMaster(e, def, static_cast<int16_t>(r));
      } catch (const RunTimeError&) {
      }
    }
    e.FirstKey();
    for (int n = 0; n < 2 * fuzz::kSampleEntries && !e.keyPosition().atEnd; ++n) {
      try {
        WalkMaster(e, def, e.masterRecord());
      } catch (const RunTimeError&) {
      }
      e.NextKey();
    }
    e.Close();
  } catch (const RunTimeError&) {
  }
  return 0;
}
