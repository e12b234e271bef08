// Names of the tables and columns of an SQL script made from a database.
//
// A field name is cut at its padding dots, lower-cased, and every character
// that is not a letter, a digit or "_" becomes "_" (runs of them one "_");
// a name that is empty or starts with a digit gets "f_" in front. Names are
// lower case so that a query may write them in any case, quoted or not; a
// name that is a reserved word of SQL is written quoted.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vko::sql {

// The cleaned form of a field or database name.
std::string SqlName(std::string_view name);

// `name` as it is written in a statement: quoted when it is a reserved word.
std::string SqlIdentifier(std::string_view name);

// Column names for `fields`, in order, none equal to a name of `taken` or to
// another's: a clash gets "_2", "_3", ... (the first free one).
std::vector<std::string> SqlColumnNames(const std::vector<std::string>& fields,
                                        const std::vector<std::string>& taken);

}  // namespace vko::sql
