// The node cache of an index rebuild.
//
// An index file holds records of 16 x KL + 66 bytes: record 1 is the header,
// records 2 and up are nodes. While a new index is built, the first nodes
// created (records 2 .. c + 2) live in memory and reach the file only when
// the index is closed; record 1 and every node above c + 2 go straight to
// the file. The cache stands in for the index's RecordFile, so the key index
// algorithms run unchanged on top of it.
//
// Capacity c: per-node cost 16 x KL + 164 bytes; c = whole part of
// (free memory / cost), then whole part of (c x 0.8), at most 50.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/dos.h"

namespace vko {

// Capacity figure c for key length `keyLength` and `freeMemory` bytes.
int NodeCacheCapacity(int64_t freeMemory, int keyLength);

class NodeCache : public RecordFile {
 public:
  // `file` is the index file opened with the node record length; every
  // cached node starts empty.
  NodeCache(std::unique_ptr<RecordFile> file, int keyLength, int capacity);

  void Read(int32_t n, std::string& buffer) override;
  // Writing record 1 (the header, which the index close writes last) first
  // writes every cached node to the file, provided any node was accessed.
  void Write(int32_t n, std::string_view buffer) override;
  int recordLength() const override { return file_->recordLength(); }
  int64_t Size() override { return file_->Size(); }
  void Flush() override { file_->Flush(); }
  bool writable() const override { return file_->writable(); }

  int capacity() const { return capacity_; }
  bool cached(int32_t n) const { return n >= 2 && n - 2 <= capacity_; }
  // Node accesses that went to the file.
  int64_t fileNodeReads() const { return fileNodeReads_; }
  int64_t fileNodeWrites() const { return fileNodeWrites_; }

 private:
  // Out of line, so that a read that goes to the file passes straight on.
  [[gnu::noinline]] void ReadCached(int32_t n, std::string& buffer);
  void WriteCachedNodes();

  std::unique_ptr<RecordFile> file_;
  int capacity_;
  std::vector<std::string> nodes_;  // nodes_[i] holds node i + 2
  bool touched_ = false;
  int64_t fileNodeReads_ = 0;
  int64_t fileNodeWrites_ = 0;
};

}  // namespace vko
