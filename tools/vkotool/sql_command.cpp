// vkotool sql: a database written out as an SQL script for sqlite3 or
// PostgreSQL (jobs/sql/script.h says what the script holds).
#include <exception>
#include <fstream>
#include <streambuf>

#include "engine/definition.h"
#include "jobs/sql/script.h"
#include "platform/host_path.h"
#include "platform/output_target.h"
#include "platform/run_time_error.h"
#include "platform/work_file.h"
#include "tools/vkotool/command.h"
#include "tools/vkotool/database_name.h"

namespace vko {
using sql::SqlChoices;
using sql::SqlCounts;
using sql::SqlDialect;
using sql::SqlTarget;
using sql::WriteSqlScript;
namespace {

// The long names must match the strings RunSql passes to line.Value; a 0 in the second place
// stands for no short letter.
constexpr OptionSpec kSqlOptions[] = {
    {"output", 'o', "FILE"},
    {"dialect", 0, "NAME"},
    {"charset", 0, "NAME"},
    kReplaceOption,
};

// Declared here because kSqlCommand holds the function and the function's usage errors name
// kSqlCommand.
int RunSql(const CommandLine& line, std::ostream& out, std::ostream& err);

}  // namespace

extern const Command kSqlCommand;
const Command kSqlCommand = {
    "sql",
    "write a database as an SQL script for sqlite3 or PostgreSQL",
    "Usage: vkotool sql DATABASE [--output FILE] [--dialect sqlite|postgresql]\n"
    "                   [--charset NAME] [--replace]\n"
    "\n"
    "Writes one SQL script (to FILE with -o or --output, else to standard output)\n"
    "that creates and fills a table named after the database for the master\n"
    "records and a table DATABASE_K for each detail file K, in one transaction:\n"
    "  rec     the record number, the primary key of each table;\n"
    "  master  in a detail table, the rec of the master record it belongs to;\n"
    "  seq     in a detail table, the position in the master's chain (1, 2, ...);\n"
    "then one column per field, named after it in lower case (the padding dots\n"
    "removed, other characters than letters and digits as \"_\", a suffix _2, _3 on\n"
    "a clash), every name written in double quotes so that a keyword of either\n"
    "server is a name too. Character fields are VARCHAR(width) without trailing\n"
    "blanks, number fields NUMERIC(15, decimals) holding the value as shown (wider\n"
    "when a value needs more digits), date fields DATE (NULL for no date). Master\n"
    "rows come in key order, detail rows in chain order (for PostgreSQL in COPY\n"
    "form). An index is made on the key field and a unique one on (master, seq) of\n"
    "each detail table.\n"
    "\n"
    "  --dialect   sqlite (the default) or postgresql, which also sets the client\n"
    "              encoding\n"
    "  --charset   the character set of the texts, as iconv names it (default\n"
    "              UTF-8); a text with a character the set cannot hold is refused\n"
    "\n"
    "The database is checked first: one marked in use, open in another program or\n"
    "damaged is refused and nothing is written. FILE appears only when complete:\n"
    "the script is written to FILE.part, created new (a FILE.part a killed run\n"
    "left is removed first), and renamed over FILE, keeping its mode; a symbolic\n"
    "link FILE is followed to the file it names. FILE - is standard output, as\n"
    "without --output; a FIFO or a device is written straight. An existing FILE\n"
    "is refused, and replaced only with --replace. The summary goes to standard\n"
    "error when the script goes to standard output (none with --quiet).\n"
    "\n"
    "  vkotool sql demo/CUSTOMER --output customer.sql && sqlite3 shop.db < customer.sql\n"
    "\n"
    "Exit status: 0 the whole script was written, 1 refused or failed, 2 usage.\n",
    kSqlOptions,
    RunSql,
};

namespace {

// The script's stream onto a work file's writer: a failed write is kept
// and raised again once the script is written.
class WriterBuffer : public std::streambuf {
 public:
  // The writer is borrowed and may be null, as it is when the script does not go to a work file;
  // writes are then refused.
  explicit WriterBuffer(TextWriter* writer) : writer_(writer) {}
  // Must be called after the writing: an ostream swallows an exception thrown by its buffer and
  // just sets its bad bit, so the cause of the failure would otherwise be lost.
  void RaiseIfFailed() {
    if (failure_) std::rethrow_exception(failure_);
  }

