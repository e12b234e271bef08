// What the engines report after a step: the key index position a search or
// key walk left, and the chain position a detail step left. Both engines
// (the full one and the read-only one) report through these two types.
//
// Record numbers are 16-bit and count from 1; a link value below 1 means
// "no such record".
#pragma once

#include <cstdint>

namespace vko {

// Chain status codes: how the last detail step ended.
enum ChainStatus : int {
  StatusOk = 0,            // positioned on a record
  StatusNotEqual = 1,      // positioned, but the value differs
  StatusNoMore = 2,        // no further record in that direction; position unchanged
  StatusChainEmptied = 3,  // the delete emptied the chain
  StatusChainEmpty = 4,    // the chain has no records
  StatusNoCurrent = 5,     // no current detail record
  StatusFileFull = 6,      // the detail file already holds 32767 records
};

// The key index position after a search or a step of a key walk.
struct KeyPosition {
  // A live key was reached: by a search, one equal to the key searched for.
  bool found = false;
  // The walk or search ran past the last key; no key is current.
  bool atEnd = false;
  // The master record of the key reached; a search that found nothing
  // leaves the record of the next key, or the one current before.
  int16_t record = 0;
};

// The chain position of a detail file after a step along it.
struct ChainCursor {
  int16_t record = -1;    // the current detail record
  int16_t previous = -1;  // its neighbours in the chain as the last step
  int16_t next = -1;      // found them
  int status = StatusChainEmpty;

  // The last step landed on a record (for a find: one with the value).
  bool valid() const { return status == StatusOk; }
};

}  // namespace vko
