// vkotool recover: brings back a database left marked in use or found damaged.
#include "engine/repair/recover_database.h"
#include "tools/vkotool/command.h"
#include "tools/vkotool/database_name.h"

namespace vko {
namespace {

// A report line as the shell user knows the files: without the drive letter
// the tool gives the database's directory inside, as vkotool check names them.
std::string WithoutToolDrive(std::string line) {
  const std::string drive(kToolDrive);
  for (size_t at = line.find(drive); at != std::string::npos; at = line.find(drive, at)) {
    // The drive counts only where a file name can begin: at the start of the line, after a blank
    // or after an opening parenthesis. If the drive were "X:", "file X:A.DEF" would become "file
    // A.DEF", while "MAX:3" would stay whole.
    const bool startsName = at == 0 || line[at - 1] == ' ' || line[at - 1] == '(';
    if (startsName) {
      // The position is not moved on, because the text after the drive has slid down to it and the
      // next search must start there.
      line.erase(at, drive.size());
    } else {
      // Steps past the match that is kept; without this the search would find the same place again
      // and never end.
      at += drive.size();
    }
  }
  return line;
}

// Declared ahead because kRecoverCommand points to it while its body uses kRecoverCommand.
int RunRecover(const CommandLine& line, std::ostream& out, std::ostream& err);

}  // namespace

// Needed for external linkage, since a const at namespace scope is otherwise private to its source
// file.
extern const Command kRecoverCommand;
const Command kRecoverCommand = {
    "recover",
    "bring back a database left marked in use, or rebuild a damaged one",
    "Usage: vkotool recover DATABASE\n"
    "\n"
    "A program stopped between a change and the close (a power loss, a killed\n"
    "terminal) leaves DATABASE (for example demo/CUSTOMER) marked as changed and\n"
    "not closed, and the programs then refuse it. Recover rebuilds everything that\n"
    "follows from the records themselves: the number of master records, the counts\n"
    "and free lists of the detail files, the head, tail and count of every chain\n"
    "(completing links that a stopped change left half written) and the key index.\n"
    "It then checks the whole database and clears the mark only when the check\n"
    "finds nothing wrong.\n"
    "\n"
    "A database that is not marked is checked first; when the check finds damage\n"
    "(a lost or damaged key index, wrong counters) the same rebuild runs.\n"
    "\n"
    "If records are damaged in a way that cannot be rebuilt, nothing is changed,\n"
    "each problem is printed on a line of its own and a mark stays.\n"
    "\n"
    "Exit status: 0 recovered (or not marked and sound), 1 damage remains or the\n"
    "database cannot be used.\n",
    {},
    RunRecover,
};

namespace {

// RecoverDatabase does the work; this function checks the operand, prints the report and turns the
// outcome into an exit status. It does not test for the database first, as a missing one comes
// back as an outcome of its own.
int RunRecover(const CommandLine& line, std::ostream& out, std::ostream& err) {
  const std::vector<std::string>& args = line.operands();
  if (args.size() != 1) return UsageError(kRecoverCommand, "name one database", err);
  std::ostream& summary = line.Summary(out);
  Result<DatabaseArg> parsed = ParseDatabaseArg(args[0]);
  if (!parsed) return UsageError(kRecoverCommand, parsed.problem(), err);
  DatabaseArg db = std::move(parsed).value();

  std::unique_ptr<Dos> dos = OpenDirectory(db.directory, false);
  const RecoveryReport report = RecoverDatabase(*dos, kToolDrive, db.base);
  // Printed before the outcome is looked at, so whatever repairs the report lists are shown even
  // when damage remains.
  for (const std::string& r : report.repairs) summary << WithoutToolDrive(r) << "\n";
  switch (report.outcome) {
    case RecoveryOutcome::Recovered:
      summary << args[0] << ": recovered; the database checks clean and can be used again\n";
      return kExitOk;
    case RecoveryOutcome::NotInUse:
      summary << args[0] << ": not marked in use and checks clean; nothing to do\n";
      return kExitOk;
    case RecoveryOutcome::Locked:
      err << "vkotool recover: " << args[0] << " is in use by another program\n";
      return kExitFailure;
    case RecoveryOutcome::Missing:
      err << "vkotool recover: " << args[0] << ": there is no such database\n";
      return kExitFailure;
    // The one outcome that leaves the switch; the others have returned by then, so the lines below
    // deal with damage alone.
    case RecoveryOutcome::Damaged: break;
  }
  // The problems go to out itself, one a line, while the closing count goes to err, so the list
  // can be redirected on its own.
  for (const std::string& p : report.problems) out << WithoutToolDrive(p) << "\n";
  // Both endings supply the closing parenthesis. One problem with the mark left gives "damage
  // remains (1 problem); the database stays marked in use".
  err << "vkotool recover: " << args[0] << ": damage remains (" << report.problems.size()
      << (report.problems.size() == 1 ? " problem" : " problems")
      << (report.leftMarked ? "); the database stays marked in use\n" : ")\n");
  return kExitFailure;
}

}  // namespace
}  // namespace vko
