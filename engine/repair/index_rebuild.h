// Rebuilding a database's key index from its master file, without a screen.
//
// A new empty index with the key length of field 1 is created in the work
// file base + ".IN$", and the keys of master records 1, 2, ... are inserted
// in record order with the key index's own search and insertion, node reads
// and writes going through a NodeCache. The run stops at the first record
// marked "D" or whose key begins with a zero byte (a vacated slot, or a
// record beyond the end of the file). The old index stays untouched until
// the new one is complete; then the work file takes its place (Dos::Replace,
// which brings it to the disk first: the work file is written without syncs
// of its own) and the number of records inserted becomes masterCount in the
// definition file. From just before the replace until that count is written
// (the same write) the database is marked in use, so that a stop at any
// moment leaves either the old index and count or a database recovery
// mends; nothing else of the definition changes. A database marked before
// the rebuild keeps its mark.
//
// The caller holds the database lock. Before anything is written the
// definition is checked (a definition that contradicts itself changes
// nothing) and the definition and master files must exist (else run-time
// error 53, with nothing changed).
#pragma once

#include <cstdint>
#include <string>

#include "platform/dos.h"
#include "platform/result.h"
#include "values/database_definition.h"

namespace vko {

// Memory set aside for the node cache. With it every key length up to 255
// gets a cache of at least 49 nodes, nearly the cap of 50.
inline constexpr int64_t kNodeCacheMemory = 256 * 1024;

enum class RebuildStage { PreparingWorkFile, CreatingIndex, OpeningMaster, Closing };

class RebuildObserver {
 public:
  virtual ~RebuildObserver() = default;
  virtual void Stage(RebuildStage) {}
  // Called after master record n was inserted.
  virtual void Inserted(int) {}
};

// What a rebuild built.
struct RebuiltIndex {
  int16_t masterCount = 0;
  int capacity = 0;  // the node cache's capacity figure c
  int16_t rootNode = 0;
  int16_t lastNode = 0;
};

// `base` is dataDrive + databaseName ("B:CUSTOMER"); `def` its definition. A
// definition that cannot be used is a problem (what is wrong with it, in plain
// words), with nothing changed.
Result<RebuiltIndex> RebuildIndex(Dos& dos, const std::string& base, const DatabaseDefinition& def,
                                  int64_t freeMemory = kNodeCacheMemory,
                                  RebuildObserver* observer = nullptr);

}  // namespace vko
