// Putting a new structure of a database in place, and finishing or undoing
// one that a stop interrupted.
//
// A change of structure gives the database a new definition and rewrites at
// most one of its data files in the new layout (the master file or one
// detail file). The files in use are never written over: complete
// replacements are built beside them on the data drive first,
//
//   NAME.$$$   the rewritten data file (built on the work drive the user
//              chose; copied to the data drive when that is another drive)
//   NAME.DE$   the new definition, all 34 records, its modified flag "1"
//   NAME.SP$   when files beside the database change with it (the
//              specifications that name its fields): one line a file, the
//              name of the file replaced ("CUSTCSV.LNK"); line i's new
//              content is built as NAME.$ii (i in two digits, 01 to 99)
//
// and a marker NAME.RS$ on the data drive says how far the change got:
//
//   marker offset  size  meaning
//   kSwapMagicAt     4   kSwapMagic: tells a marker from stray bytes
//   kSwapStepAt      1   kStepBuilding: the work files are being written and
//                        the database's own files are untouched;
//                        kStepReplacing: the work files are complete and are
//                        being put in place
//   kSwapFileAt      1   the data file rewritten: 0 master, k detail file k,
//                        kNoDataFile when only the definition changes
//   kSwapNewFileAt   1   the detail file the change adds (0: none), which
//                        starts as an empty file
//   kSwapDriveAt     1   the work drive's letter
//   (8 bytes unused; the marker is one record of kSwapMarkerLength bytes)
//
// The order of the writes: the marker (building); the work files; the old
// definition's modified flag "1", so that no program opens the database
// while its files are exchanged; the marker's step "replacing" (the point
// of no return); NAME.$$$ takes the data file's place; each NAME.$ii takes
// the place of the file its line of NAME.SP$ names; the new detail file is
// made empty; NAME.DE$ takes the definition's place; NAME.SP$ goes; the
// marker goes; the new definition's flag goes back to "0". Every exchange is a Dos::Replace
// on the data drive, so a file in use is always either the old or the whole
// new one.
//
// FinishStructureSwap, run by recovery before anything else, reads the
// marker: while building it removes the work files (the old database and
// the files beside it are whole); once replacing it carries out the
// exchanges not yet done, each told by its work file still being there. Either way the marker goes, and the
// database left is marked "1" when the flag had been set, for recovery's
// usual rebuild and check to clear it.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/dos.h"
#include "platform/result.h"
#include "values/database_definition.h"

namespace vko {

inline constexpr std::string_view kSwapDataExtension = "$$$";
inline constexpr std::string_view kSwapDefinitionExtension = "DE$";
inline constexpr std::string_view kSwapMarkerExtension = "RS$";
inline constexpr std::string_view kSwapSideListExtension = "SP$";
inline constexpr int kMaxSwapSideFiles = 99;

inline constexpr int kSwapMarkerLength = 16;
inline constexpr int kSwapMagicAt = 0;
inline constexpr std::string_view kSwapMagic = "VKRS";
inline constexpr int kSwapStepAt = 4;
inline constexpr int kSwapFileAt = 5;
inline constexpr int kSwapNewFileAt = 6;
inline constexpr int kSwapDriveAt = 7;

inline constexpr char kStepBuilding = 'B';
inline constexpr char kStepReplacing = 'R';
inline constexpr int kNoDataFile = 255;

// What one change of structure does.
struct StructureSwap {
  int file = kNoDataFile;  // the data file rewritten: 0 master, k detail k, or kNoDataFile
  int newDetailFile = 0;   // the detail file added, made empty (0: none)
  char workDrive = 'B';    // where the rewritten file is built
};

// The marker's record and back; an image that is no marker reads as nothing.
std::string EncodeSwapMarker(char step, const StructureSwap& swap);
struct SwapMarker {
  bool present = false;
  char step = 0;
  StructureSwap swap;
};
SwapMarker DecodeSwapMarker(std::string_view image);

// A file beside the database that the change replaces: `name` on the data
// drive without the drive ("CUSTCSV.LNK"), `bytes` its whole new content.
struct SwapSideFile {
  std::string name;
  std::string bytes;
};

// Writes the rewritten data file: called with the work file's name
// ("C:SHOP.$$$") once the database is locked and checked; it creates and
// fills that file.
using WorkFileWriter = std::function<void(const std::string& workFile)>;

// Puts `newDef` in place as the definition of the database `base`
// ("B:SHOP"), with the data file `swap.file` rewritten by `writeWorkFile`.
// The counters of the files, the password and the reserved numbers come
// from the definition file on disk; `newDef` gives the structure, the dates
// and the change counter. `copied` is called after the work file was copied
// to the data drive (only when the work drive is another drive).
// `sideFiles` (at most kMaxSwapSideFiles) take their new content in the same
// change: a stop leaves all of them old with the old database, or all new
// with the new one.
//
// A problem, with nothing written: the database is in use, marked "1", or
// holds a marker of an interrupted change (recovery finishes that first).
// A run-time error before the point of no return undoes what it can and
// travels on; after it, the database stays marked and the marker says what
// is left, which recovery finishes. Either way a failure leaves the old
// database or one recovery mends.
Status SwapStructure(Dos& dos, const std::string& base, const StructureSwap& swap,
                     const DatabaseDefinition& newDef, const WorkFileWriter& writeWorkFile,
                     const std::function<void()>& copied = {},
                     const std::vector<SwapSideFile>& sideFiles = {});

// Recovery's part: finishes or undoes an interrupted change of structure of
// `base`, the caller holding its lock. Says in plain words what it did
// (nothing when there was no marker).
std::vector<std::string> FinishStructureSwap(Dos& dos, const std::string& base);

}  // namespace vko
