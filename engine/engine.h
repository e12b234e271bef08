// The database engine: one Engine per module program, called with
// arguments and answering with results. Its working state (engine_state.h)
// is its own; callers move it only through these calls.
//
// The master file ".DA0" and the detail files ".DA1".."DA8" are laid out as
// engine/chains.h describes. Live master records are 1..masterCount.
//
// Positions. There is one current master record (ReadMaster, a key search
// or step, AddMaster, DeleteMaster set it) whose bytes are in the master
// buffer, one current detail file (SelectDetailFile) and on it one chain
// position (ChainCursor) under the current master record. ReadMaster
// starts the open detail file's chain over (FirstDetail). Every key search
// and step returns the KeyPosition it left, every chain step the
// ChainCursor; keyPosition() and detail() tell them again until the next
// step. Field access reads and writes the buffers, never the files.
//
// One detail file is open at a time. The master record is written lazily
// (MarkMasterDirty, FlushMaster): a key search or step, ReadMaster and the
// close write a master marked dirty first. The engine holds the database's
// advisory lock from OpenDatabase to CloseDatabase.
//
// Damage (a chain link outside 1..highestRecord or beyond the file's end, a
// chain running into a freed record, a chain longer than the file, a file
// shorter than its counters, a definition contradicting its field table) is
// raised as run-time error 72 before anything is written through it; the
// record changes look at the links and chains they will write through before
// they mark the database modified, so damage found there changes nothing. So
// do the files they will write: one the user may only read refuses the change
// with run-time error 70 naming it before anything is written. After a
// run-time error during a change CloseDatabase closes the files without
// writing anything, so the modified flag stays "1"; OpenDatabase does not
// open a database marked "1" in memory or in its definition file.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/chains.h"
#include "engine/cursors.h"
#include "engine/definition.h"
#include "engine/engine_state.h"
#include "platform/dos.h"
#include "values/database_ref.h"

namespace vko {

// The most bytes one add of a master or detail record can take on its drive:
// the longest record, a new node at every index level and the header, and a
// file system block for each file that grows.
int64_t MostBytesOfAnAdd(const DatabaseDefinition& def);

enum class EngineVariant {
  Full,     // master file, detail files and key index
  NoIndex,  // every index operation does nothing; the index file is left alone
};

enum class OpenStatus {
  Opened,
  InUse,     // another program holds the database; nothing was opened
  Modified,  // changed and not closed (message 18); nothing was opened
};

class Engine {
 public:
  Engine(Dos& dos, DatabaseRef db, EngineVariant variant = EngineVariant::Full);
  // Releases whatever is still open without writing.
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  DatabaseDefinition& definition() { return db_.definition; }

  // Takes over a lock taken by ReadDefinition for a change: OpenDatabase
  // then takes none, and CloseDatabase releases this one.
  void AdoptLock(std::unique_ptr<FileLock> lock) { lock_ = std::move(lock); }
  // The caller holds the database's lock itself and keeps it beyond
  // CloseDatabase (a restructure that writes the definition afterwards).
  void UseLockHeldByCaller() { callerHoldsLock_ = true; }

  // Data files and records.
  OpenStatus OpenDatabase();
  // For a program about to change records: raises 70 naming the first of
  // the definition, master, index and detail files the user may only read,
  // so that the refusal comes before anything is typed, not at the write.
  void RequireWritableFiles();
  void CloseDatabase();
  bool isOpen() const { return open_; }
  // True after a run-time error during a change or after damage was found:
  // CloseDatabase then closes the files without writing anything.
  bool failed() const { return failed_; }
  // Makes detail file k (1..detailFileCount) the current one, closing the
  // one open before and starting its chain over (FirstDetail); the file
  // that is current already stays as it is.
  void SelectDetailFile(int k);
  // The current positions (see above).
  int detailFile() const { return state_.detailFile; }
  ChainCursor detail() const {
    return {state_.detailRecord, state_.previousRecord, state_.nextRecord, state_.status};
  }
  int16_t masterRecord() const { return state_.masterRecord; }
  // The master record in the buffer, status byte and chain slots included.
  std::string_view masterBytes() const { return state_.masterBuffer; }
  // True while a change to the buffer awaits FlushMaster.
  bool masterDirty() const { return state_.masterDirty; }

  // Steps along the chain of the current master record in the current
  // detail file. A step that finds no record in its direction leaves the
  // position as it was (StatusNoMore).
  ChainCursor FirstDetail();
  ChainCursor LastDetail();
  ChainCursor NextDetail();
  ChainCursor PreviousDetail();
  // Walks from the head to the record with chain field `value`, or in an
  // ascending or descending chain to the first one that would follow it:
  // StatusOk on an equal value, StatusNotEqual on a following one,
  // StatusNoMore (on the last record) when there is none.
  ChainCursor FindDetail(std::string_view value);
  // Makes record n of the current detail file the current detail record,
  // with its links as a walk would have found them (the browse module goes
  // straight to a record its extract or window names). A record outside the
  // file or freed is damage (72).
  void ReadDetailAt(int16_t n);
  // Writes a dirty master first, then reads master record `record` into
  // the buffer and makes it the current one.
  void ReadMaster(int16_t record);
  // Fills the master buffer with zero bytes: a new record built field by
  // field before AddMaster.
  void ClearMaster();
  void WriteMaster();
  void MarkMasterDirty();
  // Forgets a change marked by MarkMasterDirty: the record is not written.
  void DiscardMasterChanges() { state_.masterDirty = false; }
  void FlushMaster();
  void WriteDetail();

