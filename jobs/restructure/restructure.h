// Restructuring a database: the records of the one file whose layout
// changes are rewritten in the new layout, and the new definition is put in
// place with them (engine/repair/structure_swap: work files, a marker, then
// exchanges by rename on the data drive).
//
// The file rewritten is the master file or one detail file. Record r of the
// old file becomes record r of the new one, in one pass in record order:
//   - the prefix is copied as it is (the master record's status and chain
//     slots; a detail record's status, links and owner, so that free records
//     keep the free list), and a master record gains the chain slot of an
//     added detail file (head -1, tail -1, count 0) after the old slots;
//   - new field f takes the value of old field fieldMap[f], left-justified
//     (a character value cut or padded with blanks), or when fieldMap[f] is 0
//     the empty value of its type: a number 0 (eight zero bytes), a date no
//     date (three zero bytes), a character field blanks.
// The master file has masterCount records; a detail file highestRecord
// (free records included). An added detail file starts empty.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <string_view>

#include "jobs/restructure/spec_update.h"
#include "jobs/restructure/working_definition.h"
#include "platform/dos.h"
#include "platform/result.h"
#include "values/database_definition.h"

namespace vko::restructure {

struct Restructure {
  DatabaseDefinition oldDef;  // the definition in force
  DatabaseDefinition newDef;  // the one to put in place
  int file = 0;               // the file whose records change: 0 master, k detail file k
  FieldMap fieldMap = IdentityFieldMap();  // new field number -> old (0: a new field)
  bool newDetailFile = false;              // newDef adds detail file oldDef.detailFileCount + 1
  bool convert = true;                     // false: only the definition changes (names, decimals)
};

// The restructure a save of the working copy `w` of `inForce` makes, the
// saved definition dated `today`: the current file's records converted when
// a change needs it, the master file when a detail file is added.
Restructure PlanOf(const DatabaseDefinition& inForce, const WorkingDefinition& w,
                   const std::string& today);

// Whether the plan is one restructure can carry out: both definitions
// consistent, every file other than the one changed (and the added one)
// keeping its layout, the field map naming old fields of the same file and
// kind. A problem in plain words otherwise.
Status CheckRestructure(const Restructure& plan);

// Where each old field goes: its new number, 0 when deleted.
FieldMoves MovesOf(const Restructure& plan);

// The record layout conversion alone: old record `from` (the file's old
// layout) as the new record.
std::string ConvertRecord(const Restructure& plan, std::string_view from);

class RestructureObserver {
 public:
  virtual ~RestructureObserver() = default;
  // Record r was converted; `firstField` is the bytes of the file's first
  // field as the old record held them.
  virtual void Converted(int, std::string_view) {}
  // The converted file was copied from the work drive to the data drive.
  virtual void Copied() {}
  // The change is in place, with the files beside the database that name
  // its fields as `specs` tells.
  virtual void SpecsBroughtAlong(const SpecUpdate&) {}
};

// Carries the plan out on the database `name` on `dataDrive` ("B:"), the
// work file built on `workDrive` (a letter). The links, masks, copy
// specifications and extracts of the database on the data drive are
// brought along in the same change (spec_update.h). Run-time errors travel on
// (with the database as it was, or marked for recovery to finish); a plan
// that cannot be carried out or a database in use is a problem, with
// nothing written.
Status RunRestructure(Dos& dos, const std::string& dataDrive, const std::string& name,
                      char workDrive, const Restructure& plan,
                      RestructureObserver* observer = nullptr);

}  // namespace vko::restructure
