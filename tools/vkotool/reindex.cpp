// vkotool reindex: rebuilds a database's key index from its master file.
#include "engine/create_database.h"
#include "engine/definition.h"
#include "engine/repair/index_rebuild.h"
#include "tools/vkotool/command.h"
#include "tools/vkotool/database_name.h"

namespace vko {
namespace {

// Declared ahead because the two refer to each other: kReindexCommand holds this function, and the
// function passes kReindexCommand to UsageError.
int RunReindex(const CommandLine& line, std::ostream& out, std::ostream& err);

}  // namespace

// A const at namespace scope has internal linkage by default; this extern declaration gives the
// definition below external linkage, so that other source files can refer to it.
extern const Command kReindexCommand;
const Command kReindexCommand = {
    "reindex",
    "rebuild a database's key index from its master file",
    "Usage: vkotool reindex DATABASE\n"
    "\n"
    "Throws away the key index of DATABASE (for example demo/CUSTOMER) and builds\n"
    "a new one from the master file, exactly as the index rebuild module does: the\n"
    "master records are read in record order up to the first one marked deleted,\n"
    "their keys are inserted one by one, and the number of master records found is\n"
    "written into the definition file. Nothing else changes: a database marked in\n"
    "use stays marked (vkotool recover rebuilds the rest and clears the mark).\n"
    "\n"
    "Exit status: 0 rebuilt, 1 the database cannot be used.\n",
    {},
    RunReindex,
};

namespace {

int RunReindex(const CommandLine& line, std::ostream& out, std::ostream& err) {
  const std::vector<std::string>& args = line.operands();
  if (args.size() != 1) return UsageError(kReindexCommand, "name one database", err);
  std::ostream& summary = line.Summary(out);
  Result<DatabaseArg> parsed = ParseDatabaseArg(args[0]);
  if (!parsed) return UsageError(kReindexCommand, parsed.problem(), err);
  DatabaseArg db = std::move(parsed).value();

  std::unique_ptr<Dos> dos = OpenDirectory(db.directory, false);
  const std::string base = std::string(kToolDrive) + db.base;
  // Taken before the first look at the files and held until the function returns, so the checks,
  // the load and the rebuild run under one lock. Being declared after dos, it is released before
  // dos is destroyed.
  const std::unique_ptr<FileLock> lock = dos->LockDatabase(base);
  if (!lock) {
    err << "vkotool reindex: " << args[0] << " is in use by another program\n";
    return kExitFailure;
  }
  const std::string definitionFile = DatabaseFile(base, kDefinitionExtension);
  if (!dos->Exists(definitionFile)) {
    // With the definition file gone, finding some other file of the database tells an incomplete
    // database from one that does not exist.
    err << "vkotool reindex: " << args[0]
        << (ExistingDatabaseFile(*dos, kToolDrive, db.base).empty()
                ? ": there is no such database\n"
                : ": the definition file is missing; the index cannot be built without it\n");
    return kExitFailure;
  }
  const DatabaseDefinition def = LoadDefinition(*dos, definitionFile);
  const Result<RebuiltIndex> rebuilt = RebuildIndex(*dos, base, def);
  if (!rebuilt) {
    err << "vkotool reindex: " << args[0]
        << ": the definition file is damaged: " << rebuilt.problem() << "; nothing was changed\n";
    return kExitFailure;
  }
  const RebuiltIndex& result = rebuilt.value();
  // One is taken off lastNode to get the node count: 2 is reported as 1 node, 5 as 4 nodes.
  summary << args[0] << ": key index rebuilt with " << result.masterCount
          << (result.masterCount == 1 ? " key" : " keys") << " in " << result.lastNode - 1
          << (result.lastNode == 2 ? " node" : " nodes") << "\n";
  // def was loaded before the rebuild and is const, so it still holds the old count to compare
  // with.
  if (def.masterCount != result.masterCount) {
    summary << args[0] << ": the number of master records was corrected from " << def.masterCount
            << " to " << result.masterCount << "\n";
  }
  // Goes to out rather than summary, so this warning does not depend on the stream that Summary
  // chose.
  if (def.modifiedFlag == "1") {
    out << args[0] << ": still marked in use; the chains and counters may be stale too, so run\n"
        << "  vkotool recover " << args[0] << "\n"
        << "to rebuild them and clear the mark\n";
  }
  return kExitOk;
}

}  // namespace
}  // namespace vko
