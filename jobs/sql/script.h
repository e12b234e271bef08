// A database written out as one SQL script that creates and fills its
// tables, for sqlite3 or PostgreSQL to load unchanged.
//
// The script, in one transaction:
//   - the master table, named after the database: "rec" (the master record
//     number) as the primary key, then one column per master field;
//   - for detail file k the table <database>_<k>: "rec" (the detail record
//     number) as the primary key, "master" referring to the master table's
//     "rec", "seq" (the position in the master's chain, from 1), then the
//     detail file's fields;
//   - an index on the key field (not unique: keys may be equal) and one on
//     (master, seq) of each detail table;
//   - the rows: master records in key order, each master's detail records
//     in chain order, one INSERT each.
// Column types keep the values: a character field is VARCHAR(width) with its
// trailing blanks removed (a zero byte in it becomes a blank, which SQL texts
// cannot hold), a number field NUMERIC(15, decimals) holding the value
// rounded to its decimals as the system shows it (wider than 15 digits when
// a stored value needs more), a date field DATE (NULL for no date, and for
// bytes that are no calendar date). Texts are converted from the PC
// character set to UTF-8, or to the set chosen.
#pragma once

#include <array>
#include <ostream>
#include <string>

#include "platform/dos.h"
#include "platform/result.h"
#include "values/database_ref.h"

namespace vko::sql {

enum class SqlDialect { kSqlite, kPostgresql };

struct SqlChoices {
  SqlDialect dialect = SqlDialect::kSqlite;
  std::string charset = "UTF-8";  // as iconv names it; "PC" keeps the PC bytes
};

struct SqlCounts {
  int masterRows = 0;
  std::array<int, 9> detailRows{};  // per detail file 1..8
  int datesNotWritten = 0;           // stored dates that were no dates, written as NULL
};

// Where a script goes. The table definitions come before the rows but
// depend on them (the widest number of each column), so the rows either go
// straight into a file of the script's own, whose definitions are written
// again at the end (their length does not depend on the widths), or wait in
// an unnamed temporary file until every row is known, for any other stream.
enum class SqlTarget {
  kStream,   // receives the script only once it is complete
  kOwnFile,  // a new file opened for writing and seeking; the caller removes
             // it when the result is a problem
};

// Writes the script of database `db` (its definition loaded) to `out`. The
// database is opened read-only and checked first: one marked in use, open in
// another program or damaged is refused before anything is written, with the
// check's findings in the problem's text, one a line.
Result<SqlCounts> WriteSqlScript(Dos& dos, DatabaseRef db, const SqlChoices& choices,
                                 std::ostream& out, SqlTarget target = SqlTarget::kStream);

}  // namespace vko::sql
