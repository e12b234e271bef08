// Bringing the files that name a database's fields along with a change of
// its structure. Every such file on the data drive that names the database
// is read against the old definition and given its new content for the new
// one; the restructure replaces them in the same crash-safe step as the
// database's own files (engine/repair/structure_swap.h).
//
//   file       what the change does to it
//   NAME.LNK   field columns (and the fields of lookup expressions) renumbered;
//              a column of a deleted field removed. Left behind when a lookup
//              table link's key column or every column named a deleted field.
//   NAME.CPY   column targets renumbered; the column of a deleted field kept
//              (the input still holds it) but read and ignored. Left behind
//              when the identifying ("?") column named a deleted field.
//   NAME.MSK   placements and the input order moved to the new field codes,
//              a deleted field's placement and input entry removed, a number's
//              display type given its new decimals, a widened field moved left
//              as far as it must to stay inside the screen. A placement that
//              still does not fit is kept, and the mask is refused when used
//              ("made for another layout of the database").
//   NAME.EXT   the sort field renumbered; a narrowed text sort field's key cut
//   NAME.BRW   to the field, and the browse index's keys with it. Left behind
//              when it was sorted on a deleted field or its key lies past the
//              narrowed field: the sort field is stored as minus its old
//              number, which reading the extract refuses.
//
// A link or copy specification left behind keeps its items and names the
// database as values/left_behind.h describes. A file that the old
// definition already refuses, or that names another database, is left as it
// is; a file that needs no change is not rewritten. A file that cannot be
// read raises its run-time error, so that the save stops with nothing
// written rather than leave a file behind unseen.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "engine/repair/structure_swap.h"
#include "platform/dos.h"
#include "values/database_definition.h"

namespace vko::restructure {

// For each old field number, its number in the new definition; 0 for a
// field the change deleted.
using FieldMoves = std::array<int, kMaxFields + 1>;

struct SpecUpdate {
  std::vector<SwapSideFile> files;      // the new contents, to replace with the database
  std::vector<std::string> updated;     // "CUSTCSV.LNK: ..." a line a file brought along
  std::vector<std::string> leftBehind;  // "BYNAME.EXT: ..." a line a file that is not
};

// What the change from `oldDef` to `newDef` (fields moved by `moves`) does
// to the files of the database `databaseName` on `dataDrive` ("B:").
SpecUpdate BringSpecsAlong(Dos& dos, const std::string& dataDrive, const std::string& databaseName,
                           const DatabaseDefinition& oldDef, const DatabaseDefinition& newDef,
                           const FieldMoves& moves);

}  // namespace vko::restructure
