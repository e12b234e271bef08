// The database engine: master and detail files, chains, field access, and
// (in key_index and maintenance) the key index and record maintenance.
//
// The master file ".DA0" and the detail files ".DA1".."DA8" are laid out as
// engine/chains.h describes. Live master records are 1..masterCount.
//
// One detail file is open at a time. The master record is written lazily
// (MarkMasterDirty, FlushMaster). The engine holds the database's advisory
// lock from OpenDatabase to CloseDatabase.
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
#include "engine/definition.h"
#include "engine/engine_state.h"
#include "values/database_ref.h"
#include "platform/dos.h"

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

  EngineState state;
  IndexCursor& index() { return state.index; }
  DatabaseDefinition& definition() { return db_.definition; }

  // Takes over a lock taken by ReadDefinition for a change: OpenDatabase
  // then takes none, and CloseDatabase releases this one.
  void AdoptLock(std::unique_ptr<FileLock> lock) { lock_ = std::move(lock); }
  // The caller holds the database's lock itself and keeps it beyond
  // CloseDatabase (a restructure that writes the definition afterwards).
  void UseLockHeldByCaller() { callerHoldsLock_ = true; }

  // Data files and records.
  OpenStatus OpenDatabase();
  void CloseDatabase();
  bool isOpen() const { return open_; }
  // True after a run-time error during a change or after damage was found:
  // CloseDatabase then closes the files without writing anything.
  bool failed() const { return failed_; }
  void SelectDetailFile();  // the file in state.requestedFile
  void SelectDetailFile(int k) {
    state.requestedFile = k;
    SelectDetailFile();
  }
  void FirstDetail();
  void LastDetail();
  void NextDetail();
  void PreviousDetail();
  void FindDetail();
  // Makes record n of the current detail file the current detail record,
  // with its links as a walk would have found them (the browse module goes
  // straight to a record its extract or window names). A record outside the
  // file or freed is damage (72).
  void ReadDetailAt(int16_t n);
  void ReadMaster();
  void WriteMaster();
  void MarkMasterDirty();
  void FlushMaster();
  void WriteDetail();

  // Field access: field f in the master buffer when its fileNumber is 0,
  // else in the detail buffer (which must belong to that detail file).
  std::string_view FieldBytes(int f) const;
  // Stores `value` left-justified, padded with blanks or cut to the field's
  // storage width.
  void SetFieldBytes(int f, std::string_view value);
  int FieldOffset(int f) const { return fieldOffset_[static_cast<size_t>(f)]; }
  // Number fields (digit types) by value; false, with the field unchanged,
  // when the value cannot be stored.
  double FieldNumber(int f) const;
  bool SetFieldNumber(int f, double value);

  // Chain k of the master record in the buffer.
  ChainEnds Chain(int k) const;
  int16_t ChainHead(int k) const;
  int16_t ChainTail(int k) const;
  int16_t ChainCount(int k) const;
  void SetChainHead(int k, int16_t v);
  void SetChainTail(int k, int16_t v);
  void SetChainCount(int k, int16_t v);
  // Links of the detail record in the buffer.
  int16_t DetailPrevious() const;
  int16_t DetailNext() const;
  int16_t DetailOwner() const;
  void SetDetailPrevious(int16_t v);
  void SetDetailNext(int16_t v);
  void SetDetailOwner(int16_t v);

  // Key index, module level.
  void FindByKey();  // searchKey as typed
  void FirstKey();
  void NextKey();

  // Record maintenance.
  bool MasterFileFull() const { return db_.definition.masterCount >= 32767; }
  void AddMaster();
  void DeleteMaster();
  void FreeChain();
  void ReownChain(int16_t owner);
  void PrepareDetail();
  // Ends with status 6 and changes nothing unless PrepareDetail prepared
  // the addition and no record change, ReadMaster or change of detail file
  // came in between.
  void LinkDetail();
  void DeleteDetail();

 private:
  template <typename F>
  void Change(F&& step);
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
