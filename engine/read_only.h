// The read-only engine (used by the statistics module): the master file and
// the key index opened as OpenDatabase opens them, and every detail file on
// its own channel with its own record buffer and links, so that the chains
// of one master record can be listed side by side. It moves only forward,
// reads master records without flushing, and writes nothing, not even at
// close. Damaged files raise run-time error 72 as in the full engine.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "engine/chains.h"
#include "engine/engine_state.h"
#include "engine/records.h"
#include "values/database_ref.h"
#include "platform/dos.h"

namespace vko {

struct DetailChannel {
  ChainReader chain;  // its walk counts the steps since FirstDetail
  std::string buffer;
  int16_t detailRecord = -1;
  int16_t nextRecord = -1;
  int status = StatusChainEmpty;
};

class ReadOnlyEngine {
 public:
  ReadOnlyEngine(Dos& dos, DatabaseRef db);
  ~ReadOnlyEngine();
  ReadOnlyEngine(const ReadOnlyEngine&) = delete;
  ReadOnlyEngine& operator=(const ReadOnlyEngine&) = delete;

  int16_t masterRecord = 0;
  std::string masterBuffer;
  IndexCursor index;

  OpenStatus Open();
  void Close();
  bool isOpen() const { return open_; }

  void ReadMaster();  // record masterRecord
  void FindByKey();
  void FirstKey();
  void NextKey();

  // Opens detail file k on its channel (at once for every file needed).
  void OpenDetail(int k);
  void FirstDetail(int k);
  void NextDetail(int k);
  // Reads record n of detail file k, live or free, into its channel buffer
  // (outside any walk: the channel's chain position is lost).
  void ReadDetailRecord(int k, int16_t n);
  const DetailChannel& channel(int k) const { return channels_[static_cast<size_t>(k)]; }

  // Field f in the master buffer or in its detail file's channel buffer.
  std::string_view FieldBytes(int f) const;
  int16_t ChainCount(int k) const;

 private:
  void ReadChainRecord(int k, int16_t n);
  void RequireOpen() const;

  Dos& dos_;
  DatabaseRef db_;
  std::unique_ptr<FileLock> lock_;
  std::unique_ptr<RecordFile> master_;
  std::array<DetailChannel, 9> channels_{};
  std::array<int, 91> fieldOffset_{};
  bool open_ = false;
};

}  // namespace vko
