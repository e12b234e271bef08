/*
 * Moves master and detail records between the files and two buffers in the shared state, and
 * follows the chains that tie them together. A master record read into its buffer supplies the
 * head and tail of each chain; selecting a detail file opens it and reads the first record of that
 * chain, whose links lead to the next. Field access works on the buffers alone, through offsets
 * computed when a file is opened. Changes to the master buffer wait for a flush, while detail
 * changes must be written before moving on. A failed write sets a flag that makes the close
 * release the files without writing.
 */
#include "engine/records.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "values/mbf.h"
#include "values/value_codec.h"
#include "engine/key_index.h"
#include "platform/record_cache.h"
#include "platform/run_time_error.h"
#include "platform/error_places.h"

namespace vko {

// Adds the master record, the longest detail record, the index nodes and three blocks. With a
// master of 100 bytes and details of 60 and 80, the part outside the index is 100 + 80 + 12288 =
// 12468 bytes.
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

// The chain reader raises the damage it finds itself, so SelectDetailFile hands it these places.
// They are matched by position and must keep the order of the fields of ChainPlaces.
constexpr ChainPlaces kChainPlaces = {kPlaceLinkRange, kPlaceLinkBeyondEnd, kPlaceFreedInChain,
                                      kPlaceChainLoop};

// Reduces the comparison to -1, 0 or 1. A value that is a prefix of the other is the smaller one,
// so "AB" comes before "ABC".
int CompareBytes(std::string_view a, std::string_view b) {
  const int c = a.compare(b);
  return c < 0 ? -1 : c > 0 ? 1 : 0;
}

}  // namespace

Engine::Engine(Dos& dos, DatabaseRef db, EngineVariant variant)
    : dos_(dos), db_(db), variant_(variant) {
  state.index.enabled = variant_ == EngineVariant::Full;
}

Engine::~Engine() { ReleaseFiles(); }

OpenStatus Engine::OpenDatabase() {
  if (open_) return OpenStatus::Opened;
  // Remembers whether this call took the lock, so that a refusal gives back only that one and
  // leaves an adopted lock with the engine.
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
    // The definition file is looked at only when the definition in memory does not already say
    // modified.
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
    // Must come before anything else uses the definition: its counts and widths size the buffers
    // and index the offset table below.
    if (const Status usable = CheckDefinition(def); !usable) {
      Damaged(kPlaceDefinition, kDefinitionExtension, "definition damaged: " + usable.problem());
    }
    const std::string masterName = db_.File(kMasterExtension);
    // A missing master file is an error only when the definition counts records in it; a database
    // without records may not have one yet.
    if (def.masterCount > 0 && !dos_.Exists(masterName)) {
      RaiseOnFile(kFileNotFound, kPlaceMasterShort, masterName, "master file missing");
    }
    master_ = CacheRecords(dos_.OpenRecords(masterName, def.masterRecordLength), WriteBack::AtOnce,
                           kMasterCacheBytes);
    // Ten records of 120 bytes need at least 1200 bytes. A longer file is accepted, a shorter one
    // would let a counted record be read past the end.
    if (master_->Size() < int64_t{def.masterCount} * def.masterRecordLength) {
      Damaged(kPlaceMasterShort, kMasterExtension,
            "master file damaged: shorter than its " + std::to_string(def.masterCount) +
                " records");
    }
    // The master fields lie one after another behind the chain slots. If the slots ended at 24 and
    // the first two fields were 10 and 8 bytes wide, they would start at 24 and 34.
    int pos = MasterFieldsAt(def.detailFileCount);
    for (int f = 1; f <= def.masterFieldCount; ++f) {
      fieldOffset_[static_cast<size_t>(f)] = pos;
      pos += StorageWidth(def.fields[f]);
    }
    state.masterBuffer.assign(static_cast<size_t>(def.masterRecordLength), '\0');
    state.detailFile = 0;
    state.masterDirty = false;
    state.detailRecord = state.previousRecord = state.nextRecord = -1;
    // The index's writes wait for the close: a program that stops before
    // its close update leaves the database marked modified, and recovery
    // builds the index again from the data files.
    OpenIndex(state.index, dos_, db_.File(kIndexExtension), def.fields[1].width,
              WriteBack::Deferred);
  } catch (...) {
    // Undoes a partial open, including an adopted lock. open_ is set only after every step has
    // succeeded.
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
  // Stays set until ReleaseFiles, so a second call made while the close is under way ends in the
  // branch above and does not write again.
  closing_ = true;
  try {
    if (!failed_ && !state.index.damaged) {
      FlushMaster();
      master_->Flush();
      CloseDetailFile();
      CloseIndex(state.index);
      // Comes last because it clears the modified mark: if an earlier step throws, the mark stays
      // and the next open refuses the database.
      CloseUpdate(dos_, db_);
    }
  } catch (...) {
    failed_ = true;
    ReleaseFiles();
    throw;
  }
  ReleaseFiles();
}