 protected:
  std::streamsize xsputn(const char* bytes, std::streamsize count) override {
    // After one failure nothing more reaches the writer, so the first exception is the one kept.
    // Returning less than count makes the stream go bad.
    if (writer_ == nullptr || failure_) return 0;
    try {
      writer_->Write(std::string_view(bytes, static_cast<size_t>(count)));
    } catch (const RunTimeError&) {
      failure_ = std::current_exception();
      return 0;
    }
    return count;
  }
  // This buffer sets up no put area, so a character written singly arrives here and is passed on
  // as a run of one byte.
  int_type overflow(int_type c) override {
    // An eof argument carries no character to write; anything but eof must be returned to report
    // success.
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    const char byte = traits_type::to_char_type(c);
    return xsputn(&byte, 1) == 1 ? c : traits_type::eof();
  }

 private:
  TextWriter* writer_;
  std::exception_ptr failure_;
};

int RunSql(const CommandLine& line, std::ostream& out, std::ostream& err) {
  const std::vector<std::string>& args = line.operands();
  const std::string output = line.Value("output").value_or("");
  // An option that is not given leaves the default of SqlChoices in place.
  SqlChoices choices;
  if (const std::optional<std::string> v = line.Value("charset")) choices.charset = *v;
  if (const std::optional<std::string> v = line.Value("dialect")) {
    // The names are compared exactly, so "SQLite" is a usage error.
    if (*v == "sqlite") {
      choices.dialect = SqlDialect::kSqlite;
    } else if (*v == "postgresql") {
      choices.dialect = SqlDialect::kPostgresql;
    } else {
      return UsageError(kSqlCommand, "the dialect is sqlite or postgresql, not " + *v, err);
    }
  }
  if (args.empty()) return UsageError(kSqlCommand, "name the database to write", err);
  if (args.size() > 1) return UsageError(kSqlCommand, "name one database", err);
  const std::string& name = args[0];
  Result<DatabaseArg> parsed = ParseDatabaseArg(name);
  if (!parsed) return UsageError(kSqlCommand, parsed.problem(), err);
  DatabaseArg arg = std::move(parsed).value();

  std::unique_ptr<Dos> dos = OpenDirectory(arg.directory, false);
  DatabaseValues db = ToolDatabase(arg);
  const DatabaseRef ref(db);
  // Comes before the load, which needs the file to be there.
  if (!HasDefinitionFile(*dos, arg, "sql", name, err)) return kExitFailure;
  // Filled in after ref is made, since ref supplies the file name; the script writer then reads
  // the definition through ref.
  db.definition = LoadDefinition(*dos, ref.File(kDefinitionExtension));

  // A file the user named gets the script under FILE.part, created new, and
  // takes it only when complete, so that a FILE is never a script cut short.
  const Result<OutputTarget> target = ResolveOutput(output.empty() ? std::string("-") : output);
  if (!target) {
    err << "vkotool sql: " << target.problem() << "\n";
    return kExitFailure;
  }
  // A stream target does not count as an existing file, so a FIFO or a device needs no --replace.
  // This runs before any file is removed or created, so a refusal leaves the disk as it was.
  if (!MayWrite(kSqlCommand, line, !target.value().stream() && HostPathExists(target.value().path),
                output, err)) {
    return kExitFailure;
  }
  const bool toFile = target.value().kind == OutputTarget::Kind::kFile;
  const bool toOut = target.value().kind == OutputTarget::Kind::kStandardOutput;
  const std::string part = toFile ? target.value().path + ".part" : std::string();
  std::unique_ptr<TextWriter> work;
  if (toFile) {
    // Has to go first, because CreateWorkFile makes the file new.
    RemoveHostFile(part);  // a killed run's
    Result<std::unique_ptr<TextWriter>> created = CreateWorkFile(part);
    if (!created) {
      err << "vkotool sql: " << output << " cannot be written: " << created.problem() << "\n";
      return kExitFailure;
    }
    work = std::move(created).value();
  }
  // Both this stream and device are set up whatever the target is, so that script below can refer
  // to one of them; the one not chosen stays unused.
  WriterBuffer workBuffer(work.get());
  std::ostream workStream(&workBuffer);
  std::ofstream device;
  if (target.value().kind == OutputTarget::Kind::kStream) {
    device.open(target.value().path, std::ios::binary | std::ios::out);
    if (!device) {
      err << "vkotool sql: " << output << " cannot be written\n";
      return kExitFailure;
    }
  }
  std::ostream& script = toOut ? out : (toFile ? workStream : device);
  // Cleans up after a failure. The writer is destroyed before its file is removed; for standard
  // output and devices there is nothing to undo.
  const auto discard = [&] {
    if (!toFile) return;
    work.reset();
    RemoveHostFile(part);
  };
  // Declared outside the try block because it is read after it; the empty Problem is replaced by
  // the assignment below.
  Result<SqlCounts> written = Problem{};
  try {
    // kStream is required here: WriterBuffer supports no seeking, and the other target has the
    // table definitions written a second time at the start of the output.
    written = WriteSqlScript(*dos, ref, choices, script, SqlTarget::kStream);
    // Pushes out what out or device still buffers, so that a late write error shows in the
    // stream's state when it is tested below.
    script.flush();
    // Stands before the work file is put in place, so a failed write leads to the catch block and
    // the target is left alone.
    workBuffer.RaiseIfFailed();
    if (written && toFile) {
      // The writer is closed and released before its file is moved. An exception from any of these
      // steps also reaches the catch block, which removes the work file.
      work->Close();
      work.reset();
      PutWorkFileInPlace(part, target.value().path);
    }
  } catch (...) {
    discard();
    // The exception goes on to the caller once the work file is gone.
    throw;
  }
  if (!written) {
    discard();
    err << "vkotool sql: " << name << ": " << written.problem() << "\n";
    return kExitFailure;
  }
  // Catches write errors on standard output or a device, which raise no exception but leave the
  // stream in a failed state.
  if (!script) {
    discard();
    err << "vkotool sql: " << (toOut ? "standard output" : output)
        << " could not be written in full\n";
    return kExitFailure;
  }
  const SqlCounts& c = written.value();
  // When the script itself goes to out, messages go to err so that they do not end up among the
  // SQL.
  std::ostream& said = toOut ? err : out;
  std::ostream& summary = line.Summary(said);
  summary << name << ": " << c.masterRows << (c.masterRows == 1 ? " master row" : " master rows");
  // Detail files count from 1, and so do the entries of detailRows used here. With two detail
  // files a summary could read "demo/CUSTOMER: 3 master rows, 5 in detail file 1, 0 in detail file
  // 2 written to customer.sql".
  for (int k = 1; k <= db.definition.detailFileCount; ++k) {
    summary << ", " << c.detailRows[static_cast<size_t>(k)] << " in detail file " << k;
  }
  summary << (toOut ? std::string() : " written to " + output) << "\n";
  // Dates lost are no summary: --quiet keeps them.
  if (c.datesNotWritten > 0) {
    said << name << ": " << c.datesNotWritten
         << (c.datesNotWritten == 1 ? " date was" : " dates were")
         << " no calendar date and became NULL\n";
  }
  return kExitOk;
}

}  // namespace
}  // namespace vko
