// A Dos for a reader that goes through a database's record files record by
// record, mostly in runs of neighbouring records, such as the integrity
// check of `vkotool check` and of `vkotool sql` before it writes a script:
// every existing record file it opens comes through the record cache, so
// that a page of records costs one file access instead of one access a
// record. Writes still reach the file at once, in their order; everything
// else passes straight to the Dos underneath.
#pragma once

#include <cstddef>
#include <memory>

#include "platform/dos.h"

namespace vko::sql {

// Enough for the integrity check, which reads each file in runs of
// neighbouring records.
inline constexpr size_t kCheckCacheBytes = 16 * 1024;

// `dos` must outlive the result; `capacityBytes` bounds the cache of each
// file opened through it.
std::unique_ptr<Dos> CachedReads(Dos& dos, size_t capacityBytes);

}  // namespace vko::sql
