// vkotool demo: the demo database for trying the system out.
#include "engine/create_database.h"
#include "engine/definition.h"
#include "engine/repair/check_database.h"
#include "jobs/mask/mask_file.h"
#include "platform/config.h"
#include "tools/vkotool/command.h"
#include "tools/vkotool/database_name.h"
#include "tools/vkotool/demo_database.h"
#include "tools/vkotool/demo_import.h"
#include "tools/vkotool/demo_links.h"
#include "tools/vkotool/replace_database.h"

namespace vko {
using namespace mask;

namespace {

constexpr std::string_view kDemoName = kDemoDatabaseName;

constexpr OptionSpec kDemoOptions[] = {kReplaceOption};

// Declared ahead because the two name each other: kDemoCommand holds a pointer to RunDemo, and
// RunDemo passes kDemoCommand on when it refuses to run.
int RunDemo(const CommandLine& line, std::ostream& out, std::ostream& err);

}  // namespace

// A const object at namespace scope is private to its source file by default. This extern
// declaration ahead of the definition gives it external linkage, so that other files can refer to
// it.
extern const Command kDemoCommand;
const Command kDemoCommand = {
    "demo",
    "write the demo database CUSTOMER into a directory",
    "Usage: vkotool demo [--replace] DIR\n"
    "\n"
    "Writes the demo database CUSTOMER into the directory DIR (made when missing):\n"
    "a customer register of a few hundred entries with names, addresses, phone\n"
    "numbers, dates and amounts, and two detail files, ORDERS kept in ascending\n"
    "order of their date and contact NOTES in entry order (newest first). The data\n"
    "are the same on every run. The database is written through the engine and\n"
    "then checked.\n"
    "Beside it goes the extract BYNAME (BYNAME.EXT and BYNAME.BRW, its selection\n"
    "kept in BYNAME.SEL), the customers in the order of their names, for the link\n"
    "and browse modules.\n"
    "\n"
    "Beside it come ready link specifications for the link module and vkotool\n"
    "export: CUSTCSV (comma-separated customers), ORDERS (orders as DIF), CUSTSYLK\n"
    "(a SYLK sheet), CUSTLIST (a list with headings) and CUSTTBL (a lookup table),\n"
    "and the screen mask CUSTOMER.MSK of the browse module (as vkotool mask writes\n"
    "it), for the screen size of the configuration, else 80 x 25.\n"
    "Last come a copy specification NEWORDER.CPY and its input NEWORDER.MRG\n"
    "(delimited items): new orders for two customers and two new customers with\n"
    "their first order, to import with the copy module or with\n"
    "  vkotool import DIR/CUSTOMER NEWORDER DIR/NEWORDER.MRG\n"
    "\n"
    "When DIR holds any of these files already, nothing is written; --replace\n"
    "writes over them all (the records of a CUSTOMER database there are lost).\n",
    kDemoOptions,
    RunDemo,
};

namespace {

// The first file of the demo that `dos` holds already, or "".
std::string ExistingDemoFile(Dos& dos) {
  // The search stops at the first hit, database files first, because the caller needs a single
  // name for its message and puts the directory in front of it.
  const std::string database = ExistingDatabaseFile(dos, kToolDrive, kDemoName);
  if (!database.empty()) return database;
  // Has to name each file besides the database that RunDemo writes; one left out here would not
  // count as existing when the command decides whether it may write.
  std::vector<std::string> files = {
      std::string(kDemoExtractName) + ".EXT", std::string(kDemoExtractName) + ".BRW",
      std::string(kDemoExtractName) + ".SEL", std::string(kDemoName) + ".MSK",
      std::string(kDemoImportName) + ".CPY",  std::string(kDemoImportName) + ".MRG"};
  // Taken from the same table that WriteDemoLinks writes from, so a link added there is looked for
  // here as well.
  for (const DemoLink& l : DemoLinks()) files.push_back(std::string(l.name) + ".LNK");
  for (const std::string& f : files) {
    // kToolDrive ends in its colon, so plain joining gives a full name such as B:BYNAME.EXT.
    if (dos.Exists(std::string(kToolDrive) + f)) return f;
  }
  return {};
}

// The steps depend on each other: the extract and the mask both read the definition of the
// database, so that is written and checked first. A step that fails ends the command, and what
// earlier steps wrote stays in the directory.
int RunDemo(const CommandLine& line, std::ostream& out, std::ostream& err) {
  const std::vector<std::string>& args = line.operands();
  if (args.size() != 1) return UsageError(kDemoCommand, "give the directory to write to", err);
  const std::string& dir = args[0];
  std::unique_ptr<Dos> dos = OpenDirectory(dir, true);
  const std::string existing = ExistingDemoFile(*dos);
  // Decided before anything is removed or written. With no existing file the path ends in a bare
  // slash, but then there is no file to report.
  if (!MayWrite(kDemoCommand, line, !existing.empty(), dir + "/" + existing, err)) {
    return kExitFailure;
  }
  // WriteDemoDatabase needs a drive without CUSTOMER, so the old database files have to go before
  // it runs.
  if (const Status s = RemoveDatabaseFiles(*dos, kToolDrive, kDemoName); !s) {
    err << "vkotool demo: " << dir << "/" << kDemoName << ": " << s.problem()
        << "; nothing was written\n";
    return kExitFailure;
  }
  std::ostream& summary = line.Summary(out);
  const std::string name = WriteDemoDatabase(*dos, kToolDrive);
  const CheckReport report = CheckDatabase(*dos, kToolDrive, name);
  if (!report.clean()) {
    for (const std::string& p : report.problems) err << "  " << p << "\n";
    err << "vkotool demo: the demo database does not check clean\n";
    return kExitFailure;
  }
  const Result<std::string> extract = WriteDemoExtract(*dos, kToolDrive);
  if (!extract) {
    err << "vkotool demo: the demo extract cannot be made: " << extract.problem() << "\n";
    return kExitFailure;
  }
  WriteDemoLinks(*dos, kToolDrive);
  summary << "wrote " << dir << "/" << name << " and its extract " << extract.value()
          << " (customers by name) and the links";
  for (const DemoLink& l : DemoLinks()) summary << " " << l.name;
  summary << "\n";
  const DriveConfig config = LoadConfig();
  // A configuration with an error counts for nothing and gives 80 x 25. Without an error each
  // value falls back on its own: 132 columns and no rows set give 132 x 25.
  const int columns = config.error.empty() ? config.screenColumns.value_or(80) : 80;
  const int rows = config.error.empty() ? config.screenRows.value_or(25) : 25;
  const std::string mask = std::string(kToolDrive) + name + ".MSK";
  // Read back from the file just written, so the mask is laid out for the database as it stands on
  // the drive.
  const DatabaseDefinition def = LoadDefinition(*dos, std::string(kToolDrive) + name + ".DEF");
  const Result<std::vector<int>> written =
      WriteDefaultMask(*dos, mask, def, name, columns, rows, "");
  if (!written) {
    err << "vkotool demo: no mask was written: " << written.problem() << "\n";
    return kExitFailure;
  }
  summary << "wrote " << dir << "/" << name << ".MSK for a screen of " << columns << " x " << rows
          << "\n";
  WriteDemoImport(*dos, kToolDrive);
  summary << "wrote the import " << dir << "/" << kDemoImportName << ".CPY with its input "
          << kDemoImportName << ".MRG\n";
  return kExitOk;
}

}  // namespace
}  // namespace vko
