/*
 * Completes a master delete from its record in the definition header and the bytes now in the
 * files. That record is first checked against the master file, and nothing is written until the
 * check has passed. Comparing the slot with the moving record then tells whether details still
 * have to be freed; Rehome does that and, in a second pass, the re-owning. The record is cleared
 * last, so a stop during this work leads to the same work again.
 */
#include "engine/repair/finish_delete.h"

#include <memory>

#include "engine/chains.h"
#include "engine/definition.h"
#include "values/database_ref.h"
#include "values/value_codec.h"

namespace vko {
namespace {

constexpr int kMaxRecords = 32767;
// Four blanks, which an older program may have left in the unused bytes.
constexpr int16_t kBlanks = 0x2020;

std::string Num(int n) { return std::to_string(n); }

// The details of detail file k whose owner is `owner` and that are live: freed
// (status "D"; recovery rebuilds the free list from the status bytes after)
// or, with `newOwner`, given to another master record.
int Rehome(Dos& dos, const std::string& name, int recordLength, int16_t owner, int16_t newOwner) {
  if (!dos.Exists(name)) return 0;
  auto file = dos.OpenExistingRecords(name, recordLength);
  const int64_t records = file->Size() / recordLength;
  std::string record;
  int changed = 0;
  for (int32_t r = 1; r <= records && r <= kMaxRecords; ++r) {
    file->Read(r, record);
    // Details freed or re-owned by an earlier run no longer match, so a repeated pass changes just
    // the rest.
    if (record[kStatusAt] != kLiveRecord || GetDetailOwner(record) != owner) continue;
    if (newOwner == 0) {
      record[kStatusAt] = kFreeRecord;
    } else {
      PutInt16(record, kOwnerAt, newOwner);
    }
    file->Write(r, record);
    ++changed;
  }
  // The frees must be in the file before the slot is overwritten: after the copy, a detail still
  // owned by the slot passes for the moved record's.
  file->Flush();
  return changed;
}

}  // namespace

Result<FinishedDelete> FinishDelete(Dos& dos, const std::string& base,
                                    const DatabaseDefinition& def) {
  FinishedDelete done;
  const std::string definitionFile = DatabaseFile(base, kDefinitionExtension);
  const DeleteInProgress del = LoadDeleteInProgress(dos, definitionFile);
  if (!del.any() || (del.deleted == kBlanks && del.moving == kBlanks)) return done;

  const std::string masterName = DatabaseFile(base, kMasterExtension);
  const int length = def.masterRecordLength;
  const std::string what = "the definition file records a delete of master record " +
                           Num(del.deleted) + " with record " + Num(del.moving) +
                           " moving into its place, ";
  if (!dos.Exists(masterName)) return Problem{what + "but there is no master file"};
  auto master = dos.OpenExistingRecords(masterName, length);
  const int64_t inFile = master->Size() / length;
  // In a file of 4 records, 3 and 2 fail on their order, 5 and 9 on the file's end; 2 and 3 pass
  // here but fail below if record 4 is live.
  if (del.deleted < 1 || del.moving < del.deleted || del.moving > inFile) {
    return Problem{what + "which does not fit the " + Num(static_cast<int>(inFile)) +
                   " records of the master file"};
  }
  // The moving record is the last one: nothing live follows it.
  const size_t keyAt = static_cast<size_t>(MasterFieldsAt(def.detailFileCount));
  std::string record;
  for (int64_t m = del.moving + 1; m <= inFile && m <= kMaxRecords; ++m) {
    master->Read(static_cast<int32_t>(m), record);
    if (record[kStatusAt] != kFreeRecord && record[keyAt] != '\0') {
      return Problem{what + "but master record " + Num(static_cast<int>(m)) +
                     " follows it with data"};
    }
  }

  std::string deleted;
  std::string moving;
  master->Read(del.deleted, deleted);
  master->Read(del.moving, moving);
  // The moving record may be marked free already by an earlier run, so the copy gets its live
  // status back.
  std::string live = moving;
  live[kStatusAt] = kLiveRecord;
  // The slot already holds the moved record when the copy was made.
  const bool copied =
      del.deleted != del.moving && deleted.compare(1, std::string::npos, live, 1) == 0;
  int freed = 0;
  int reowned = 0;
  for (int k = 1; k <= def.detailFileCount; ++k) {
    const std::string name = DatabaseFile(base, DetailExtension(k));
    const int detailLength = def.detail[static_cast<size_t>(k)].detailRecordLength;
    // Say 1 is deleted and 4 moves. Before the copy, owner 1 means the deleted record; after it,
    // details re-owned from 4 carry a 1 too, and freeing them would lose live data.
    if (!copied) freed += Rehome(dos, name, detailLength, del.deleted, 0);
  }
  if (del.deleted != del.moving) {
    if (!copied) {
      master->Write(del.deleted, live);
      master->Flush();
    }
    for (int k = 1; k <= def.detailFileCount; ++k) {
      const std::string name = DatabaseFile(base, DetailExtension(k));
      const int detailLength = def.detail[static_cast<size_t>(k)].detailRecordLength;
      reowned += Rehome(dos, name, detailLength, del.moving, del.deleted);
    }
  }
  // Only the status byte changes: the rest must stay, as a later run compares it with the slot.
  if (moving[kStatusAt] != kFreeRecord) {
    moving[kStatusAt] = kFreeRecord;
    master->Write(del.moving, moving);
    master->Flush();
  }
  master.reset();
  // Until this clear, a new run finds the delete again.
  ClearDeleteInProgress(dos, definitionFile);

  // The counts cover this run alone, not what was freed or re-owned before the stop.
  std::string text =
      "the interrupted delete of master record " + Num(del.deleted) + " was finished";
  if (del.deleted != del.moving) {
    text += " (record " + Num(del.moving) + " moved into its place";
    if (reowned > 0)
      text += " with " + Num(reowned) + (reowned == 1 ? " detail record" : " detail records");
    text += ")";
  }
  if (freed > 0)
    text +=
        "; " + Num(freed) + (freed == 1 ? " detail record was" : " detail records were") + " freed";
  done.repairs.push_back(text);
  return done;
}

}  // namespace vko