void Engine::Damaged(int place, std::string_view extension, const std::string& detail) {
  // Set before the error is raised, so that a later CloseDatabase writes nothing.
  failed_ = true;
  RaiseDamaged(place, db_.File(extension), detail);
}

// Drops a master change not yet flushed. failed_ is kept, so failed() still tells the outcome
// after the close, until the next open resets it.
void Engine::ReleaseFiles() {
  master_.reset();
  chain_ = ChainReader();
  ReleaseIndex(state.index);
  lock_.reset();
  state.detailFile = 0;
  state.masterDirty = false;
  open_ = false;
  closing_ = false;
}

void Engine::CloseDetailFile() {
  chain_.Close();
  state.detailFile = 0;
}

// Fills in the offsets of this file's fields only. With firstField 5 and three fields these are
// fields 5 to 7, the first starting right behind the record's fixed part.
void Engine::ComputeDetailPositions(int k) {
  const DatabaseDefinition& def = db_.definition;
  const DetailFileDef& d = def.detail[static_cast<size_t>(k)];
  state.firstOfFile = d.firstField;
  state.lastOfFile = d.firstField + d.detailFieldCount - 1;
  int pos = kDetailFieldsAt;
  for (int f = state.firstOfFile; f <= state.lastOfFile; ++f) {
    fieldOffset_[static_cast<size_t>(f)] = pos;
    pos += StorageWidth(def.fields[static_cast<size_t>(f)]);
  }
}

void Engine::SelectDetailFile() {
  const int k = state.requestedFile;
  // Selecting the open file again keeps the current record and its place in the chain; FirstDetail
  // is needed to start over.
  if (k == state.detailFile) return;
  const DatabaseDefinition& def = db_.definition;
  // Checked before the old file is closed, so a bad number leaves the current selection as it was.
  if (k < 1 || k > def.detailFileCount) {
    Raise(kBadFileNumber, kPlaceNoDetailFile, "no detail file " + std::to_string(k));
  }
  // Cancels an addition that PrepareDetail prepared for the previous file.
  newRecord_ = 0;
  CloseDetailFile();
  FlushMaster();
  const DetailFileDef& d = def.detail[static_cast<size_t>(k)];
  const std::string name = db_.File(DetailExtension(k));
  if (d.highestRecord > 0 && !dos_.Exists(name)) {
    RaiseOnFile(kFileNotFound, kPlaceDetailShort, name,
                "detail file " + std::to_string(k) + " missing");
  }
  // Held in a local until the length check has passed, so a file that is too short never becomes
  // the current one. The reader also gets the address of failed_, as damage must keep the close
  // from writing.
  ChainReader chain(k, d,
                    CacheRecords(dos_.OpenRecords(name, d.detailRecordLength), WriteBack::AtOnce),
                    name, kChainPlaces, &failed_);
  if (chain.fileRecords() < d.highestRecord) {
    Damaged(kPlaceDetailShort, DetailExtension(k),
          "detail file " + std::to_string(k) + " damaged: shorter than its " +
              std::to_string(d.highestRecord) + " records");
  }
  chain_ = std::move(chain);
  state.detailFile = k;
  state.detailBuffer.assign(static_cast<size_t>(d.detailRecordLength), '\0');
  ComputeDetailPositions(k);
  // Starts on the chain of the master record in the buffer. Before the first ReadMaster that
  // buffer is all zeros, which gives an empty chain.
  FirstDetail();
}

void Engine::ReadChainRecord(int16_t n) { chain_.ReadLive(n, state.detailBuffer); }

void Engine::ReadFreeRecord(int16_t n) { chain_.ReadFree(n, state.detailBuffer); }

