// Choosing a field of the current database, and choosing the master record
// or one detail file.
//
// A field is named by its number (1..fieldCount) or by the beginning of its
// name (byte-exact). A filter restricts the choice: 99 accepts every field,
// any other value k the master fields (fileNumber 0) and those of detail
// file k.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "values/database_definition.h"

namespace vko {

class Prompter;

inline constexpr int kEveryField = 99;

bool PassesFieldFilter(const FieldDef& field, int filter);

// The field number an entry stands for when it is one: every byte is at
// most "9" and its value is a whole number other than 0. Returns 0 when the
// entry is to be read as a name instead, and -1 for a number that names no
// field (out of range or not whole).
int FieldNumberOfEntry(std::string_view entry, const DatabaseDefinition& definition);

// Fields, in order, whose names begin with `prefix` and that pass the filter;
// byte-exact, or with ASCII letters in either case when `ignoreCase`.
std::vector<int> FieldsNamedLike(std::string_view prefix, const DatabaseDefinition& definition,
                                 int filter, bool ignoreCase = false);

struct FieldChoice {
  int field = 0;      // 1..fieldCount, or 0 when nothing was selected
  std::string entry;  // what was typed (the escape marker on Esc)
};

// Asks for a field of the current database (CommonBlock::definition). An
// entry beginning with the wildcard or the second lead-in character selects
// nothing and is left to the caller. A number outside the filter is refused
// with message 42; an entry naming no field with message 26. A name prefix
// offers each matching field in turn with message 25 until one is taken; an
// empty entry, the prefix of every name, offers every field.
FieldChoice SelectField(Prompter& prompter, int filter);

// -1 for Esc, 0 for the master record (also for Enter and when the database
// has no detail files), k for detail file k.
int ChooseDetailFile(Prompter& prompter);

}  // namespace vko
