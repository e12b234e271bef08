/*
 * Serves the first nodes of an index from memory and passes other records to the file, holding
 * changes to those nodes back until record 1 is written.
 */
#include "engine/repair/node_cache.h"

#include <algorithm>

#include "engine/create_index.h"
#include "platform/record_cache.h"

namespace vko {

// With key length 10 and 10000 bytes free, the cost is 324, so 30 nodes fit and 24 is returned; no
// free memory gives 0.
int NodeCacheCapacity(int64_t freeMemory, int keyLength) {
  const int64_t cost = 16 * static_cast<int64_t>(keyLength) + 164;
  int64_t c = freeMemory > 0 ? freeMemory / cost : 0;
  c = (c * 4) / 5;  // whole part of c x 0.8, exact in integers
  return static_cast<int>(std::min<int64_t>(c, 50));
}

NodeCache::NodeCache(std::unique_ptr<RecordFile> file, int keyLength, int capacity)
    : file_(std::move(file)), capacity_(std::max(capacity, 0)) {
  std::string empty = EmptyIndexNode(keyLength);
  empty.resize(static_cast<size_t>(file_->recordLength()), '\0');
  // One slot more than the capacity, so even capacity 0 keeps record 2 in memory.
  nodes_.assign(static_cast<size_t>(capacity_) + 1, empty);
}

void NodeCache::Read(int32_t n, std::string& buffer) {
  if (cached(n)) return ReadCached(n, buffer);
  if (n >= 2) ++fileNodeReads_;
  file_->Read(n, buffer);
}

void NodeCache::ReadCached(int32_t n, std::string& buffer) {
  touched_ = true;
  const std::string& node = nodes_[static_cast<size_t>(n - 2)];
  AssignRecord(buffer, node.data(), node.size());
}

void NodeCache::Write(int32_t n, std::string_view buffer) {
  if (cached(n)) {
    touched_ = true;
    std::string& node = nodes_[static_cast<size_t>(n - 2)];
    const size_t length = node.size();
    node.assign(buffer.substr(0, std::min(buffer.size(), length)));
    node.resize(length, ' ');  // as a record file pads a short buffer
    return;
  }
  if (n == 1) {
    WriteCachedNodes();
  } else {
    ++fileNodeWrites_;
  }
  file_->Write(n, buffer);
}

void NodeCache::WriteCachedNodes() {
  // Reads set the flag too and nothing clears it, so each later header write stores every slot
  // again, even those still empty.
  if (!touched_) return;
  for (size_t i = 0; i < nodes_.size(); ++i) {
    file_->Write(static_cast<int32_t>(i + 2), nodes_[i]);
  }
}

}  // namespace vko
