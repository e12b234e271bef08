// DatabaseSnapshot: the logical content of a database, for comparing what a
// stop and a recovery leave with the states before and after the operation
// that was stopped.
//
// It holds every master record's fields (the bytes after its status and
// chain slots) in record order; with each of them the fields of the records
// of each of its chains (the bytes after a detail record's links) in chain
// order, and whether the key index finds its key. Record numbers of detail
// records, free lists, counters and the shape of the index are left out:
// two databases holding the same may differ there.
//
// It is read through the read-only engine. A database that cannot be read
// that way (marked in use, held by another program, damaged so that the
// engine raises a run-time error) gives a snapshot with `problem` set.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/dos.h"

namespace vko::testing {

struct DatabaseSnapshot {
  struct Master {
    std::string fields;
    std::vector<std::vector<std::string>> chains;  // [k - 1]: fields, head to tail
    bool indexed = false;
    bool operator==(const Master&) const = default;
  };
  std::vector<Master> masters;
  std::string problem;  // why it could not be read; empty when it was
  bool operator==(const DatabaseSnapshot&) const = default;
};

// The snapshot of the database `name` on `drive` ("B:").
DatabaseSnapshot TakeSnapshot(Dos& dos, std::string_view drive, std::string_view name);

// Where `a` and `b` first differ, in plain words ("" when they are equal).
std::string SnapshotDifference(const DatabaseSnapshot& a, const DatabaseSnapshot& b);

}  // namespace vko::testing