  // Field access: field f in the master buffer when its fileNumber is 0,
  // else in the detail buffer (which must belong to that detail file).
  std::string_view FieldBytes(int f) const;
  // Stores `value` left-justified, padded with blanks or cut to the field's
  // storage width.
  void SetFieldBytes(int f, std::string_view value);
  // Number fields (digit types) by value; false, with the field unchanged,
  // when the value cannot be stored.
  double FieldNumber(int f) const;
  bool SetFieldNumber(int f, double value);

  // Chain k of the master record in the buffer; the owner of the detail
  // record in the buffer.
  int16_t ChainHead(int k) const;
  int16_t ChainTail(int k) const;
  int16_t ChainCount(int k) const;
  int16_t DetailOwner() const;

  // Key index, module level; each writes a dirty master first. FindByKey
  // pads `key` with blanks to the key field's width and, with `wildcard`,
  // compares only what precedes a "*"; the leftmost live equal key wins.
  // FirstKey lands on the first live key, NextKey on the one after the
  // current key.
  KeyPosition FindByKey(std::string_view key, bool wildcard = false);
  KeyPosition FirstKey();
  KeyPosition NextKey();
  KeyPosition keyPosition() const {
    return {state_.index.found, state_.index.atEnd, state_.masterRecord};
  }

  // Record maintenance.
  bool MasterFileFull() const { return db_.definition.masterCount >= 32767; }
  void AddMaster();
  void DeleteMaster();
  // Finds where a record with chain field `value` goes in the current
  // detail file (the head of an entry-order chain) and which record it will
  // take; StatusFileFull when the file holds no more.
  ChainCursor PrepareDetail(std::string_view value);
  // Ends with status 6 and changes nothing unless PrepareDetail prepared
  // the addition and no record change, ReadMaster or change of detail file
  // came in between.
  ChainCursor LinkDetail();
  ChainCursor DeleteDetail();

 private:
  friend struct EngineTestAccess;

  template <typename F>
  void Change(F&& step);
  int FieldOffset(int f) const { return fieldOffset_[static_cast<size_t>(f)]; }
  ChainEnds Chain(int k) const;
  void SetChainHead(int k, int16_t v);
  void SetChainTail(int k, int16_t v);
  void SetChainCount(int k, int16_t v);
  int16_t DetailPrevious() const;
  int16_t DetailNext() const;
  void SetDetailPrevious(int16_t v);
  void SetDetailNext(int16_t v);
  void SetDetailOwner(int16_t v);
  // The detail records of the current master's chain in the current file:
  // freed, or given to master record `owner`.
  void FreeChain();
  void ReownChain(int16_t owner);
  void ReleaseFiles();
  bool LocateKey(int16_t record);
  void RequireOpen() const;
  // Run-time error 72 naming the database file with `extension`.
  [[noreturn]] void Damaged(int place, std::string_view extension, const std::string& detail);
  // Run-time error 70 naming the database file with `extension`, which a
  // change would write but the user may only read.
  [[noreturn]] void RefuseReadOnly(std::string_view extension) const;
  // Refuses a change that would write the definition (unless the database
  // is marked already), the master file or, when `index`, the key index,
  // and one of them may only be read.
  void RequireWritable(bool index);
  // The same for a change of the current detail file's chain.
  void RequireWritableForDetail();
  void ReadMasterRecord(int16_t n);
  void WriteMasterRecord(int16_t n);
  void ReadChainRecord(int16_t n);
  void ReadFreeRecord(int16_t n);
  void ProbeChainRecord(int16_t n);
  std::vector<int16_t> ProbeChain(int k, bool backward);
  void WriteDetailRecord(int16_t n);
  void CloseDetailFile();
  void ComputeDetailPositions(int k);
  int CompareChainValue(std::string_view field) const;

  void SelectRequestedFile();  // the file in state_.requestedFile
  void ReadCurrentMaster();
  ChainCursor FindCurrentDetail();  // the value in state_.chainValue

  EngineState state_;
  Dos& dos_;
  DatabaseRef db_;
  EngineVariant variant_;
  std::unique_ptr<FileLock> lock_;
  std::unique_ptr<RecordFile> master_;
  ChainReader chain_;  // the open detail file; its walk counts the steps from
                       // where the last FirstDetail/LastDetail started
  std::array<int, 91> fieldOffset_{};
  int16_t newRecord_ = 0;
  int16_t nextFree_ = -1;
  bool callerHoldsLock_ = false;
  bool open_ = false;
  bool closing_ = false;
  bool failed_ = false;
};

}  // namespace vko

namespace vko {

// Runs one step of a change; a run-time error inside it marks the change as
// failed, so that CloseDatabase writes nothing more.
template <typename F>
void Engine::Change(F&& step) {
  try {
    step();
  } catch (...) {
    failed_ = true;
    throw;
  }
}

}  // namespace vko
