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

#include "frame/database_definition.h"

namespace vko {

inline constexpr int kEveryField = 99;

bool PassesFieldFilter(const FieldDef& field, int filter);

// The field number an entry stands for when it is one: every byte is at
// most "9" and its value is a whole number other than 0. Returns 0 when the
// entry is to be read as a name instead, and -1 for a number that names no
// field (out of range or not whole).
int FieldNumberOfEntry(std::string_view entry, const DatabaseDefinition& definition);

// Fields, in order, whose names begin with `prefix` and that pass the filter.
std::vector<int> FieldsNamedLike(std::string_view prefix, const DatabaseDefinition& definition,
                                 int filter);

}  // namespace vko
