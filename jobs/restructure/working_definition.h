// The working copy of a definition being changed: the field table and the
// counts edited field by field, with what the changes mean for the records.
//
// One cycle of changes touches one file: the fields of the master record,
// or of one detail file, or a new detail file (which gives the master
// record one chain slot more). Fields are numbered across the database:
// the master fields first, then each detail file's run, so a field added to
// or removed from a file moves the numbers of every later file's fields.
//
// fieldMap[f], for each field f of the file being changed, is the number the
// field had when the cycle started (0 for a field added in it); it starts as
// the identity. The restructure moves the values by it.
#pragma once

#include <array>
#include <string>

#include "values/database_definition.h"

namespace vko::restructure {

using FieldMap = std::array<int, kMaxFields + 1>;
FieldMap IdentityFieldMap();

struct WorkingDefinition {
  DatabaseDefinition def;
  FieldMap fieldMap = IdentityFieldMap();
  int currentFile = 0;       // 0 master record, k detail file k
  int startDetailFiles = 0;  // the detail file count when the cycle started
  bool convertNeeded = false;
  bool newDetailFile = false;
  bool widthChanged = false;
  bool numbersShifted = false;

  // The first and last field number of the current file (last < first when
  // the file has no field yet).
  int first() const;
  int last() const;
};

// A new cycle on `def`, the master record being the current file.
WorkingDefinition StartWorking(const DatabaseDefinition& def);

// Makes detail file k (0: the master record) the current file.
void SelectFile(WorkingDefinition& w, int k);

// Adds a field (name already padded) at the end of the current file; false,
// changing nothing, when the database has 90 fields.
bool InsertField(WorkingDefinition& w, const std::string& name, char type, int width);

// Removes field f of the current file; false, changing nothing, when f is
// the first field of its file or outside it.
bool RemoveField(WorkingDefinition& w, int f);

// Gives field f a new name, and a number its decimals (type digit) and a
// character field or number its width (a date keeps type and width).
void ChangeField(WorkingDefinition& w, int f, const std::string& name, char type, int width);

// Adds an empty detail file after the last and makes it the current file;
// false, changing nothing, when there are 8 already.
bool AddDetailFile(WorkingDefinition& w);

// The definition a save puts in place: `inForce` with the working copy's
// counts, lengths, detail file entries 1..detail file count and field
// entries 1..field count (entries beyond stay as they were), both dates
// `today` and the change counter 0.
DatabaseDefinition SavedDefinition(const DatabaseDefinition& inForce, const WorkingDefinition& w,
                                   const std::string& today);

}  // namespace vko::restructure