// Reads record n of the current detail file into a scratch buffer and
// checks that it may be linked to: within the file and live.
void Engine::ProbeChainRecord(int16_t n) {
  // A local buffer leaves the current detail record untouched.
  std::string record;
  chain_.ReadLive(n, record);
}

// Walks chain k of the master record in the buffer to its end (from the
// tail when `backward`) without writing, and returns its record numbers.
std::vector<int16_t> Engine::ProbeChain(int k, bool backward) {
  std::vector<int16_t> records;
  // An empty chain returns before the file is selected, so the current detail file does not
  // change. Otherwise the walk moves the current record and leaves StatusNoMore behind.
  if (ChainHead(k) <= 0) return records;
  SelectDetailFile(k);
  if (backward) {
    LastDetail();
  } else {
    FirstDetail();
  }
  while (state.status == StatusOk) {
    records.push_back(state.detailRecord);
    if (backward) {
      PreviousDetail();
    } else {
      NextDetail();
    }
  }
  return records;
}

void Engine::WriteDetailRecord(int16_t n) { chain_.Write(n, state.detailBuffer); }

// Restarts the walk from the chain head in the master buffer. On an empty chain detailRecord is
// left below 1, which makes WriteDetail refuse with StatusNoCurrent.
void Engine::FirstDetail() {
  if (!chain_.isOpen()) Raise(kBadFileNumber, kPlaceNoDetailFile, "no detail file open");
  state.status = StatusOk;
  state.previousRecord = state.nextRecord = -1;
  chain_.StartWalk();
  state.detailRecord = ChainHead(state.detailFile);
  if (state.detailRecord < 1) {
    state.status = StatusChainEmpty;
    return;
  }
  ReadChainRecord(state.detailRecord);
  state.nextRecord = DetailNext();
}

// The mirror of FirstDetail: nextRecord stays -1 and only PreviousDetail leads on from here.
void Engine::LastDetail() {
  if (!chain_.isOpen()) Raise(kBadFileNumber, kPlaceNoDetailFile, "no detail file open");
  state.status = StatusOk;
  state.previousRecord = state.nextRecord = -1;
  chain_.StartWalk();
  state.detailRecord = ChainTail(state.detailFile);
  if (state.detailRecord < 1) {
    state.status = StatusChainEmpty;
    return;
  }
  ReadChainRecord(state.detailRecord);
  state.previousRecord = DetailPrevious();
}

void Engine::NextDetail() {
  state.status = StatusOk;
  // At the end only the status changes; the last record stays current and in the buffer.
  if (state.nextRecord < 1) {
    state.status = StatusNoMore;
    return;
  }
  // Counted before the link is followed, so links that form a loop end in an error instead of
  // endless reading.
  chain_.Step(1);
  // The record just left becomes the previous one, whatever the new record's own link says. In a
  // chain 2 -> 1, standing on 2, this gives previous 2 and current 1.
  state.previousRecord = state.detailRecord;
  state.detailRecord = state.nextRecord;
  ReadChainRecord(state.detailRecord);
  state.nextRecord = DetailNext();
}

void Engine::PreviousDetail() {
  state.status = StatusOk;
  if (state.previousRecord < 1) {
    state.status = StatusNoMore;
    return;
  }
  chain_.Step(-1);
  state.nextRecord = state.detailRecord;
  state.detailRecord = state.previousRecord;
  ReadChainRecord(state.detailRecord);
  state.previousRecord = DetailPrevious();
}

// There is no walk to tell the neighbours, so both links come from the record itself. The state
// changes only after the read has succeeded.
void Engine::ReadDetailAt(int16_t n) {
  if (!chain_.isOpen()) Raise(kBadFileNumber, kPlaceNoDetailFile, "no detail file open");
  chain_.StartWalk();
  ReadChainRecord(n);
  state.status = StatusOk;
  state.detailRecord = n;
  state.previousRecord = DetailPrevious();
  state.nextRecord = DetailNext();
}

// Sign of (value of the current record's first field - chainValue).
int Engine::CompareChainValue(std::string_view field) const {
  const FieldDef& fd = db_.definition.fields[static_cast<size_t>(state.firstOfFile)];
  if (fd.type == 'C') {
    // The value in its storage form: a value typed shorter than the field
    // equals the stored one with its padding blanks.
    const std::string value = PadText(state.chainValue, field.size());
    return CompareKeys(field, value, static_cast<int>(field.size()));
  }
  // Compared without padding, so the value must have the full stored width to be equal.
  if (fd.type == 'D') return CompareBytes(field, state.chainValue);
  // Numbers are decoded first because their stored bytes do not sort by value.
  const double a = DecodeMbf(field);
  const double b = DecodeMbf(Fill(state.chainValue, 8, '\0'));
  return a < b ? -1 : a > b ? 1 : 0;
}

