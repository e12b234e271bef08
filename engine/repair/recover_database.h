// Recovery of a database whose modified flag was left at "1", or of one
// closed cleanly that the integrity check finds damaged.
//
// A program stopped between a change and the close leaves behind stale
// copies of what the engine writes late: the counters and free-list heads of
// the definition file (written at close) and the chain heads, tails and
// counts of the master records (written lazily). The records themselves -
// master records, detail records with their links and owners - are written
// at once and are the truth. Recovery rebuilds everything derived from them:
//
//   masterCount        from the master file (records up to the first one
//                      marked "D" or with a zero key byte);
//   detail file k      detailCount, highestRecord and the free list from the
//                      status bytes of its records;
//   chains             each master's head, tail and count, and the links of
//                      its detail records, from the records' owners and links
//                      (a link half written by an interrupted change is
//                      completed, so no live record drops out of its chain);
//   key index          rebuilt as the index rebuild module builds it.
//
// A change of structure that was stopped (engine/repair/structure_swap) is
// finished or undone before anything else, so that the files are those of
// one definition, the old or the new.
//
// A master delete that was under way (the definition file records it) is
// finished first (engine/repair/finish_delete), so that the database ends
// exactly as after the delete; that step checks the record of the delete
// against the master file and writes nothing when it does not fit.
//
// The rest of the database is read and judged before anything is written: if a
// record cannot be placed (an unknown status, an owner that does not exist,
// a missing file, a file cut short so that a link or a counter refers past
// its end - files never get shorter) nothing is changed. After the rebuild the integrity check
// runs; only when it is clean is the flag set back to "0". Every step may be
// repeated: a recovery that is itself stopped leaves the flag at "1" and can
// simply run again.
//
// A database whose flag is "0" is checked first; when the check is clean
// nothing is written. When it is not, the records are judged as above
// without writing; only when they allow a rebuild is the flag set to "1"
// and the recovery run as for a marked database, so that a repair that is
// itself stopped is finished by the next run. Damage the rebuild leaves
// behind then sets the flag back to "0": the database is left no worse and
// as usable as it was.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/dos.h"

namespace vko {

enum class RecoveryOutcome {
  Recovered,  // rebuilt, checked clean, flag cleared
  NotInUse,   // the flag was "0" and the check clean: nothing changed
  Locked,     // another program has the database open: nothing changed
  Missing,    // no definition file of that name
  Damaged,    // damage remains (listed in `problems`); the flag stays "1"
};

struct RecoveryReport {
  RecoveryOutcome outcome = RecoveryOutcome::Damaged;
  std::vector<std::string> repairs;   // what was rebuilt, in plain words
  std::vector<std::string> problems;  // what is damaged, in plain words
  bool leftMarked = false;            // the flag is "1" when recovery ends
};

// Recovers the database `name` (1..8 characters) on `drive` ("B:", "B", or
// empty for the default drive).
RecoveryReport RecoverDatabase(Dos& dos, std::string_view drive, std::string_view name);

}  // namespace vko
