// The definition listing: a database's structure on the screen or the
// printer, shared by the modules that show a definition.
//
// Layout: a header (database name and title; the two dates and the number
// of master records; the number of fields, the total record length and the
// number of detail files; the field table heading), then one entry per field
// in two columns joined by "    :    ". An entry is 33 characters: the field
// number (2), a blank, the file number (" 0".." 8"), three blanks, the name
// (16), three blanks, the type (the letter of the type letters for a text or
// a date, else its number of decimals), three blanks, the width (2).
//
// On the screen the header starts every page, and a page ends after the row
// that takes its line count above screenRows, with a wait for the space bar
// (Esc ends the listing). Printed, the listing runs on without breaks.
#pragma once

#include <string>

#include "frame/module_frame.h"
#include "values/database_definition.h"

namespace vko {

// One field's entry as the listing shows it.
std::string DefinitionEntry(const FieldDef& field, int number, const std::string& typeLetters);

// Lists `def`; false when the user ended the listing with Esc at a page
// break. `printing` tells that the output goes to the printer (the caller
// has turned it on).
bool ListDefinition(ModuleFrame& frame, const DatabaseDefinition& def, bool printing);

// Asks the user to get the printer ready (Esc: false, nothing printed), then
// prints the listing of `def`.
bool PrintDefinition(ModuleFrame& frame, const DatabaseDefinition& def);

}  // namespace vko
