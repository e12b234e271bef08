// Making an extract: selecting entries of a database by conditions, sorting
// them on one field and writing NAME.EXT and NAME.BRW beside the database.
//
// What is selected:
// - A master sort field gives a master extract: one entry per master record
//   for which every condition holds, detail record -1.
// - A sort field of detail file k gives a detail extract: one entry per
//   detail record of file k for which every condition holds (master
//   conditions on its master record, detail conditions on the record). A
//   master record with no record in file k appears once, with detail -1, when
//   at least one master condition is given, every condition is a master
//   condition, and they all hold; its key is the empty value of the sort field
//   (blanks, no date, or 0).
// - Conditions on a detail file other than the sort field's are refused.
//
// Comparisons use the field's type: texts without their trailing blanks in
// the extract's comparison form (so without regard to case), numbers as
// numbers, dates as dates (the empty date before every other). "starts"
// applies to text fields only. Entries with equal keys keep master file
// order, and chain order within a master record.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/browse_index.h"
#include "engine/extract.h"
#include "platform/dos.h"
#include "platform/result.h"
#include "values/database_ref.h"
#include "values/dates.h"

namespace vko {

enum class ConditionOp { Equal, NotEqual, Less, LessOrEqual, Greater, GreaterOrEqual, Starts };

struct Condition {
  int field = 0;
  ConditionOp op = ConditionOp::Equal;
  std::string value;  // as typed: a text, a number, or a date in the style's format
};

struct ExtractRequest {
  std::string name;  // DOS base name of the extract files, 1 to 8 characters
  int sortField = 0;
  bool descending = false;
  int compareMode = 3;  // comparison form of text keys: 3 keeps national letters, 2 folds them
  std::vector<Condition> conditions;
  DateStyle dateStyle;  // how the dates of conditions are written
};

struct ExtractMade {
  int entries = 0;
  int browseRecords = 0;
  bool detailExtract = false;
};

// A field named by its number or by its name (without the padding dots,
// in either case); a problem naming what was given when there is none.
Result<int> FindField(const DatabaseDefinition& def, std::string_view given);

// "FIELD OP VALUE": FIELD by number or name, OP one of = <> < <= > >= and
// the word "starts", VALUE the rest without the blanks around it. The value
// must be one of the field's type (a number for a number field, a date in
// `style` for a date field).
Result<Condition> ParseCondition(const DatabaseDefinition& def, std::string_view text,
                                 const DateStyle& style);

// What is wrong with a request for the database `db`, before any file is
// read: its name, sort field or comparison form mode, or a condition on a
// field of another detail file than the sort field's, or with a value not of
// the field's type. MakeExtract refuses such a request with the same words.
Status CheckExtractRequest(const DatabaseRef& db, const ExtractRequest& request);

struct SelectedExtract {
  Extract extract;  // stamped with the database's stamp
  BrowseIndex index;
  ExtractMade made;
};

// Selects and sorts the entries of the extract `request.name` of the
// database `db` (its definition read), writing nothing. The database is
// opened read-only and locked for the duration; a database in use by
// another program or marked in use is refused, as are a bad request and a
// selection of more entries than an extract holds. Damaged database files
// raise run-time error 72 as the engine does.
Result<SelectedExtract> SelectExtract(Dos& dos, const DatabaseRef& db,
                                      const ExtractRequest& request);

// SelectExtract, then writes NAME.EXT, NAME.BRW and the kept selection
// NAME.SEL (engine/extract_selection.h) on the database's drive, each
// replaced in one step.
Result<ExtractMade> MakeExtract(Dos& dos, const DatabaseRef& db, const ExtractRequest& request);

// Makes the extract `name` (a base name) of `db` again from its kept
// selection, `style` giving today's date and the month names; refused when
// it has none, or as MakeExtract refuses.
Result<ExtractMade> RemakeExtract(Dos& dos, const DatabaseRef& db, std::string_view name,
                                  const DateStyle& style);

}  // namespace vko
