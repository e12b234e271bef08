// Whether an extract still lists what its database holds.
//
// The database stamp, kept in the extract's header, is a 40-bit digest of
// what the entries depend on: the master count with the status byte and
// fields of master records 1..masterCount (their chain slots left out), and
// for an extract of detail file k also k's highest record number with its
// records 1..highestRecord as they stand. It is never 0. An extract whose
// stamp equals its database's is as right as when it was made, and is used
// without a further look.
//
// Any other is judged. With its kept selection (engine/extract_selection.h,
// stamped extracts only) it is selected again in memory: it is right when
// that gives the same entries. Without one (an extract of another program,
// stamp 0) it is judged entry by entry: it is out of date when an entry
// names a master record beyond the master count or a detail record that is
// free, another master record's or beyond the file, when a master entry of
// a detail extract now has records in that file, when an entry repeats,
// or when two entries are out of the sort order.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/extract.h"
#include "platform/dos.h"
#include "platform/result.h"
#include "values/database_ref.h"
#include "values/dates.h"

namespace vko {

// The stamp of `db` (its definition read) for an extract of detail file
// `detailFile` (0 for a master extract).
uint64_t DatabaseStamp(Dos& dos, const DatabaseRef& db, int detailFile);

struct CheckedExtract {
  Extract extract;
  bool outOfDate = false;  // never to be used then: make it again
  std::string why;         // what was found out of date, for the user
};

// The extract file `file` ("B:BYNAME.EXT") of the database `db`, read as
// ReadExtractFile reads it, and judged as above; `style` (today's date,
// month names) is for the dates of a kept selection. A problem is damage
// or an extract of another database; an out-of-date extract comes back
// with `outOfDate`. An extract that is right has every entry in range.
Result<CheckedExtract> ReadCheckedExtract(Dos& dos, std::string_view file, const DatabaseRef& db,
                                          const DateStyle& style);

// The base name of an extract file: "BYNAME" of "B:BYNAME.EXT".
std::string ExtractBaseName(std::string_view file);

}  // namespace vko
