// Record maintenance: adding and deleting master and detail records while
// keeping the dense master numbering, the key index, the chains and the free
// lists consistent. Every operation marks the database modified on disk
// before its first data write; the writes then follow a fixed order (index
// before master record; a new or freed detail record before its
// neighbours). A master delete is recorded in the definition file for its
// whole length and moves the last record by copy first, re-owning its
// details after, so that recovery can finish it from any write. Before the
// first write every file the operation writes is known to be writable.
#include <algorithm>
#include <vector>

#include "engine/engine.h"
#include "engine/key_index.h"
#include "platform/error_places.h"
#include "platform/run_time_error.h"

namespace vko {
namespace {

constexpr int kPlaceMasterFull = place::kMaintenanceMasterFull;
constexpr int kPlaceKeyMissing = place::kMaintenanceKeyMissing;
constexpr int kPlaceBadMaster = place::kMaintenanceBadMaster;
constexpr int kPlaceChainEnds = place::kMaintenanceChainEnds;
constexpr int kPlaceNotPrepared = place::kMaintenanceNotPrepared;
constexpr int kPlaceIndexFull = place::kMaintenanceIndexFull;
constexpr int kPlaceNotOpen = place::kMaintenanceNotOpen;
constexpr int kPlaceReadOnly = place::kMaintenanceReadOnly;

}  // namespace

void Engine::AddMaster() {
  RequireOpen();
  DatabaseDefinition& def = db_.definition;
  if (MasterFileFull()) {
    Raise(kDiskFull, kPlaceMasterFull, "master file full: it holds 32767 records");
  }
  newRecord_ = 0;
  // The insertion follows a search for the full key, whatever the caller's
  // last search was (a prefix search would leave the wrong leaf); the
  // dialogue's search for the key it is adding already is one. A full index
  // is refused before the first change.
  IndexCursor& c = state_.index;
  c.searchKey = std::string(FieldBytes(1));
  c.compareLength = c.keyLength;
  int16_t scratch = 0;
  if (!SearchStillHolds(c)) vko::FindKey(c, scratch);
  if (!IndexHasRoom(c)) Raise(kDiskFull, kPlaceIndexFull, "key index full: rebuild the index");
  RequireWritable(c.enabled);
  Change([&] {
    MarkModified(dos_, db_);
    def.masterCount = static_cast<int16_t>(def.masterCount + 1);
    BumpChangeCounter(def);
    state_.masterRecord = def.masterCount;
    InsertKey(c, state_.masterRecord);
    state_.previousRecord = state_.detailRecord = state_.nextRecord = -1;
    state_.status = StatusChainEmpty;
    for (int k = 1; k <= def.detailFileCount; ++k) {
      SetChainHead(k, -1);
      SetChainTail(k, -1);
      SetChainCount(k, 0);
    }
    state_.masterBuffer[kStatusAt] = kLiveRecord;
    WriteMasterRecord(state_.masterRecord);
    state_.masterDirty = false;
  });
}

void Engine::DeleteMaster() {
  RequireOpen();
  DatabaseDefinition& def = db_.definition;
  const int16_t r = state_.masterRecord;
  const int16_t last = def.masterCount;
  if (r < 1 || r > last) {
    Raise(kBadRecordNumber, kPlaceBadMaster,
          "no master record " + std::to_string(r) + " to delete");
  }
  newRecord_ = 0;
  const int current = state_.detailFile;
  IndexCursor& c = state_.index;
  int readOnlyDetail = 0;  // a detail file the delete writes that may only be read
  Change([&] {
    FlushMaster();
    if (c.enabled) {
      // Both index entries the delete changes must exist before anything is
      // written: r's (deleted) and the last record's (re-pointed). The
      // cursor ends on r's key, where DeleteKey needs it.
      const bool onKey =
          c.cursorNode >= 2 && c.cursorSlot <= 15 && NodeRecord(c, c.cursorSlot) == r;
      if (last != r && !LocateKey(last)) {
        Damaged(kPlaceKeyMissing, kIndexExtension,
                "key index damaged: no entry for master record " + std::to_string(last));
      }
      if ((last != r || !onKey) && !LocateKey(r)) {
        Damaged(kPlaceKeyMissing, kIndexExtension,
                "key index damaged: no entry for master record " + std::to_string(r));
      }
    }
    // The chains the delete frees and re-owns are walked once without
    // writing, the way the writes will walk them: damage in them (a loop, a
    // link outside the file, a record in both chains) stops the delete here.
    for (int k = 1; k <= def.detailFileCount; ++k) {
      ReadMasterRecord(r);
      if (ChainHead(k) > 0 && ChainTail(k) <= 0) {
        Damaged(kPlaceChainEnds, kMasterExtension,
                "master file damaged: a chain of detail file " + std::to_string(k) +
                    " has a head but no tail");
      }
      std::vector<bool> freed(static_cast<size_t>(def.detail[k].highestRecord) + 1, false);
      const std::vector<int16_t> freedChain = ProbeChain(k, true);
      for (const int16_t n : freedChain) freed[static_cast<size_t>(n)] = true;
      bool writes = !freedChain.empty();
      if (last != r) {
        ReadMasterRecord(last);
        const std::vector<int16_t> movedChain = ProbeChain(k, false);
        for (const int16_t n : movedChain) {
          if (freed[static_cast<size_t>(n)]) {
            Damaged(kPlaceChainEnds, DetailExtension(k),
                    "detail file " + std::to_string(k) + " damaged: record " + std::to_string(n) +
                        " is in two chains");
          }
        }
        writes = writes || !movedChain.empty();
      }
      // A chain probed is the open detail file.
      if (writes && readOnlyDetail == 0 && !chain_.writable()) readOnlyDetail = k;
    }
  });
  // Outside the change: a refusal leaves the engine as usable as before.
  RequireWritable(c.enabled);
  if (readOnlyDetail != 0) RefuseReadOnly(DetailExtension(readOnlyDetail));
  Change([&] {
    // The delete is recorded in the definition file before the first data
    // write, and its writes keep every earlier state completable: r's
    // details are freed, the last record is copied into r, its details are
    // re-owned to r, and only then is the last record marked deleted. A
    // recovery after a stop at any write finishes the delete from there.
    BeginDelete(dos_, db_, DeleteInProgress{r, last});
    DeleteKey(c);
    for (int k = 1; k <= def.detailFileCount; ++k) {
      ReadMasterRecord(r);
      if (ChainHead(k) > 0) {
        SelectDetailFile(k);
        FreeChain();
      }
    }
    ReadMasterRecord(last);
    if (last != r) {
      WriteMasterRecord(r);
      for (int k = 1; k <= def.detailFileCount; ++k) {
        ReadMasterRecord(r);
        if (ChainHead(k) > 0) {
          SelectDetailFile(k);
          ReownChain(r);
        }
      }
      ReadMasterRecord(r);
      c.searchKey = std::string(FieldBytes(1));
      RepointKey(c, last, state_.masterRecord);
      ReadMasterRecord(last);
    }
    const std::string moved = state_.masterBuffer;
    state_.masterBuffer[kStatusAt] = kFreeRecord;
    WriteMasterRecord(last);
    EndDelete(dos_, db_);
    state_.masterBuffer = moved;
    state_.masterRecord = r;
    def.masterCount = static_cast<int16_t>(def.masterCount - 1);
    BumpChangeCounter(def);
    if (current != 0) {
      SelectDetailFile(current);
    } else {
      CloseDetailFile();
    }
  });
}

void Engine::RequireOpen() const {
  if (!open_) Raise(kBadFileNumber, kPlaceNotOpen, "the database is not open");
}

void Engine::RefuseReadOnly(std::string_view extension) const {
  const std::string name = db_.File(extension);
  RaiseOnFile(kPermissionDenied, kPlaceReadOnly, name, name + " may only be read; nothing changed");
}

void Engine::RequireWritable(bool index) {
  // Marking the database wrote the definition; until then it is opened to ask.
  if (db_.definition.modifiedFlag != "1" &&
      !dos_.OpenExistingRecords(db_.File(kDefinitionExtension), kDefinitionRecordLength)
           ->writable()) {
    RefuseReadOnly(kDefinitionExtension);
  }
  if (master_ && !master_->writable()) RefuseReadOnly(kMasterExtension);
  if (index && state_.index.file && !state_.index.file->writable()) RefuseReadOnly(kIndexExtension);
}

void Engine::RequireWritableFiles() {
  RequireOpen();
  RequireWritable(true);
  for (int k = 1; k <= db_.definition.detailFileCount; ++k) {
    const std::string name = db_.File(DetailExtension(k));
    if (k == state_.detailFile && chain_.isOpen()) {
      if (!chain_.writable()) RefuseReadOnly(DetailExtension(k));
      continue;
    }
    if (!dos_.Exists(name)) continue;  // made when first written
    if (!dos_.OpenExistingRecords(name,
                                  std::max<int>(1, db_.definition.detail[k].detailRecordLength))
             ->writable()) {
      RefuseReadOnly(DetailExtension(k));
    }
  }
}

void Engine::RequireWritableForDetail() {
  RequireWritable(false);
  if (chain_.isOpen() && !chain_.writable()) RefuseReadOnly(DetailExtension(state_.detailFile));
}

bool Engine::LocateKey(int16_t record) {
  IndexCursor& c = state_.index;
  ReadMasterRecord(record);
  c.searchKey = std::string(FieldBytes(1));
  c.compareLength = c.keyLength;
  int16_t at = 0;
  vko::FindKey(c, at);
  if (!c.found) return false;
  while (at != record) {
    vko::NextKey(c, at);
    if (c.atEnd || CompareKeys(NodeKey(c, c.cursorSlot), c.searchKey, c.keyLength) != 0) {
      return false;
    }
  }
  return true;
}

void Engine::FreeChain() {
  DetailFileDef& d = db_.definition.detail[static_cast<size_t>(state_.detailFile)];
  LastDetail();
  if (state_.status == StatusChainEmpty) {
    Damaged(kPlaceChainEnds, kMasterExtension,
            "master file damaged: a chain of detail file " + std::to_string(state_.detailFile) +
                " has a head but no tail");
  }
  SetDetailNext(d.freeHead);
  while (state_.status == StatusOk) {
    state_.detailBuffer[kStatusAt] = kFreeRecord;
    WriteDetailRecord(state_.detailRecord);
    PreviousDetail();
    d.detailCount = static_cast<int16_t>(d.detailCount - 1);
  }
  d.freeHead = state_.detailRecord;
}

void Engine::ReownChain(int16_t owner) {
  FirstDetail();
  while (state_.status == StatusOk) {
    SetDetailOwner(owner);
    WriteDetailRecord(state_.detailRecord);
    NextDetail();
  }
}

ChainCursor Engine::PrepareDetail(std::string_view value) {
  state_.chainValue = std::string(value);
  RequireOpen();
  if (!chain_.isOpen()) Raise(kBadFileNumber, kPlaceNotPrepared, "no detail file open");
  newRecord_ = 0;
  // Refused here, before the caller asks for the new record's fields.
  RequireWritableForDetail();
  const DetailFileDef& d = db_.definition.detail[static_cast<size_t>(state_.detailFile)];
  if (d.detailCount >= 32767) {
    state_.status = StatusFileFull;
    return detail();
  }
  if (d.freeHead > 0) {
    ReadFreeRecord(d.freeHead);
    const int16_t next = DetailNext();
    if (next > 0) chain_.CheckLink(next, "free list link");
    newRecord_ = d.freeHead;
    nextFree_ = next;
  } else {
    if (d.highestRecord >= 32767) {
      state_.status = StatusFileFull;
      return detail();
    }
    newRecord_ = static_cast<int16_t>(d.highestRecord + 1);
    nextFree_ = -1;
  }
  if (d.chainOrder == 'E') {
    FirstDetail();
  } else {
    FindCurrentDetail();
  }
  return detail();
}

ChainCursor Engine::LinkDetail() {
  RequireOpen();
  // Refused unless PrepareDetail ran for this file and nothing since then
  // changed records or moved to another master record or detail file.
  if (newRecord_ < 1) {
    state_.status = StatusFileFull;
    return detail();
  }
  DatabaseDefinition& def = db_.definition;
  const int k = state_.detailFile;
  DetailFileDef& d = def.detail[static_cast<size_t>(k)];
  RequireWritableForDetail();
  Change([&] {
    d.detailCount = static_cast<int16_t>(d.detailCount + 1);
    BumpChangeCounter(def);
    MarkModified(dos_, db_);
    SetChainCount(k, static_cast<int16_t>(ChainCount(k) + 1));
    int16_t next;
    int16_t previous;
    if (state_.status == StatusOk || state_.status == StatusNotEqual) {
      next = state_.detailRecord;
      previous = state_.previousRecord;
    } else {
      next = -1;
      previous = state_.detailRecord;
    }
    state_.detailRecord = newRecord_;
    state_.detailBuffer[kStatusAt] = kLiveRecord;
    SetDetailPrevious(previous);
    SetDetailNext(next);
    SetDetailOwner(state_.masterRecord);
    WriteDetailRecord(state_.detailRecord);
    if (next < 1) {
      SetChainTail(k, state_.detailRecord);
    } else {
      ReadChainRecord(next);
      SetDetailPrevious(state_.detailRecord);
      WriteDetailRecord(next);
    }
    if (previous < 1) {
      SetChainHead(k, state_.detailRecord);
    } else {
      ReadChainRecord(previous);
      SetDetailNext(state_.detailRecord);
      WriteDetailRecord(previous);
    }
    MarkMasterDirty();
    if (d.freeHead > 0) {
      d.freeHead = nextFree_;
    } else {
      d.highestRecord = static_cast<int16_t>(d.highestRecord + 1);
    }
    newRecord_ = 0;
    ReadChainRecord(state_.detailRecord);
    state_.previousRecord = DetailPrevious();
    state_.nextRecord = DetailNext();
    state_.status = StatusOk;
  });
  return detail();
}

ChainCursor Engine::DeleteDetail() {
  RequireOpen();
  DatabaseDefinition& def = db_.definition;
  const int k = state_.detailFile;
  newRecord_ = 0;
  // The neighbours are known only by the current record's links; they must
  // be live records of the file before anything is written.
  if (state_.detailRecord >= 1 && k != 0) {
    if (state_.previousRecord >= 1) ProbeChainRecord(state_.previousRecord);
    if (state_.nextRecord >= 1) ProbeChainRecord(state_.nextRecord);
  }
  RequireWritableForDetail();
  Change([&] {
    MarkModified(dos_, db_);
    if (state_.detailRecord < 1 || k == 0) {
      state_.status = StatusNoCurrent;
      return;
    }
    DetailFileDef& d = def.detail[static_cast<size_t>(k)];
    BumpChangeCounter(def);
    d.detailCount = static_cast<int16_t>(d.detailCount - 1);
    SetChainCount(k, static_cast<int16_t>(ChainCount(k) - 1));
    state_.detailBuffer[kStatusAt] = kFreeRecord;
    SetDetailNext(d.freeHead);
    WriteDetailRecord(state_.detailRecord);
    d.freeHead = state_.detailRecord;
    if (state_.previousRecord <= 0) {
      SetChainHead(k, state_.nextRecord);
      state_.detailRecord = -1;
      MarkMasterDirty();
    } else {
      state_.detailRecord = state_.nextRecord;
      PreviousDetail();
      SetDetailNext(state_.nextRecord);
      WriteDetailRecord(state_.detailRecord);
      MarkMasterDirty();
    }
    if (state_.nextRecord <= 0) {
      SetChainTail(k, state_.detailRecord);
      state_.status = state_.detailRecord == -1 ? StatusChainEmptied : StatusNoMore;
      MarkMasterDirty();
      return;
    }
    NextDetail();
    SetDetailPrevious(state_.previousRecord);
    WriteDetailRecord(state_.detailRecord);
    MarkMasterDirty();
    state_.status = StatusOk;
  });
  return detail();
}

}  // namespace vko
