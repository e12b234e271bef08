// vkotool sql: a database written out as an SQL script for sqlite3 or
// PostgreSQL (jobs/sql/script.h says what the script holds).
#include <fstream>

#include "engine/definition.h"
#include "platform/host_path.h"
#include "tools/vkotool/command.h"
#include "tools/vkotool/database_name.h"
#include "jobs/sql/script.h"

namespace vko {
using sql::SqlChoices;
using sql::SqlCounts;
using sql::SqlDialect;
using sql::SqlTarget;
using sql::WriteSqlScript;
namespace {

int RunSql(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace

extern const Command kSqlCommand;
const Command kSqlCommand = {
    "sql",
    "write a database as an SQL script for sqlite3 or PostgreSQL",
    "Usage: vkotool sql DATABASE [--output FILE] [--dialect sqlite|postgresql]\n"
    "                   [--charset NAME]\n"
    "\n"
    "Writes one SQL script (to FILE, or to standard output) that creates and fills\n"
    "a table named after the database for the master records and a table\n"
    "DATABASE_K for each detail file K, in one transaction:\n"
    "  rec     the record number, the primary key of each table;\n"
    "  master  in a detail table, the rec of the master record it belongs to;\n"
    "  seq     in a detail table, the position in the master's chain (1, 2, ...);\n"
    "then one column per field, named after it in lower case (the padding dots\n"
    "removed, other characters than letters and digits as \"_\", a suffix _2, _3 on\n"
    "a clash). Character fields are VARCHAR(width) without trailing blanks, number\n"
    "fields NUMERIC(15, decimals) holding the value as shown (wider when a value\n"
    "needs more digits), date fields DATE (NULL for no date). Master rows come in\n"
    "key order, detail rows in chain order (for PostgreSQL in COPY form). An index\n"
    "is made on the key field and a unique one on (master, seq) of each detail table.\n"
    "\n"
    "  --dialect   sqlite (the default) or postgresql, which also sets the client\n"
    "              encoding\n"
    "  --charset   the character set of the texts, as iconv names it (default\n"
    "              UTF-8); a text with a character the set cannot hold is refused\n"
    "\n"
    "The database is checked first: one marked in use, open in another program or\n"
    "damaged is refused and nothing is written. FILE appears only when complete.\n"
    "\n"
    "  vkotool sql demo/CUSTOMER --output customer.sql && sqlite3 shop.db < customer.sql\n"
    "\n"
    "Exit status: 0 the whole script was written, 1 refused or failed, 2 usage.\n",
    RunSql,
};

namespace {

int RunSql(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  std::string name;
  std::string output;
  SqlChoices choices;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    const bool hasValue = i + 1 < args.size();
    if (a == "--output" || a == "--dialect" || a == "--charset") {
      if (!hasValue) return UsageError(kSqlCommand, a + " needs a value", err);
      const std::string& v = args[++i];
      if (a == "--output") {
        output = v;
      } else if (a == "--charset") {
        choices.charset = v;
      } else if (v == "sqlite") {
        choices.dialect = SqlDialect::kSqlite;
      } else if (v == "postgresql") {
        choices.dialect = SqlDialect::kPostgresql;
      } else {
        return UsageError(kSqlCommand, "the dialect is sqlite or postgresql, not " + v, err);
      }
    } else if (!a.empty() && a[0] == '-') {
      return UsageError(kSqlCommand, "unknown option " + a, err);
    } else if (!name.empty()) {
      return UsageError(kSqlCommand, "name one database", err);
    } else {
      name = a;
    }
  }
  if (name.empty()) return UsageError(kSqlCommand, "name the database to write", err);
  Result<DatabaseArg> parsed = ParseDatabaseArg(name);
  if (!parsed) return UsageError(kSqlCommand, parsed.problem(), err);
  DatabaseArg arg = std::move(parsed).value();

  std::unique_ptr<Dos> dos = OpenDirectory(arg.directory, false);
  DatabaseValues db = ToolDatabase(arg);
  const DatabaseRef ref(db);
  if (!HasDefinitionFile(*dos, arg, "sql", name, err)) return kExitFailure;
  db.definition = LoadDefinition(*dos, ref.File(kDefinitionExtension));

  // The script goes to a file of its own beside FILE and takes FILE's name
  // only when complete, so that a FILE is never a script cut short.
  const std::string part = output.empty() ? std::string() : output + ".part";
  std::ofstream file;
  if (!output.empty()) {
    file.open(part, std::ios::binary | std::ios::trunc);
    if (!file) {
      err << "vkotool sql: " << output << " cannot be written\n";
      return kExitFailure;
    }
  }
  std::ostream& script = output.empty() ? out : file;
  const auto discard = [&] {
    if (output.empty()) return;
    file.close();
    RemoveHostFile(part);
  };
  Result<SqlCounts> written = Problem{};
  try {
    written = WriteSqlScript(*dos, ref, choices, script,
                             output.empty() ? SqlTarget::kStream : SqlTarget::kOwnFile);
  } catch (...) {
    discard();
    throw;
  }
  if (!written) {
    discard();
    err << "vkotool sql: " << name << ": " << written.problem() << "\n";
    return kExitFailure;
  }
  script.flush();
  if (!script) {
    discard();
    err << "vkotool sql: " << (output.empty() ? "standard output" : output)
        << " could not be written in full\n";
    return kExitFailure;
  }
  if (!output.empty()) {
    file.close();
    const Status renamed = RenameHostFile(part, output);
    if (!renamed || !file) {
      discard();
      err << "vkotool sql: " << output << " could not be written: " << renamed.problem() << "\n";
      return kExitFailure;
    }
  }
  const SqlCounts& c = written.value();
  std::ostream& summary = output.empty() ? err : out;
  summary << name << ": " << c.masterRows << (c.masterRows == 1 ? " master row" : " master rows");
  for (int k = 1; k <= db.definition.detailFileCount; ++k) {
    summary << ", " << c.detailRows[static_cast<size_t>(k)] << " in detail file " << k;
  }
  summary << (output.empty() ? std::string() : " written to " + output) << "\n";
  if (c.datesNotWritten > 0) {
    summary << name << ": " << c.datesNotWritten
            << (c.datesNotWritten == 1 ? " date was" : " dates were")
            << " no calendar date and became NULL\n";
  }
  return kExitOk;
}

}  // namespace
}  // namespace vko
