// Names of the tables and columns of an SQL script made from a database.
//
// A field name is cut at its padding dots, lower-cased, and every character
// that is not a letter, a digit or "_" becomes "_" (runs of them one "_");
// a name that is empty or starts with a digit gets "f_" in front. Every
// name is written in double quotes, so that no keyword of either server (a
// list that grows with each release) takes its place; names are lower case
// so that a query may still write them bare in any case where they are no
// keyword.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vko::sql {

// The cleaned form of a field or database name.
std::string SqlName(std::string_view name);

// `name` as it is written in a statement: in double quotes.
std::string SqlIdentifier(std::string_view name);

// Column names for `fields`, in order, none equal to a name of `taken` or to
// another's: a clash gets "_2", "_3", ... (the first free one).
std::vector<std::string> SqlColumnNames(const std::vector<std::string>& fields,
                                        const std::vector<std::string>& taken);

}  // namespace vko::sql