// Stops at the first record that does not come before the value. In an ascending chain BBB, DDD,
// looking for CCC stops at DDD with StatusNotEqual, while EEE runs to the end and leaves DDD
// current with StatusNoMore.
void Engine::FindDetail() {
  FirstDetail();
  if (state.status == StatusChainEmpty) return;
  const char order =
      db_.definition.detail[static_cast<size_t>(state.detailFile)].chainOrder;
  for (;;) {
    const int cmp = CompareChainValue(FieldBytes(state.firstOfFile));
    // In a chain with neither order no record can rule out a later match, so only equality stops
    // the walk.
    const bool stop = order == 'A' ? cmp >= 0 : order == 'D' ? cmp <= 0 : cmp == 0;
    if (stop) break;
    NextDetail();
    if (state.status != StatusOk) break;
  }
  if (state.status == StatusNoMore) return;
  const FieldDef& fd = db_.definition.fields[static_cast<size_t>(state.firstOfFile)];
  const std::string_view value = FieldBytes(state.firstOfFile);
  bool equal;
  if (fd.type == 'C' || fd.type == 'D') {
    equal = CompareChainValue(value) == 0;
  } else {
    // Numbers must match byte for byte here, which is stricter than the comparison by value that
    // ended the walk.
    equal = value == Fill(state.chainValue, 8, '\0');
  }
  state.status = equal ? StatusOk : StatusNotEqual;
}

void Engine::ReadMasterRecord(int16_t n) {
  if (!master_) Raise(kBadFileNumber, kPlaceMasterNumber, "the database is not open");
  if (n < 1) {
    Raise(kBadRecordNumber, kPlaceMasterNumber, "master record " + std::to_string(n));
  }
  master_->Read(n, state.masterBuffer);
}

void Engine::WriteMasterRecord(int16_t n) {
  if (!master_) Raise(kBadFileNumber, kPlaceMasterNumber, "the database is not open");
  if (n < 1) {
    Raise(kBadRecordNumber, kPlaceMasterNumber, "master record " + std::to_string(n));
  }
  master_->Write(n, state.masterBuffer);
}

void Engine::ReadMaster() {
  newRecord_ = 0;
  // Must precede the read, which overwrites the buffer. A change marked on record 3 is still
  // written to 3 when masterRecord has since become 5.
  FlushMaster();
  ReadMasterRecord(state.masterRecord);
  state.masterDirty = false;
  // Moves the open detail file to the new master's chain; the old detail record belongs to another
  // owner.
  if (chain_.isOpen()) FirstDetail();
}

void Engine::WriteMaster() {
  Change([&] { WriteMasterRecord(state.masterRecord); });
}

void Engine::MarkMasterDirty() {
  state.masterDirty = true;
  // Kept apart from masterRecord, which callers and the key searches may change before the flush.
  state.dirtyRecord = state.masterRecord;
}

void Engine::FlushMaster() {
  if (!state.masterDirty) return;
  Change([&] { WriteMasterRecord(state.dirtyRecord); });
  // Reached only when the write succeeded; after an error the buffer still counts as dirty.
  state.masterDirty = false;
}

// The detail buffer has no dirty mark, so this must be called before a move to another record,
// which overwrites the buffer. Without a current record it sets a status and raises nothing.
void Engine::WriteDetail() {
  if (state.detailRecord < 1 || !chain_.isOpen()) {
    state.status = StatusNoCurrent;
    return;
  }
  Change([&] { WriteDetailRecord(state.detailRecord); });
}

