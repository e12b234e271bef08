// The import: every record of a copy input matched with the master record of
// its key (and, with an identifying column, the one whose identifying field
// holds the column's value), then added, updated, skipped or reported, and
// the same for one detail record under it. Changes go through the engine's
// record maintenance, so the key index and the chains stay consistent and a
// stop at any write can be recovered.
//
// Per input record:
//   - a blank key text, or a key of bytes 255 alone (the key index's empty
//     slot): the record is logged and left out;
//   - master action (found / not found): 1 update copies the columns into
//     the found master (action 1 for a key not found logs it as not found
//     and changes nothing), 2 adds a new master from empty values, 3 does
//     nothing, 4 logs a report line;
//   - after 1 or 2, when the detail key text is not blank: the detail record
//     is found by its first field in the master's chain (with both detail
//     actions 2 it is added at once) and the detail action follows the same
//     four. A detail report leaves the master unchanged on disk; its log
//     line then says unchanged. A full detail file logs a line and the run
//     goes on.
//   - before every add, less than 3 KB of free space on the data drive stop
//     the run (the observer is asked again once the adds since its last
//     answer could have used the space it allowed).
// Records are read in batches of up to 11 before they are worked on; the
// count of records read counts them as they are read. The observer is asked
// after each record whether to stop.
//
// Every input record is committed whole: its changes go through the import
// journal (engine/repair/import_journal.h), which takes the bytes each one
// overwrites first and counts the record done once all its writes are made,
// so that recovery after a stop undoes the record in hand. A run that reads
// the whole input removes the journal; one that stops (cancelled, the disk
// full, a failure) leaves it saying how many records are in, and a run
// given `resumeAfter` passes over that many input records and goes on.
#pragma once

#include <string>
#include <vector>

#include "engine/repair/import_journal.h"
#include "jobs/import/copy_log.h"
#include "jobs/import/copy_spec.h"
#include "jobs/import/input_reader.h"
#include "platform/dos.h"
#include "platform/result.h"
#include "values/database_ref.h"
#include "values/dates.h"

namespace vko::importing {

inline constexpr int kCopyBatch = 11;
inline constexpr int kCopyMinimumFreeSpace = 3;

enum class CopyEnd { AllRead, Cancelled, DiskFull };

struct CopyOutcome {
  CopyCounts counts;
  CopyEnd end = CopyEnd::AllRead;
};

class CopyObserver {
 public:
  virtual ~CopyObserver() = default;
  virtual void Log(const CopyLogLine& line) = 0;
  // Asked after every record: true stops the run.
  virtual bool Interrupted() { return false; }
  // Free space on the data drive in kilobytes, asked before an add.
  virtual int FreeSpace() = 0;
};

// Which input is read, for the journal, and how many of its records a
// run that stopped had wholly done already (0: from the first).
struct CopyProgress {
  ImportInput input;
  int resumeAfter = 0;
};

// Runs the import of `input` into the database `db` (closed; opened and
// closed here). `style` gives the month names, the wildcard and today for
// the dates. A specification that does not fit the database or a database
// in use or marked as not closed is refused before anything is read. A
// run-time error (or any exception of the observer) passes on, the database
// closed as far as it can be.
Result<CopyOutcome> RunCopy(Dos& dos, DatabaseRef db, CopySpec spec, CopyInput& input,
                            const DateStyle& style, CopyObserver& observer,
                            const CopyProgress& progress = {});

}  // namespace vko::importing
