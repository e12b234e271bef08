// vkotool check: the integrity check of a database.
#include "engine/create_database.h"
#include "engine/repair/check_database.h"
#include "jobs/export/export_job.h"
#include "jobs/sql/cached_dos.h"
#include "tools/vkotool/command.h"
#include "tools/vkotool/database_name.h"

namespace vko {
namespace {

// Only the name is set, so this is a flag without a letter: it takes no value and has no short
// form.
constexpr OptionSpec kCheckOptions[] = {{"modified-ok"}};

// Declared ahead because the two refer to each other: the command table holds a pointer to
// RunCheck, and RunCheck passes the table to UsageError.
int RunCheck(const CommandLine& line, std::ostream& out, std::ostream& err);

}  // namespace

// A const object at namespace scope has internal linkage by default. This declaration gives the
// command external linkage, so that the registry in another source file can name it.
extern const Command kCheckCommand;
const Command kCheckCommand = {
    "check",
    "check a database's files for damage",
    "Usage: vkotool check [--modified-ok] DATABASE\n"
    "\n"
    "Reads every file of DATABASE (for example demo/CUSTOMER) directly and checks\n"
    "that they agree: the counters of the definition against the records, the\n"
    "\"D\" mark after the last master record, every master key in the index exactly\n"
    "once and in order, the shape of the index tree, every detail chain linked both\n"
    "ways from head to tail in its order with the right owners and counts, and the\n"
    "free lists of the detail files.\n"
    "\n"
    "Each problem found is printed on a line of its own. A database whose modified\n"
    "flag says it was changed and not closed counts as a problem, unless\n"
    "--modified-ok is given. Work files an export left beside the database when it\n"
    "was killed (VKOnnnnn.$$$) are named; they are no problem of the database.\n"
    "--quiet leaves out the line that says the database is sound.\n"
    "\n"
    "Exit status: 0 no problem found, 1 problems found or the files cannot be read.\n",
    kCheckOptions,
    RunCheck,
};

namespace {

int RunCheck(const CommandLine& line, std::ostream& out, std::ostream& err) {
  CheckOptions options;
  options.modifiedExpected = line.Has("modified-ok");
  const std::vector<std::string>& args = line.operands();
  if (args.empty()) return UsageError(kCheckCommand, "name the database to check", err);
  if (args.size() > 1) return UsageError(kCheckCommand, "name one database", err);
  const std::string& name = args[0];
  Result<DatabaseArg> parsed = ParseDatabaseArg(name);
  if (!parsed) return UsageError(kCheckCommand, parsed.problem(), err);
  DatabaseArg db = std::move(parsed).value();

  // Declared before the lock and the cached reader, and so destroyed after both of them on every
  // return.
  std::unique_ptr<Dos> dos = OpenDirectory(db.directory, false);
  // Taken before the first look at the files and held until the function returns, so the whole
  // check runs under the lock. A null pointer means that it could not be had.
  const std::unique_ptr<FileLock> lock = dos->LockDatabase(std::string(kToolDrive) + db.base);
  if (!lock) {
    err << "vkotool check: " << name << " is in use by another program\n";
    return kExitFailure;
  }
  if (ExistingDatabaseFile(*dos, kToolDrive, db.base).empty()) {
    err << "vkotool check: " << name << ": there is no such database\n";
    return kExitFailure;
  }
  // Through the record cache a page of records costs one file access.
  const std::unique_ptr<Dos> checkDos = sql::CachedReads(*dos, sql::kCheckCacheBytes);
  const CheckReport report = CheckDatabase(*checkDos, kToolDrive, db.base, options);
  // Problems go straight to `out`, not through Summary, so --quiet does not hide them.
  for (const std::string& p : report.problems) out << p << "\n";
  // Listed whether or not the database has problems, and without touching the report: a leftover
  // work file alone still ends in exit status 0.
  for (const std::string& work : dos->List(exporting::WorkFilePattern(kToolDrive))) {
    out << work << ": the work file of an export that did not finish; delete it (the next "
        << "export to this directory does)\n";
  }
  if (!report.clean()) {
    err << "vkotool check: " << name << ": " << report.problemCount()
        << (report.problemCount() == 1 ? " problem" : " problems") << " found\n";
    return kExitFailure;
  }
  // With --quiet this stream drops what it is given, so the lines below need no test of their own.
  std::ostream& summary = line.Summary(out);
  summary << name << ": no problems found; " << report.masterRecords << " master records";
  // Detail files are numbered from 1 for the user while the vector counts from 0: two entries 5
  // and 7 print as ", 5 in detail file 1, 7 in detail file 2".
  for (size_t k = 0; k < report.detailRecords.size(); ++k) {
    summary << ", " << report.detailRecords[k] << " in detail file " << k + 1;
  }
  summary << "; key index of " << report.indexNodes << (report.indexNodes == 1 ? " node" : " nodes")
          << " on " << report.indexLevels << (report.indexLevels == 1 ? " level" : " levels")
          << "\n";
  return kExitOk;
}

}  // namespace
}  // namespace vko
