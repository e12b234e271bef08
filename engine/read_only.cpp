/*
 * Opens a database for reading and lists it by key and by chain without changing it. Open takes
 * the lock, checks the definition and the master file's length, works out where each field lies in
 * its record and opens the index; a detail file is opened on the first request for it. The key
 * calls move only the record number, so ReadMaster must follow before fields or chains are used:
 * FirstDetail takes the chain's head from the master buffer, and NextDetail follows the link kept
 * in that channel's cursor. Each channel has its own buffer and cursor, so several chains of one
 * master record can advance in turn.
 */
#include "engine/read_only.h"

#include <cstdlib>

#include "engine/definition.h"
#include "engine/key_index.h"
#include "platform/compare_form.h"
#include "platform/error_places.h"
#include "platform/record_cache.h"
#include "platform/run_time_error.h"
#include "values/value_codec.h"

namespace vko {
namespace {

constexpr int kPlaceDefinition = place::kReadOnlyDefinition;
constexpr int kPlaceShortFile = place::kReadOnlyShortFile;
constexpr int kPlaceLink = place::kReadOnlyLink;
constexpr int kPlaceNoFile = place::kReadOnlyNoFile;
constexpr int kPlaceNotOpen = place::kReadOnlyNotOpen;

// The four kinds of chain fault share one place here, while the full engine gives each its own.
constexpr ChainPlaces kChainPlaces = {kPlaceLink, kPlaceLink, kPlaceLink, kPlaceLink};

}  // namespace

ReadOnlyEngine::ReadOnlyEngine(Dos& dos, DatabaseRef db) : dos_(dos), db_(db) {}

ReadOnlyEngine::~ReadOnlyEngine() { Close(); }

OpenStatus ReadOnlyEngine::Open() {
  if (open_) return OpenStatus::Opened;
  // The lock comes before the files are opened, and an InUse result leaves nothing to release.
  lock_ = dos_.LockDatabase(db_.Base());
  if (!lock_) return OpenStatus::InUse;
  try {
    const DatabaseDefinition& def = db_.definition;
    if (const Status usable = CheckDefinition(def); !usable) {
      RaiseDamaged(kPlaceDefinition, db_.File(kDefinitionExtension),
                   "definition damaged: " + usable.problem());
    }
    master_ =
        CacheRecords(dos_.OpenExistingRecords(db_.File(kMasterExtension), def.masterRecordLength),
                     WriteBack::AtOnce, kMasterCacheBytes);
    // The product is formed in 64 bits, since a count times a record length need not fit in an
    // int. A longer file is accepted.
    if (master_->Size() < int64_t{def.masterCount} * def.masterRecordLength) {
      RaiseDamaged(kPlaceShortFile, db_.File(kMasterExtension),
                   "master file damaged: shorter than its records");
    }
    // Master fields lie one after another behind the chain slots, so each offset is the sum of the
    // widths before it: widths 4 and 8 starting at p give p and p + 4.
    int pos = MasterFieldsAt(def.detailFileCount);
    for (int f = 1; f <= def.masterFieldCount; ++f) {
      fieldOffset_[static_cast<size_t>(f)] = pos;
      pos += StorageWidth(def.fields[f]);
    }
    for (int k = 1; k <= def.detailFileCount; ++k) {
      const DetailFileDef& d = def.detail[k];
      // The sum starts again for each detail file, because its fields are offsets into that file's
      // own record. All files are laid out at once, as several may be in use together.
      pos = kDetailFieldsAt;
      for (int f = d.firstField; f < d.firstField + d.detailFieldCount; ++f) {
        fieldOffset_[static_cast<size_t>(f)] = pos;
        pos += StorageWidth(def.fields[f]);
      }
    }
    masterBuffer_.assign(static_cast<size_t>(def.masterRecordLength), '\0');
    OpenIndex(index_, dos_, db_.File(kIndexExtension), def.fields[1].width);
  } catch (...) {
    // open_ is still false here, yet the lock and the master file may already be held; Close
    // releases whatever was reached.
    Close();
    throw;
  }
  open_ = true;
  return OpenStatus::Opened;
}

void ReadOnlyEngine::Close() {
  master_.reset();
  for (DetailChannel& c : channels_) c = DetailChannel{};
  ReleaseIndex(index_);
  lock_.reset();
  open_ = false;
}

void ReadOnlyEngine::RequireOpen() const {
  if (!open_) Raise(kBadFileNumber, kPlaceNotOpen, "the database is not open");
}

void ReadOnlyEngine::ReadMaster(int16_t record) {
  RequireOpen();
  // The number is stored before the check, so a refused record still becomes masterRecord_, with
  // the old bytes left in the buffer.
  masterRecord_ = record;
  if (masterRecord_ < 1) {
    Raise(kBadRecordNumber, kPlaceLink, "master record " + std::to_string(masterRecord_));
  }
  master_->Read(masterRecord_, masterBuffer_);
}

KeyPosition ReadOnlyEngine::FindByKey(std::string_view key) {
  index_.searchKey = std::string(key);
  vko::FindByKey(index_, db_.definition.fields[1].width, masterRecord_);
  return keyPosition();
}
KeyPosition ReadOnlyEngine::FirstKey() {
  vko::FirstKey(index_, db_.definition.masterCount, masterRecord_);
  return keyPosition();
}
KeyPosition ReadOnlyEngine::NextKey() {
  vko::NextKey(index_, masterRecord_);
  return keyPosition();
}

// Looks for a live key equal to `key` over its first `length` bytes, with wildcards off so that
// the probe letters of FindAtLeast stand for themselves.
bool ReadOnlyEngine::SearchKey(std::string_view key, int length) {
  index_.searchKey = std::string(key);
  index_.compareLength = length;
  index_.wildcardAllowed = false;
  FindKey(index_, masterRecord_);
  return index_.found;
}

// The index finds the leftmost key equal over a length; when `key` itself is
// not there, the first key above it shares the longest possible prefix with
// it and has a higher letter after that prefix: the letters of the
// comparison form are tried in order, from the last position back.
KeyPosition ReadOnlyEngine::FindAtLeast(std::string_view key, int length) {
  // Example with keys ANNA, BERN, BERT and the text ANNB: no ANNB, then no ANNC and up, no ANO and
  // up, no AO and up, and at the first position B matches and lands on BERN.
  if (SearchKey(key, length)) return keyPosition();
  const uint8_t* form = CompareFormTable(2);
  for (int l = length - 1; l >= 0; --l) {
    std::string probe(key);
    const int from = form[static_cast<unsigned char>(key[static_cast<size_t>(l)])] + 1;
    for (int c = from; c < 255; ++c) {
      // Only bytes that are their own comparison form are tried; the others would repeat a probe
      // already covered by their form.
      if (form[c] != c) continue;
      probe[static_cast<size_t>(l)] = static_cast<char>(c);
      if (SearchKey(probe, l + 1)) return keyPosition();
    }
  }
  // A failed probe says only that its own prefix is absent, so the end is set here once all of
  // them have failed.
  index_.atEnd = true;
  return keyPosition();
}

void ReadOnlyEngine::OpenDetail(int k) {
  RequireOpen();
  const DatabaseDefinition& def = db_.definition;
  if (k < 1 || k > def.detailFileCount) {
    Raise(kBadFileNumber, kPlaceNoFile, "no detail file " + std::to_string(k));
  }
  DetailChannel& c = channels_[static_cast<size_t>(k)];
  // A channel already open keeps its buffer, cursor and walk, which lets FirstDetail call this
  // every time.
  if (c.chain.isOpen()) return;
  const DetailFileDef& d = def.detail[k];
  const std::string name = db_.File(DetailExtension(k));
  c = DetailChannel{};
  // A file never written to may be missing: its chains are all empty.
  std::unique_ptr<RecordFile> file;
  if (dos_.Exists(name)) {
    // Every detail file may be open at once here: they share the room of
    // kDetailCachesBytes. A chain walked in key order jumps all over its
    // file, so a file that fits is held whole.
    file = CacheRecords(dos_.OpenExistingRecords(name, d.detailRecordLength), WriteBack::AtOnce,
                        kDetailCachesBytes / static_cast<size_t>(def.detailFileCount));
  } else if (d.highestRecord > 0) {
    RaiseOnFile(kFileNotFound, kPlaceNoFile, name, "detail file " + std::to_string(k) + " missing");
  }
  c.chain = ChainReader(k, d, std::move(file), name, kChainPlaces);
  if (c.chain.fileRecords() < d.highestRecord) {
    RaiseDamaged(kPlaceShortFile, name,
                 "detail file " + std::to_string(k) + " damaged: shorter than its records");
  }
  c.buffer.assign(static_cast<size_t>(d.detailRecordLength), '\0');
}

void ReadOnlyEngine::ReadChainRecord(int k, int16_t n) {
  DetailChannel& c = channels_[static_cast<size_t>(k)];
  // The read comes first, so next is taken from the new record's bytes and not from those of the
  // record before.
  c.chain.ReadLive(n, c.buffer);
  c.cursor.record = n;
  c.cursor.next = GetDetailLinks(c.buffer).next;
}

ChainCursor ReadOnlyEngine::FirstDetail(int k) {
  OpenDetail(k);
  DetailChannel& c = channels_[static_cast<size_t>(k)];
  c.cursor.status = StatusOk;
  c.chain.StartWalk();
  // With -1 here, a NextDetail after an empty chain reports StatusNoMore instead of following a
  // link left from an earlier walk.
  c.cursor.next = -1;
  c.cursor.record = GetChainEnds(masterBuffer_, k).head;
  if (c.cursor.record < 1) {
    c.cursor.status = StatusChainEmpty;
    return c.cursor;
  }
  ReadChainRecord(k, c.cursor.record);
  return c.cursor;
}

ChainCursor ReadOnlyEngine::NextDetail(int k) {
  DetailChannel& c = channels_[static_cast<size_t>(k)];
  c.cursor.status = StatusOk;
  // At the end only the status changes: the buffer still holds the last record, and further calls
  // give the same answer.
  if (c.cursor.next < 1) {
    c.cursor.status = StatusNoMore;
    return c.cursor;
  }
  c.chain.Step(1);
  ReadChainRecord(k, c.cursor.next);
  return c.cursor;
}

void ReadOnlyEngine::ReadDetailRecord(int k, int16_t n) {
  OpenDetail(k);
  DetailChannel& c = channels_[static_cast<size_t>(k)];
  c.chain.ReadAny(n, c.buffer);
  c.cursor.record = n;
  // A record read by number belongs to no walk, so NextDetail is given no link to follow from it.
  c.cursor.next = -1;
  c.cursor.status = StatusNoCurrent;
}

std::string_view ReadOnlyEngine::FieldBytes(int f) const {
  const DatabaseDefinition& def = db_.definition;
  if (f < 1 || f > def.fieldCount) {
    Raise(kBadFileNumber, kPlaceNoFile, "no field " + std::to_string(f));
  }
  const FieldDef& fd = def.fields[static_cast<size_t>(f)];
  const std::string& buffer =
      fd.fileNumber == 0 ? masterBuffer_ : channels_[static_cast<size_t>(fd.fileNumber)].buffer;
  const auto at = static_cast<size_t>(fieldOffset_[static_cast<size_t>(f)]);
  // A channel not yet opened has an empty buffer; substr would throw for an offset beyond its
  // size, so the offset is held to the size and the result is an empty view. The view shows the
  // live buffer and changes with the next read.
  return std::string_view(buffer).substr(std::min(at, buffer.size()),
                                         static_cast<size_t>(StorageWidth(fd)));
}

int16_t ReadOnlyEngine::ChainCount(int k) const { return GetChainEnds(masterBuffer_, k).count; }

}  // namespace vko
