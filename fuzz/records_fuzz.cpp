// Fuzz target: master and detail files through the engine. The input holds
// the counters of SHOP's definition, its master file and its detail files
// (sample_database.h); SHOP's definition and key index go beside them.
// Every master record is read with every field, every chain walked both
// ways and searched for a value; then the master records the index leads to.
#include <cstdlib>

#include "engine/engine.h"
#include "fuzz/fuzz_files.h"
#include "fuzz/sample_database.h"
#include "platform/memory_dos.h"
#include "platform/run_time_error.h"

using namespace vko;

namespace {

void ReadFields(Engine& e, int first, int last) {
  const DatabaseDefinition& def = e.definition();
  for (int f = first; f <= last; ++f) {
    const char type = def.fields[f].type;
    if (type >= '0' && type <= '4') {
      (void)e.FieldNumber(f);
    } else {
      (void)e.FieldBytes(f);
    }
  }
}

void WalkChain(Engine& e, int k) {
  const DetailFileDef& d = e.definition().detail[k];
  const int last = d.firstField + d.detailFieldCount - 1;
  e.SelectDetailFile(k);
  e.FirstDetail();
  std::string value;
  if (e.detail().valid()) value = std::string(e.FieldBytes(d.firstField));
  int steps = 0;
  while (e.detail().valid()) {
    ReadFields(e, d.firstField, last);
    e.NextDetail();
    if (++steps > d.highestRecord + 1) std::abort();
  }
  e.LastDetail();
  steps = 0;
  while (e.detail().valid()) {
    e.PreviousDetail();
    if (++steps > d.highestRecord + 1) std::abort();
  }
  // The head's value, and one that sorts after every value.
  for (const std::string& v : {value, std::string(8, '\x7f')}) {
    e.FindDetail(v);
  }
}

void WalkMaster(Engine& e, int16_t record) {
  const DatabaseDefinition& def = e.definition();
  e.ReadMaster(record);
  ReadFields(e, 1, def.masterFieldCount);
  for (int k = 1; k <= def.detailFileCount; ++k) {
    try {
      WalkChain(e, k);
    } catch (const RunTimeError&) {
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  MemoryDos dos;
  DatabaseValues db = fuzz::PlaceRecordsInput(dos, fuzz::InputView(data, size));
  Engine e(dos, db);
  try {
    if (e.OpenDatabase() != OpenStatus::Opened) return 0;
    for (int r = 1; r <= db.definition.masterCount; ++r) {
      try {
        WalkMaster(e, static_cast<int16_t>(r));
      } catch (const RunTimeError&) {
      }
    }
    e.FirstKey();
    for (int n = 0; n < 2 * fuzz::kSampleEntries && !e.keyPosition().atEnd; ++n) {
      try {
        WalkMaster(e, e.masterRecord());
      } catch (const RunTimeError&) {
      }
      e.NextKey();
    }
    e.CloseDatabase();
  } catch (const RunTimeError&) {
  }
  return 0;
}
