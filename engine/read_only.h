// The read-only engine (used by the statistics module): the master file and
// the key index opened as OpenDatabase opens them, and every detail file on
// its own channel with its own record buffer and links, so that the chains
// of one master record can be listed side by side. It moves only forward,
// reads master records without flushing, and writes nothing, not even at
// close. Damaged files raise run-time error 72 as in the full engine.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "engine/chains.h"
#include "engine/cursors.h"
#include "engine/engine.h"
#include "engine/engine_state.h"
#include "platform/dos.h"
#include "values/database_ref.h"

namespace vko {

// The record caches of the detail files open at once, together.
inline constexpr size_t kDetailCachesBytes = size_t{2} << 20;

class ReadOnlyEngine {
 public:
  ReadOnlyEngine(Dos& dos, DatabaseRef db);
  ~ReadOnlyEngine();
  ReadOnlyEngine(const ReadOnlyEngine&) = delete;
  ReadOnlyEngine& operator=(const ReadOnlyEngine&) = delete;

  OpenStatus Open();
  void Close();
  bool isOpen() const { return open_; }

  // Reads master record `record` and makes it the current one.
  void ReadMaster(int16_t record);
  int16_t masterRecord() const { return masterRecord_; }
  // The master record as read, status byte and chain slots included.
  std::string_view masterBytes() const { return masterBuffer_; }
  // The key searches and walks of the full engine (without wildcards).
  KeyPosition FindByKey(std::string_view key);
  KeyPosition FirstKey();
  KeyPosition NextKey();
  // Goes to the first live key at or after `key` in the index order, both
  // compared over their first `length` bytes (`key` holds at least that
  // many): found when there is one, atEnd when every key is below. NextKey
  // goes on from there.
  KeyPosition FindAtLeast(std::string_view key, int length);
  KeyPosition keyPosition() const { return {index_.found, index_.atEnd, masterRecord_}; }

  // Opens detail file k on its channel (at once for every file needed).
  void OpenDetail(int k);
  // Steps along chain k of the current master record, forward only; the
  // cursor's previous record is not kept.
  ChainCursor FirstDetail(int k);
  ChainCursor NextDetail(int k);
  // Reads record n of detail file k, live or free, into its channel buffer
  // (outside any walk: the channel's chain position is lost, StatusNoCurrent).
  void ReadDetailRecord(int k, int16_t n);
  ChainCursor detail(int k) const { return channels_[static_cast<size_t>(k)].cursor; }
  // The detail record of channel k as read, status and links included.
  std::string_view detailBytes(int k) const { return channels_[static_cast<size_t>(k)].buffer; }

  // Field f in the master buffer or in its detail file's channel buffer.
  std::string_view FieldBytes(int f) const;
  int16_t ChainCount(int k) const;

 private:
  struct DetailChannel {
    ChainReader chain;  // its walk counts the steps since FirstDetail
    std::string buffer;
    ChainCursor cursor;
  };

  void ReadChainRecord(int k, int16_t n);
  bool SearchKey(std::string_view key, int length);
  void RequireOpen() const;

  Dos& dos_;
  DatabaseRef db_;
  std::unique_ptr<FileLock> lock_;
  std::unique_ptr<RecordFile> master_;
  std::array<DetailChannel, 9> channels_{};
  std::array<int, 91> fieldOffset_{};
  int16_t masterRecord_ = 0;
  std::string masterBuffer_;
  IndexCursor index_;
  bool open_ = false;
};

}  // namespace vko