// The result is a view into a buffer, not a copy: the next record read there changes the bytes it
// shows.
std::string_view Engine::FieldBytes(int f) const {
  if (f < 1 || f > db_.definition.fieldCount) {
    Raise(kBadFileNumber, kPlaceFieldNumber, "no field " + std::to_string(f));
  }
  const FieldDef& fd = db_.definition.fields[static_cast<size_t>(f)];
  const auto at = static_cast<size_t>(FieldOffset(f));
  const auto width = static_cast<size_t>(StorageWidth(fd));
  if (fd.fileNumber == 0 && f <= db_.definition.masterFieldCount) {
    if (at + width > state.masterBuffer.size()) {
      Raise(kBadFileNumber, kPlaceFieldNumber, "the database is not open");
    }
    return std::string_view(state.masterBuffer).substr(at, width);
  }
  // There is one detail buffer, so a field of any file but the current one would be cut from a
  // record with a different layout.
  if (fd.fileNumber != state.detailFile || state.detailFile == 0) {
    Raise(kBadFileNumber, kPlaceFieldNumber,
          "field " + std::to_string(f) + " is not in the master or the current detail file");
  }
  return std::string_view(state.detailBuffer).substr(at, width);
}

// Changes the buffer only; the caller must follow with MarkMasterDirty or a write. In a field of 5
// bytes "AB" is stored with three blanks after it, and "ABCDEFG" as "ABCDE".
void Engine::SetFieldBytes(int f, std::string_view value) {
  const std::string_view current = FieldBytes(f);  // checks the field and its place
  const FieldDef& fd = db_.definition.fields[static_cast<size_t>(f)];
  std::string& buffer = fd.fileNumber == 0 ? state.masterBuffer : state.detailBuffer;
  // The value cut or blank-padded to the field's width, in place.
  char* const field = buffer.data() + (current.data() - buffer.data());
  const size_t n = std::min(value.size(), current.size());
  // memmove because the value may itself be a view into the same buffer.
  std::memmove(field, value.data(), n);
  std::memset(field + n, ' ', current.size() - n);
}

double Engine::FieldNumber(int f) const { return DecodeMbf(FieldBytes(f)); }

bool Engine::SetFieldNumber(int f, double value) {
  // Encoded before the field is touched, so a value that cannot be stored leaves the old one in
  // place.
  const std::optional<std::string> bytes = EncodeMbf(value);
  if (!bytes) return false;
  SetFieldBytes(f, *bytes);
  return true;
}

// Decoded from the master buffer at each call, so the chain setters below take effect at once.
ChainEnds Engine::Chain(int k) const { return GetChainEnds(state.masterBuffer, k); }
int16_t Engine::ChainHead(int k) const { return Chain(k).head; }
int16_t Engine::ChainTail(int k) const { return Chain(k).tail; }
int16_t Engine::ChainCount(int k) const { return Chain(k).count; }

// Like the other two setters it changes one number of the slot in the buffer. The caller keeps
// head, tail and count in agreement and has the master record written.
void Engine::SetChainHead(int k, int16_t v) {
  PutInt16(state.masterBuffer, static_cast<size_t>(ChainSlotAt(k) + kChainHead), v);
}
void Engine::SetChainTail(int k, int16_t v) {
  PutInt16(state.masterBuffer, static_cast<size_t>(ChainSlotAt(k) + kChainTail), v);
}
void Engine::SetChainCount(int k, int16_t v) {
  PutInt16(state.masterBuffer, static_cast<size_t>(ChainSlotAt(k) + kChainCount), v);
}

int16_t Engine::DetailPrevious() const { return GetDetailLinks(state.detailBuffer).previous; }
int16_t Engine::DetailNext() const { return GetDetailLinks(state.detailBuffer).next; }
int16_t Engine::DetailOwner() const { return GetDetailOwner(state.detailBuffer); }
// The link setters reach the file only through a later write of the detail record.
void Engine::SetDetailPrevious(int16_t v) { PutInt16(state.detailBuffer, kPreviousAt, v); }
void Engine::SetDetailNext(int16_t v) { PutInt16(state.detailBuffer, kNextAt, v); }
void Engine::SetDetailOwner(int16_t v) { PutInt16(state.detailBuffer, kOwnerAt, v); }

void Engine::FindByKey() {
  FlushMaster();
  // The qualifier selects the index function of the same name; without it the member would hide
  // it. The master buffer still holds the old record until ReadMaster is called.
  vko::FindByKey(state.index, db_.definition.fields[1].width, state.masterRecord);
}

void Engine::FirstKey() {
  FlushMaster();
  // The index search also gets the number of live master records from the definition.
  vko::FirstKey(state.index, db_.definition.masterCount, state.masterRecord);
}

void Engine::NextKey() {
  FlushMaster();
  vko::NextKey(state.index, state.masterRecord);
}

}  // namespace vko
