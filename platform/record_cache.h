// A cache of the records of one record file, standing in for that file.
//
// The cache holds pages: page p is the run of records p x k + 1 ..
// (p + 1) x k, with k records making about 8 KB (one record when a record
// is longer). A page is read from the file in one access when one of its
// records is first read or written; later reads of it, and Size, cost no
// access to the file. At most `capacityBytes` of pages are held; the page
// used longest ago makes room first.
//
// What a write does depends on the mode:
//
//   AtOnce    the write goes to the file at once, and into its page when
//             that page is held: the file sees the same writes, in the same
//             order, as without the cache. For files whose every write may
//             be the last before a stop (master and detail records, which
//             recovery takes as the truth).
//
//   Deferred  the write stays in its page. Flush first writes every held
//             record to the file, in ascending record order, adjacent
//             records in one access, and then flushes the file; when the
//             held records would outgrow the capacity they are written the
//             same way first. What is not flushed when the cache is dropped
//             never reaches the file. For files that count only once flushed
//             as a whole: a work file that takes its place after its Flush,
//             or the key index, which recovery rebuilds whenever a program
//             stopped before its close update (written after the index's
//             Flush).
//
// A write to the file that fails in a write-back raises its run-time error,
// and every later Write and Flush raises it again: the file no longer holds
// what the cache says, so the owner's close must not go on as if it did.
#pragma once

#include <cstddef>
#include <cstring>
#include <memory>
#include <string>

#include "platform/dos.h"

namespace vko {

enum class WriteBack { AtOnce, Deferred };

inline constexpr size_t kRecordCacheBytes = size_t{1} << 20;

// Sets `buffer` to the `length` bytes at `from`. A buffer that already has
// that length (a record read into the buffer of the last one) takes them in
// one copy, without the general path of a string assignment.
inline void AssignRecord(std::string& buffer, const char* from, size_t length) {
  if (buffer.size() == length) {
    std::memcpy(buffer.data(), from, length);
  } else {
    buffer.assign(from, length);
  }
}

// A file in memory already (RecordFile::inMemory) is given back as it is
// for AtOnce, which it then behaves as.
std::unique_ptr<RecordFile> CacheRecords(std::unique_ptr<RecordFile> file, WriteBack mode,
                                         size_t capacityBytes = kRecordCacheBytes);

}  // namespace vko
