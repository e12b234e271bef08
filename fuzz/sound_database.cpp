/*
 * Opens the named database in the engine and reads it in two passes: master by master with each
 * chain, then along the key index. The first mismatch ends the walk and comes back as text; an
 * empty string means both passes agreed. A run-time error thrown on the way is caught and turned
 * into text too, so the caller has one kind of answer to test.
 */
#include "fuzz/sound_database.h"

#include <vector>

#include "engine/definition.h"
#include "engine/engine.h"
#include "platform/run_time_error.h"
#include "values/database_ref.h"

namespace vko::fuzz {
namespace {

std::string Walk(Engine& e) {
  const DatabaseDefinition& def = e.definition();
  for (int r = 1; r <= def.masterCount; ++r) {
    e.ReadMaster(static_cast<int16_t>(r));
    for (int k = 1; k <= def.detailFileCount; ++k) {
      const int16_t count = e.ChainCount(k);
      e.SelectDetailFile(k);
      e.FirstDetail();
      int found = 0;
      while (e.detail().valid()) {
        if (e.DetailOwner() != r) {
          return "master " + std::to_string(r) + " chain " + std::to_string(k) +
                 ": a record owned by " + std::to_string(e.DetailOwner());
        }
        ++found;
        e.NextDetail();
      }
      if (found != count) {
        return "master " + std::to_string(r) + " chain " + std::to_string(k) + ": " +
               std::to_string(found) + " records, counted " + std::to_string(count);
      }
    }
  }
  // Slot 0 stays unused, so that a record number is its own index: 5 masters need 6 slots.
  std::vector<bool> reached(static_cast<size_t>(def.masterCount) + 1, false);
  e.FirstKey();
  while (!e.keyPosition().atEnd) {
    const int16_t r = e.masterRecord();
    // The range test comes first because it guards the lookup. A repeated record ends the loop, so
    // an index that runs in a circle cannot keep it going.
    if (r < 1 || r > def.masterCount || reached[static_cast<size_t>(r)]) {
      return "the index leads to master " + std::to_string(r) + " out of turn";
    }
    reached[static_cast<size_t>(r)] = true;
    e.NextKey();
  }
  for (int r = 1; r <= def.masterCount; ++r) {
    if (!reached[static_cast<size_t>(r)]) return "the index misses master " + std::to_string(r);
  }
  return {};
}

}  // namespace

std::string EngineDisagrees(Dos& dos, std::string_view name) {
  DatabaseValues db;
  db.databaseName = std::string(name);
  try {
    if (ReadDefinition(dos, db) != DefinitionStatus::Ok) return "the definition is not read";
    Engine e(dos, db);
    if (e.OpenDatabase() != OpenStatus::Opened) return "the engine does not open it";
    std::string problem = Walk(e);
    e.CloseDatabase();
    return problem;
  } catch (const RunTimeError& error) {
    return "run-time error " + std::to_string(error.number) + ": " + error.detail;
  }
}

}  // namespace vko::fuzz
