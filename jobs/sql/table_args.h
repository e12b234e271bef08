// The arguments of the SQLite extension: of CREATE VIRTUAL TABLE t USING
// vko(...) and of vko_attach(...).
//
// A virtual table's arguments, as SQLite hands them over (each the text
// between the commas, blanks around it removed):
//   'DIR/BASE'          the database, first; a quoted SQL string ('' for a
//                       quote inside) or the bare text
//   detail=K            the table of detail file K (1 to 8); without it the
//                       master table
//   charset=NAME        the set of the texts, as iconv names it (default
//                       UTF-8; PC keeps the PC bytes); NAME bare or quoted
// Each key at most once, in any case; anything else is refused with a
// message naming it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/result.h"

namespace vko::sql {

struct TableArgs {
  std::string database;
  int detail = 0;  // 0 the master table
  std::string charset = "UTF-8";
};

Result<TableArgs> ParseTableArgs(const std::vector<std::string_view>& args);

// `text` as an SQL string literal.
std::string SqlString(std::string_view text);

}  // namespace vko::sql
