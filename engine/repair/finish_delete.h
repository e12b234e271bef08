// Finishing a master delete that a stop interrupted.
//
// A master delete records itself in the definition header (the record
// deleted and the last record, which moves into its place) before its first
// data write and clears the record after its last one. In between it frees
// the deleted record's details, copies the last record into the freed slot,
// re-owns the moved record's details to the slot and marks the last slot
// vacated, in that order. From the files alone the step it stopped at can be
// told: until the copy the slot still holds the deleted record, so every
// live detail it owns is one of its own (to be freed); after the copy the
// slot equals the last record, and the live details it owns are the moved
// record's. FinishDelete carries out what is left, each step again from the
// start (all of them are idempotent), and clears the record, so that the
// database is exactly as after the delete.
//
// A record that does not fit the master file (a number outside it, or a
// "last" record followed by live ones) is not acted on: it is reported as
// damage and nothing is written.
#pragma once

#include <string>
#include <vector>

#include "platform/dos.h"
#include "platform/result.h"
#include "values/database_definition.h"

namespace vko {

// What FinishDelete did, in plain words (empty when no delete was recorded).
struct FinishedDelete {
  std::vector<std::string> repairs;
};

// `base` is the drive and name ("B:CUSTOMER"); `def` the definition as read,
// with the flag "1". A problem means the record of the delete does not fit
// the files; nothing was written then.
Result<FinishedDelete> FinishDelete(Dos& dos, const std::string& base,
                                    const DatabaseDefinition& def);

}  // namespace vko
