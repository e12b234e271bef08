// A Dos for a reader that goes through a database's record files record by
// record, mostly in runs of neighbouring records, such as the integrity
// check before a script is written: every existing record file it opens
// comes through the record cache, so that a page of records costs one file
// access instead of one access a record. Writes still reach the file at
// once, in their order; everything else passes straight to the Dos
// underneath.
#pragma once

#include <cstddef>
#include <memory>

#include "platform/dos.h"

namespace vko::sql {

// `dos` must outlive the result; `capacityBytes` bounds the cache of each
// file opened through it.
std::unique_ptr<Dos> CachedReads(Dos& dos, size_t capacityBytes);

}  // namespace vko::sql
