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
//   - an index on the key field (not unique: keys may be equal) and a
//     unique one on (master, seq) of each detail table;
//   - the rows: for sqlite3 one INSERT with its column list a row, master
//     records in key order and each master's detail records after it in
//     chain order; for PostgreSQL one COPY block a table (tab-separated
//     text, \N for NULL), with the primary and foreign keys added after the
//     rows, as its own dumps do, so that it loads as fast as they do.
// Column types and values are those of tables.h; a number column is
// NUMERIC(15, decimals), wider when a stored value needs more digits.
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
  int datesNotWritten = 0;          // stored dates that were no dates, written as NULL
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
