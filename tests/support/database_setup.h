// Test support that writes a database for a test: its definition laid out
// from a list of fields, and master records with their detail chains added
// through the engine. Takes any holder of a database (a common block, a
// DatabaseValues), so that tests below the frame can use it.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "engine/create_index.h"
#include "engine/definition.h"
#include "engine/engine.h"
#include "platform/dos.h"
#include "tests/support/database_builder.h"
#include "values/database_ref.h"

namespace vko::testing {

// Fills common.definition with `fields` (master fields first, then each
// detail file's run; names padded with `namePad` to 16) and one chain order
// letter per detail file, and writes the new, empty database
// common.databaseName on B:. The header texts, dates and password are the
// caller's (set them in common.definition first).
inline void DefineDatabase(Dos& dos, DatabaseRef common, const std::vector<FieldSpec>& fields,
                           const std::string& orders, char namePad) {
  DatabaseDefinition& def = common.definition;
  LayOutFields(def, fields, orders);
  for (int f = 1; f <= def.fieldCount; ++f) def.fields[f].name.resize(16, namePad);
  WriteDefinition(dos, common);
  const std::string base = "B:" + common.databaseName;
  dos.OpenRecords(base + ".DA0", def.masterRecordLength);
  CreateIndex(dos, base + ".INX", def.fields[1].width);
}

// A master record with the given field values (storage form) and, for each
// detail file, its records (each a list of field values).
struct MasterSpec {
  std::vector<std::string> values;
  std::map<int, std::vector<std::vector<std::string>>> details;
};

inline void AddRecords(Dos& dos, DatabaseRef common, const std::vector<MasterSpec>& masters) {
  Engine engine(dos, common);
  engine.OpenDatabase();
  const DatabaseDefinition& def = common.definition;
  for (const MasterSpec& m : masters) {
    engine.FindByKey(m.values[0]);
    for (int f = 1; f <= def.masterFieldCount; ++f) {
      engine.SetFieldBytes(f, m.values[static_cast<size_t>(f - 1)]);
    }
    engine.AddMaster();
    for (const auto& [k, records] : m.details) {
      engine.SelectDetailFile(k);
      const int first = def.detail[k].firstField;
      for (const auto& values : records) {
        engine.PrepareDetail(values[0]);
        for (size_t i = 0; i < values.size(); ++i) {
          engine.SetFieldBytes(first + static_cast<int>(i), values[i]);
        }
        engine.LinkDetail();
      }
    }
  }
  engine.CloseDatabase();
}

}  // namespace vko::testing
