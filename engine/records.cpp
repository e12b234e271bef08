/*
 * Opens and closes the full engine's files and moves its cursors over master records, detail
 * chains and keys. There is one master buffer and one detail buffer: ReadMaster fills the first,
 * SelectDetailFile chooses the file behind the second, and the chain calls start from the head or
 * tail stored in the master buffer. Setting a field changes only a buffer; the bytes reach the
 * file through the write calls or, for a master marked dirty, through FlushMaster, which runs
 * before the buffer is reused. A failure noted on the way keeps CloseDatabase from running the
 * close update.
 */
#include "engine/engine.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "engine/key_index.h"
#include "platform/error_places.h"
#include "platform/record_cache.h"
#include "platform/run_time_error.h"
#include "values/mbf.h"
#include "values/value_codec.h"

namespace vko {

// Adds up one master record, the longest detail record among the files, one index record more than
// there are levels, and three blocks of 4096 bytes (12288). With detail records of 20, 50 and 30
// bytes, 50 is counted. The sum is kept in 64 bits throughout.
int64_t MostBytesOfAnAdd(const DatabaseDefinition& def) {
  int64_t detail = 0;
  for (int k = 1; k <= def.detailFileCount; ++k) {
    detail = std::max<int64_t>(detail, def.detail[static_cast<size_t>(k)].detailRecordLength);
  }
  constexpr int64_t kBlock = 4096;
  return def.masterRecordLength + detail +
         (kIndexLevels + 1) * int64_t{IndexRecordLength(def.fields[1].width)} + 3 * kBlock;
}

namespace {

// `text` left-justified in `width` bytes, padded with `pad` or cut.
std::string Fill(std::string_view text, size_t width, char pad) {
  std::string out(text.substr(0, width));
  out.resize(width, pad);
  return out;
}

// Places of the data files' run-time errors.
constexpr int kPlaceDefinition = place::kRecordsDefinition;
constexpr int kPlaceMasterShort = place::kRecordsMasterShort;
constexpr int kPlaceDetailShort = place::kRecordsDetailShort;
constexpr int kPlaceLinkRange = place::kRecordsLinkRange;
constexpr int kPlaceLinkBeyondEnd = place::kRecordsLinkBeyondEnd;
constexpr int kPlaceFreedInChain = place::kRecordsFreedInChain;
constexpr int kPlaceChainLoop = place::kRecordsChainLoop;
constexpr int kPlaceNoDetailFile = place::kRecordsNoDetailFile;
constexpr int kPlaceMasterNumber = place::kRecordsMasterNumber;
constexpr int kPlaceFieldNumber = place::kRecordsFieldNumber;

constexpr ChainPlaces kChainPlaces = {kPlaceLinkRange, kPlaceLinkBeyondEnd, kPlaceFreedInChain,
                                      kPlaceChainLoop};

// Reduces the result to -1, 0 or 1. Bytes compare as unsigned values, and a text that is the
// beginning of a longer one comes before it.
int CompareBytes(std::string_view a, std::string_view b) {
  const int c = a.compare(b);
  return c < 0 ? -1 : c > 0 ? 1 : 0;
}

}  // namespace

Engine::Engine(Dos& dos, DatabaseRef db, EngineVariant variant)
    : dos_(dos), db_(db), variant_(variant) {
  // Only the full variant works with the index; the others carry it switched off.
  state_.index.enabled = variant_ == EngineVariant::Full;
}

Engine::~Engine() { ReleaseFiles(); }

OpenStatus Engine::OpenDatabase() {
  if (open_) return OpenStatus::Opened;
  // Remembers whether this call took the lock: if the open is refused as modified, a lock held
  // from before stays held.
  bool tookLock = false;
  if (!lock_ && !callerHoldsLock_) {
    lock_ = dos_.LockDatabase(db_.Base());
    if (!lock_) return OpenStatus::InUse;
    tookLock = true;
  }
  // A database changed and not closed, by a program that failed during a
  // change (its definition came on in the common block) or that was stopped
  // (the file says so), is not opened: its counters may not match its files,
  // and the close update would clear the mark.
  bool modified = db_.definition.modifiedFlag == "1";
  try {
    if (!modified) modified = DefinitionFileSaysModified(dos_, db_);
  } catch (...) {
    if (tookLock) lock_.reset();
    throw;
  }
  if (modified) {
    if (tookLock) lock_.reset();
    return OpenStatus::Modified;
  }
  try {
    failed_ = false;
    const DatabaseDefinition& def = db_.definition;
    if (const Status usable = CheckDefinition(def); !usable) {
      Damaged(kPlaceDefinition, kDefinitionExtension, "definition damaged: " + usable.problem());
    }
    const std::string masterName = db_.File(kMasterExtension);
    // A missing master file is accepted only while the count is 0, as in a new database.
    if (def.masterCount > 0 && !dos_.Exists(masterName)) {
      RaiseOnFile(kFileNotFound, kPlaceMasterShort, masterName, "master file missing");
    }
    master_ = CacheRecords(dos_.OpenRecords(masterName, def.masterRecordLength), WriteBack::AtOnce,
                           kMasterCacheBytes);
    if (master_->Size() < int64_t{def.masterCount} * def.masterRecordLength) {
      Damaged(
          kPlaceMasterShort, kMasterExtension,
          "master file damaged: shorter than its " + std::to_string(def.masterCount) + " records");
    }
    // Only the master fields are placed here. Detail fields get their offsets when their file is
    // selected, since one detail buffer serves all files.
    int pos = MasterFieldsAt(def.detailFileCount);
    for (int f = 1; f <= def.masterFieldCount; ++f) {
      fieldOffset_[static_cast<size_t>(f)] = pos;
      pos += StorageWidth(def.fields[f]);
    }
    state_.masterBuffer.assign(static_cast<size_t>(def.masterRecordLength), '\0');
    state_.detailFile = 0;
    state_.masterDirty = false;
    // -1 stands for no record; the cursor tests ask for numbers below 1, so 0 from an empty chain
    // slot counts the same.
    state_.detailRecord = state_.previousRecord = state_.nextRecord = -1;
    // The index's writes wait for the close: a program that stops before
    // its close update leaves the database marked modified, and recovery
    // builds the index again from the data files.
    OpenIndex(state_.index, dos_, db_.File(kIndexExtension), def.fields[1].width,
              WriteBack::Deferred);
  } catch (...) {
    // open_ is still false, so CloseDatabase would do nothing; the files and the lock must be
    // released here.
    ReleaseFiles();
    throw;
  }
  open_ = true;
  return OpenStatus::Opened;
}

void Engine::CloseDatabase() {
  if (!open_) return;
  if (closing_) {  // an error inside the close: only let go of the files
    ReleaseFiles();
    return;
  }
  closing_ = true;
  try {
    // After a failure nothing more is written and the close update is left out, so a database
    // marked modified keeps its mark.
    if (!failed_ && !state_.index.damaged) {
      // The order matters: the pending master change, the master file, the detail file and the
      // index go out before the close update, which declares the files complete. Run earlier, it
      // could clear the mark while data was still waiting.
      FlushMaster();
      master_->Flush();
      CloseDetailFile();
      CloseIndex(state_.index);
      CloseUpdate(dos_, db_);
    }
  } catch (...) {
    // Set before the release, so that the engine still counts as failed after the error has left
    // the close.
    failed_ = true;
    ReleaseFiles();
    throw;
  }
  ReleaseFiles();
}

// Marks the engine failed before raising, so a later CloseDatabase skips its writes even if the
// caller catches the error.
void Engine::Damaged(int place, std::string_view extension, const std::string& detail) {
  failed_ = true;
  RaiseDamaged(place, db_.File(extension), detail);
}

// Lets go of the files and the lock without flushing: a master change still pending is dropped
// with its mark. Callers that want it kept must call FlushMaster first, as CloseDatabase does.
void Engine::ReleaseFiles() {
  master_.reset();
  chain_ = ChainReader();
  ReleaseIndex(state_.index);
  lock_.reset();
  state_.detailFile = 0;
  state_.masterDirty = false;
  open_ = false;
  closing_ = false;
}

void Engine::CloseDetailFile() {
  chain_.Close();
  state_.detailFile = 0;
}

// Places the fields of detail file k and notes its first and last field. The first one is also the
// field that FindDetail compares.
void Engine::ComputeDetailPositions(int k) {
  const DatabaseDefinition& def = db_.definition;
  const DetailFileDef& d = def.detail[static_cast<size_t>(k)];
  state_.firstOfFile = d.firstField;
  state_.lastOfFile = d.firstField + d.detailFieldCount - 1;
  int pos = kDetailFieldsAt;
  for (int f = state_.firstOfFile; f <= state_.lastOfFile; ++f) {
    fieldOffset_[static_cast<size_t>(f)] = pos;
    pos += StorageWidth(def.fields[static_cast<size_t>(f)]);
  }
}

void Engine::SelectDetailFile(int k) {
  state_.requestedFile = k;
  SelectRequestedFile();
}

void Engine::SelectRequestedFile() {
  const int k = state_.requestedFile;
  // Selecting the current file again does not rewind it: cursor and buffer stay as they are.
  if (k == state_.detailFile) return;
  const DatabaseDefinition& def = db_.definition;
  if (k < 1 || k > def.detailFileCount) {
    Raise(kBadFileNumber, kPlaceNoDetailFile, "no detail file " + std::to_string(k));
  }
  newRecord_ = 0;
  // From here until the end no detail file is selected, so an error below leaves the engine with
  // none rather than with the old one.
  CloseDetailFile();
  FlushMaster();
  const DetailFileDef& d = def.detail[static_cast<size_t>(k)];
  const std::string name = db_.File(DetailExtension(k));
  if (d.highestRecord > 0 && !dos_.Exists(name)) {
    RaiseOnFile(kFileNotFound, kPlaceDetailShort, name,
                "detail file " + std::to_string(k) + " missing");
  }
  // The reader is built aside and moved into chain_ only after the length check, so a file that is
  // too short never becomes the current one.
  ChainReader chain(k, d,
                    CacheRecords(dos_.OpenRecords(name, d.detailRecordLength), WriteBack::AtOnce),
                    name, kChainPlaces, &failed_);
  if (chain.fileRecords() < d.highestRecord) {
    Damaged(kPlaceDetailShort, DetailExtension(k),
            "detail file " + std::to_string(k) + " damaged: shorter than its " +
                std::to_string(d.highestRecord) + " records");
  }
  chain_ = std::move(chain);
  state_.detailFile = k;
  state_.detailBuffer.assign(static_cast<size_t>(d.detailRecordLength), '\0');
  ComputeDetailPositions(k);
  // Uses the master buffer as it stands. Right after opening it is all zeros, so the head is 0 and
  // the status becomes StatusChainEmpty.
  FirstDetail();
}

void Engine::ReadChainRecord(int16_t n) { chain_.ReadLive(n, state_.detailBuffer); }

void Engine::ReadFreeRecord(int16_t n) { chain_.ReadFree(n, state_.detailBuffer); }

// Reads record n of the current detail file into a scratch buffer and
// checks that it may be linked to: within the file and live.
void Engine::ProbeChainRecord(int16_t n) {
  // The scratch record leaves the detail buffer, which may hold field values not yet written,
  // untouched.
  std::string record;
  chain_.ReadLive(n, record);
}

// Walks chain k of the master record in the buffer to its end (from the
// tail when `backward`) without writing, and returns its record numbers.
std::vector<int16_t> Engine::ProbeChain(int k, bool backward) {
  std::vector<int16_t> records;
  // An empty chain returns before its file is selected, so the current file and cursor stay.
  // Otherwise the walk moves both and overwrites the detail buffer.
  if (ChainHead(k) <= 0) return records;
  SelectDetailFile(k);
  if (backward) {
    LastDetail();
  } else {
    FirstDetail();
  }
  while (state_.status == StatusOk) {
    records.push_back(state_.detailRecord);
    if (backward) {
      PreviousDetail();
    } else {
      NextDetail();
    }
  }
  return records;
}

void Engine::WriteDetailRecord(int16_t n) { chain_.Write(n, state_.detailBuffer); }

ChainCursor Engine::FirstDetail() {
  if (!chain_.isOpen()) Raise(kBadFileNumber, kPlaceNoDetailFile, "no detail file open");
  state_.status = StatusOk;
  // Both neighbours are cleared first, so an empty chain leaves no old link behind; at the head,
  // previous stays -1 and PreviousDetail reports StatusNoMore.
  state_.previousRecord = state_.nextRecord = -1;
  chain_.StartWalk();
  state_.detailRecord = ChainHead(state_.detailFile);
  if (state_.detailRecord < 1) {
    state_.status = StatusChainEmpty;
    return detail();
  }
  // The read replaces the buffer, and only then can the next link be taken from it.
  ReadChainRecord(state_.detailRecord);
  state_.nextRecord = DetailNext();
  return detail();
}

ChainCursor Engine::LastDetail() {
  if (!chain_.isOpen()) Raise(kBadFileNumber, kPlaceNoDetailFile, "no detail file open");
  state_.status = StatusOk;
  state_.previousRecord = state_.nextRecord = -1;
  chain_.StartWalk();
  // Mirror of FirstDetail: the walk starts at the tail, next stays -1 and the previous link comes
  // from the record read.
  state_.detailRecord = ChainTail(state_.detailFile);
  if (state_.detailRecord < 1) {
    state_.status = StatusChainEmpty;
    return detail();
  }
  ReadChainRecord(state_.detailRecord);
  state_.previousRecord = DetailPrevious();
  return detail();
}

ChainCursor Engine::NextDetail() {
  state_.status = StatusOk;
  // At the end only the status changes. Record, buffer and previous link remain on the last
  // record, so PreviousDetail can still go back from there.
  if (state_.nextRecord < 1) {
    state_.status = StatusNoMore;
    return detail();
  }
  chain_.Step(1);
  // The three numbers shift along: in the chain 4, 7, 2 a step from 4 makes previous 4 and current
  // 7, then reads 2 from record 7. Assigning the current record first would lose the 4.
  state_.previousRecord = state_.detailRecord;
  state_.detailRecord = state_.nextRecord;
  ReadChainRecord(state_.detailRecord);
  state_.nextRecord = DetailNext();
  return detail();
}

ChainCursor Engine::PreviousDetail() {
  state_.status = StatusOk;
  if (state_.previousRecord < 1) {
    state_.status = StatusNoMore;
    return detail();
  }
  // Counted with the opposite sign to NextDetail, as the walk goes the other way.
  chain_.Step(-1);
  state_.nextRecord = state_.detailRecord;
  state_.detailRecord = state_.previousRecord;
  ReadChainRecord(state_.detailRecord);
  state_.previousRecord = DetailPrevious();
  return detail();
}

// Enters a chain at a given record rather than at an end, so both neighbours come from the
// record's own links and steps in either direction can follow. The cursor moves only after the
// read has succeeded.
void Engine::ReadDetailAt(int16_t n) {
  if (!chain_.isOpen()) Raise(kBadFileNumber, kPlaceNoDetailFile, "no detail file open");
  chain_.StartWalk();
  ReadChainRecord(n);
  state_.status = StatusOk;
  state_.detailRecord = n;
  state_.previousRecord = DetailPrevious();
  state_.nextRecord = DetailNext();
}

// Sign of (value of the current record's first field - chainValue).
int Engine::CompareChainValue(std::string_view field) const {
  const FieldDef& fd = db_.definition.fields[static_cast<size_t>(state_.firstOfFile)];
  if (fd.type == 'C') {
    // The value in its storage form: a value typed shorter than the field
    // equals the stored one with its padding blanks.
    const std::string value = PadText(state_.chainValue, field.size());
    return CompareKeys(field, value, static_cast<int>(field.size()));
  }
  if (fd.type == 'D') return CompareBytes(field, state_.chainValue);
  const double a = DecodeMbf(field);
  // The value wanted is raw number bytes; a shorter one is filled with zero bytes to the eight
  // that the field holds, then both are compared as numbers.
  const double b = DecodeMbf(Fill(state_.chainValue, 8, '\0'));
  return a < b ? -1 : a > b ? 1 : 0;
}

ChainCursor Engine::FindDetail(std::string_view value) {
  state_.chainValue = std::string(value);
  return FindCurrentDetail();
}

// Searches the current chain for state_.chainValue from its head. The cursor stops on a match, on
// the first record past the value in a sorted chain, or on the last record with StatusNoMore.
ChainCursor Engine::FindCurrentDetail() {
  FirstDetail();
  if (state_.status == StatusChainEmpty) return detail();
  const char order = db_.definition.detail[static_cast<size_t>(state_.detailFile)].chainOrder;
  for (;;) {
    const int cmp = CompareChainValue(FieldBytes(state_.firstOfFile));
    // In an ascending chain BBB, DDD the value CCC passes BBB and stops at DDD, which ends as
    // StatusNotEqual. A descending chain stops at the first value not above the one wanted; any
    // other order stops only on equality, as position there says nothing about value.
    const bool stop = order == 'A' ? cmp >= 0 : order == 'D' ? cmp <= 0 : cmp == 0;
    if (stop) break;
    NextDetail();
    if (state_.status != StatusOk) break;
  }
  // The cursor rests on the last record, which did not match, so the status must not be replaced
  // by the comparison below.
  if (state_.status == StatusNoMore) return detail();
  const FieldDef& fd = db_.definition.fields[static_cast<size_t>(state_.firstOfFile)];
  const std::string_view value = FieldBytes(state_.firstOfFile);
  bool equal;
  if (fd.type == 'C' || fd.type == 'D') {
    equal = CompareChainValue(value) == 0;
  } else {
    // A number counts as equal only if its eight bytes agree, while the walk above stops by
    // decoded value.
    equal = value == Fill(state_.chainValue, 8, '\0');
  }
  state_.status = equal ? StatusOk : StatusNotEqual;
  return detail();
}

void Engine::ReadMasterRecord(int16_t n) {
  if (!master_) Raise(kBadFileNumber, kPlaceMasterNumber, "the database is not open");
  // Record numbers start at 1; the file is not asked for anything lower.
  if (n < 1) {
    Raise(kBadRecordNumber, kPlaceMasterNumber, "master record " + std::to_string(n));
  }
  master_->Read(n, state_.masterBuffer);
}

void Engine::WriteMasterRecord(int16_t n) {
  if (!master_) Raise(kBadFileNumber, kPlaceMasterNumber, "the database is not open");
  if (n < 1) {
    Raise(kBadRecordNumber, kPlaceMasterNumber, "master record " + std::to_string(n));
  }
  master_->Write(n, state_.masterBuffer);
}

// Sets the number before the flush that follows. That works because FlushMaster writes to
// dirtyRecord, not to masterRecord.
void Engine::ReadMaster(int16_t record) {
  state_.masterRecord = record;
  ReadCurrentMaster();
}

// Zeroes the bytes but keeps the length, so field offsets stay within the buffer and every chain
// slot reads as empty.
void Engine::ClearMaster() { state_.masterBuffer.assign(state_.masterBuffer.size(), '\0'); }

void Engine::ReadCurrentMaster() {
  newRecord_ = 0;
  // The read below overwrites the only master buffer, so a pending change has to be written first.
  FlushMaster();
  ReadMasterRecord(state_.masterRecord);
  state_.masterDirty = false;
  // The open detail file follows the new master record; otherwise its cursor would still stand in
  // the chain of the one before.
  if (chain_.isOpen()) FirstDetail();
}

void Engine::WriteMaster() {
  Change([&] { WriteMasterRecord(state_.masterRecord); });
}

void Engine::MarkMasterDirty() {
  state_.masterDirty = true;
  // Remembers the record that the changed bytes belong to. A key search may move masterRecord
  // before they are written: changed at 3 and then moved to 8, they still go to 3.
  state_.dirtyRecord = state_.masterRecord;
}

void Engine::FlushMaster() {
  if (!state_.masterDirty) return;
  Change([&] { WriteMasterRecord(state_.dirtyRecord); });
  // Cleared only after the write, so a write that throws leaves the change marked as pending.
  state_.masterDirty = false;
}

void Engine::WriteDetail() {
  // Without a current record there is no number to write to; this is reported as a status, not
  // raised as an error.
  if (state_.detailRecord < 1 || !chain_.isOpen()) {
    state_.status = StatusNoCurrent;
    return;
  }
  Change([&] { WriteDetailRecord(state_.detailRecord); });
}

// Returns a view into the live buffer, not a copy: a later read or field change shows through it.
// A detail field can be reached only while its own file is selected.
std::string_view Engine::FieldBytes(int f) const {
  if (f < 1 || f > db_.definition.fieldCount) {
    Raise(kBadFileNumber, kPlaceFieldNumber, "no field " + std::to_string(f));
  }
  const FieldDef& fd = db_.definition.fields[static_cast<size_t>(f)];
  const auto at = static_cast<size_t>(FieldOffset(f));
  const auto width = static_cast<size_t>(StorageWidth(fd));
  if (fd.fileNumber == 0 && f <= db_.definition.masterFieldCount) {
    // Before the first open the master buffer is empty, and the check turns that into a run-time
    // error instead of a view beyond its end.
    if (at + width > state_.masterBuffer.size()) {
      Raise(kBadFileNumber, kPlaceFieldNumber, "the database is not open");
    }
    return std::string_view(state_.masterBuffer).substr(at, width);
  }
  if (fd.fileNumber != state_.detailFile || state_.detailFile == 0) {
    Raise(kBadFileNumber, kPlaceFieldNumber,
          "field " + std::to_string(f) + " is not in the master or the current detail file");
  }
  return std::string_view(state_.detailBuffer).substr(at, width);
}

// Changes the buffer alone; the caller still has to write the record or mark the master dirty. In
// a field of four bytes, AB is stored with two blanks behind it and ABCDE as ABCD.
void Engine::SetFieldBytes(int f, std::string_view value) {
  const std::string_view current = FieldBytes(f);  // checks the field and its place
  const FieldDef& fd = db_.definition.fields[static_cast<size_t>(f)];
  std::string& buffer = fd.fileNumber == 0 ? state_.masterBuffer : state_.detailBuffer;
  // The value cut or blank-padded to the field's width, in place.
  char* const field = buffer.data() + (current.data() - buffer.data());
  const size_t n = std::min(value.size(), current.size());
  // The value may itself be a view of this buffer, such as another FieldBytes result, so the copy
  // has to allow for overlap.
  std::memmove(field, value.data(), n);
  std::memset(field + n, ' ', current.size() - n);
}

double Engine::FieldNumber(int f) const { return DecodeMbf(FieldBytes(f)); }

bool Engine::SetFieldNumber(int f, double value) {
  const std::optional<std::string> bytes = EncodeMbf(value);
  // A number that has no stored form leaves the field as it was.
  if (!bytes) return false;
  SetFieldBytes(f, *bytes);
  return true;
}

// Head, tail and count live in the master record, so they describe the record last read into the
// buffer, with any changes made there since.
ChainEnds Engine::Chain(int k) const { return GetChainEnds(state_.masterBuffer, k); }
int16_t Engine::ChainHead(int k) const { return Chain(k).head; }
int16_t Engine::ChainTail(int k) const { return Chain(k).tail; }
int16_t Engine::ChainCount(int k) const { return Chain(k).count; }

// The three setters change one part of slot k each, and only in the buffer. Whoever changes a
// chain must keep head, tail and count in step and see that the master record is written.
void Engine::SetChainHead(int k, int16_t v) {
  PutInt16(state_.masterBuffer, static_cast<size_t>(ChainSlotAt(k) + kChainHead), v);
}
void Engine::SetChainTail(int k, int16_t v) {
  PutInt16(state_.masterBuffer, static_cast<size_t>(ChainSlotAt(k) + kChainTail), v);
}
void Engine::SetChainCount(int k, int16_t v) {
  PutInt16(state_.masterBuffer, static_cast<size_t>(ChainSlotAt(k) + kChainCount), v);
}

int16_t Engine::DetailPrevious() const { return GetDetailLinks(state_.detailBuffer).previous; }
int16_t Engine::DetailNext() const { return GetDetailLinks(state_.detailBuffer).next; }
int16_t Engine::DetailOwner() const { return GetDetailOwner(state_.detailBuffer); }
// These write the link bytes of the detail buffer; the cursor's own previous and next numbers in
// state_ do not follow.
void Engine::SetDetailPrevious(int16_t v) { PutInt16(state_.detailBuffer, kPreviousAt, v); }
void Engine::SetDetailNext(int16_t v) { PutInt16(state_.detailBuffer, kNextAt, v); }
void Engine::SetDetailOwner(int16_t v) { PutInt16(state_.detailBuffer, kOwnerAt, v); }

KeyPosition Engine::FindByKey(std::string_view key, bool wildcard) {
  IndexCursor& c = state_.index;
  c.searchKey = std::string(key);
  c.wildcardAllowed = wildcard;
  // A pending master change goes to the file before the search moves to another record. The search
  // itself reads no master record: until ReadCurrentMaster is called, the buffer still holds the
  // former one.
  FlushMaster();
  vko::FindByKey(c, db_.definition.fields[1].width, state_.masterRecord);
  return keyPosition();
}

KeyPosition Engine::FirstKey() {
  FlushMaster();
  // The vko:: prefix is needed here, as in the other key calls: without it the name would mean
  // this member function and not the index routine.
  vko::FirstKey(state_.index, db_.definition.masterCount, state_.masterRecord);
  return keyPosition();
}

KeyPosition Engine::NextKey() {
  // A key walk also moves masterRecord at every step, so it too writes a waiting change first.
  FlushMaster();
  vko::NextKey(state_.index, state_.masterRecord);
  return keyPosition();
}

}  // namespace vko
