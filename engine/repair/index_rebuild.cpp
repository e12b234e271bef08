#include "engine/repair/index_rebuild.h"

#include <algorithm>
#include <memory>
#include <string_view>

#include "engine/chains.h"
#include "engine/create_index.h"
#include "engine/definition.h"
#include "engine/engine_state.h"
#include "engine/key_index.h"
#include "engine/repair/index_rebuild_work_file.h"
#include "engine/repair/node_cache.h"
#include "platform/error_places.h"
#include "platform/record_cache.h"
#include "platform/run_time_error.h"
#include "values/value_codec.h"

namespace vko {
namespace {

void Notify(RebuildObserver* observer, RebuildStage stage) {
  if (observer) observer->Stage(stage);
}

// Master record numbers are 16-bit: the run stops after record 32767.
constexpr int kMaxMasterRecords = 32767;

constexpr int kPlaceMissingFile = place::kRebuildMissingFile;

// The master file is read in runs of about this many bytes.
constexpr size_t kMasterRunBytes = 64 * 1024;

}  // namespace

Result<RebuiltIndex> RebuildIndex(Dos& dos, const std::string& base, const DatabaseDefinition& def,
                                  int64_t freeMemory, RebuildObserver* observer) {
  if (const Status usable = CheckDefinition(def); !usable) return Problem{usable.problem()};
  if (def.fields[1].type != 'C' || def.fields[1].width < 1) {
    return Problem{"field 1, the key field, is not a character field"};
  }
  RebuiltIndex result;

  // Nothing is deleted before both files the rebuild reads and writes are
  // known to be there: a missing master file is not an empty one.
  const std::string definitionName = DatabaseFile(base, kDefinitionExtension);
  const std::string masterName = DatabaseFile(base, kMasterExtension);
  for (const std::string& name : {definitionName, masterName}) {
    if (!dos.Exists(name)) {
      RaiseOnFile(kFileNotFound, kPlaceMissingFile, name, "file not found: " + name);
    }
  }
  // The new index is built in a work file beside the old one, which stays
  // as it is until the new one is complete. A work file left by a rebuild
  // that was stopped holds part of an index only.
  const std::string indexName = DatabaseFile(base, kIndexExtension);
  const std::string workName = DatabaseFile(base, kIndexWorkExtension);
  Notify(observer, RebuildStage::PreparingWorkFile);
  if (dos.Exists(workName)) dos.Delete(workName);

  // The work file is written without syncs of its own: the Replace below
  // brings it to the disk before it takes the index's place.
  WorkFileDos work(dos, workName);
  const int keyLength = def.fields[1].width;
  Notify(observer, RebuildStage::CreatingIndex);
  CreateIndex(work, workName, keyLength);

  Notify(observer, RebuildStage::OpeningMaster);
  // Read in runs of records, in record order, without a cache: each record
  // is wanted once.
  auto master = dos.OpenRecords(masterName, def.masterRecordLength);
  const auto length = static_cast<size_t>(def.masterRecordLength);
  const int perRun = static_cast<int>(std::max<size_t>(1, kMasterRunBytes / length));

  IndexCursor index;
  OpenIndex(index, work, workName, 0, WriteBack::Deferred);
  result.capacity = NodeCacheCapacity(freeMemory, index.keyLength);
  index.file = std::make_unique<NodeCache>(std::move(index.file), index.keyLength, result.capacity);

  // The key follows the status byte and the chain area.
  const size_t keyAt = static_cast<size_t>(MasterFieldsAt(def.detailFileCount));
  std::string run;
  int n = 1;
  for (; n <= kMaxMasterRecords; ++n) {
    const int at = (n - 1) % perRun;
    if (at == 0) master->ReadRun(n, std::min(perRun, kMaxMasterRecords - n + 1), run);
    const std::string_view record(run.data() + static_cast<size_t>(at) * length, length);
    if (record[kStatusAt] == kFreeRecord || record[keyAt] == '\0') break;
    index.searchKey.assign(record, keyAt, static_cast<size_t>(keyLength));
    index.compareLength = keyLength;
    int16_t found = 0;
    FindKey(index, found);
    InsertKey(index, static_cast<int16_t>(n));
    if (observer) observer->Inserted(n);
  }
  result.masterCount = static_cast<int16_t>(n - 1);

  Notify(observer, RebuildStage::Closing);
  master.reset();
  result.rootNode = index.rootNode;
  result.lastNode = index.lastNode;
  CloseIndex(index);

  // The new index takes the old one's place and the master count is
  // corrected. The database is marked in use from just before the one to
  // just after the other (which clears the mark in the same write), so that
  // a stop between them leaves a database that recovery mends. A database
  // that was marked before keeps its mark: only recovery clears it.
  DatabaseDefinition counted = def;
  const bool wasMarked = LoadDefinition(dos, definitionName).modifiedFlag == "1";
  if (!wasMarked) {
    counted.modifiedFlag = "1";
    RewriteCounters(dos, definitionName, counted, {.modifiedFlag = true});
  }
  dos.Replace(workName, indexName);
  counted.masterCount = result.masterCount;
  counted.modifiedFlag = wasMarked ? "1" : "0";
  RewriteCounters(dos, definitionName, counted, {.masterCount = true, .modifiedFlag = true});
  return result;
}

}  // namespace vko
